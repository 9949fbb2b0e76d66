#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text_memo.hpp"

namespace tamsel {

// A list with value semantics whose copies share one buffer until one of them is
// changed (copy on write). Copying a record that holds a large, rarely changed list
// (the adult-site list) then costs a pointer, and a cache can tell an unchanged list
// by identity: every change goes through edit(), which gives the changed list a
// buffer of its own whenever another copy still shares it.
//
// The buffer also keeps texts made from the list (its JSON in the form a writer
// asked for, see text()), so that a list saved again unchanged is not written anew,
// and one that only grew at its end (push_back) is written as the text it had and
// its new items.
//
// Copies must be made and changed under one lock (for Data, the state lock). A copy
// handed to another thread (the hosts plan carries the adult list to the hosts
// worker, a Snapshot its tasks to the thread that writes it) is only read and
// released there: the owner's next edit() sees whether it is still alive, and only
// after its last reading is done (the count is read with acquire) may the owner
// change the buffer in place. Reading, text() included, may happen on several
// threads at once.
template <typename T>
class SharedList {
public:
    using List = std::vector<T>;
    using value_type = T;

    // Empty lists share one buffer, so making one allocates nothing.
    SharedList() : list_(empty_buffer().share()) {}
    SharedList(List items) : list_(new Buffer(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : list_(new Buffer(List(items))) {}
    SharedList(const SharedList& other) : list_(other.list_->share()) {}
    // The list moved from is left empty.
    SharedList(SharedList&& other) noexcept
        : list_(std::exchange(other.list_, empty_buffer().share()))
    {
    }
    SharedList& operator=(const SharedList& other)
    {
        SharedList copy(other);
        std::swap(list_, copy.list_);
        return *this;
    }
    SharedList& operator=(SharedList&& other) noexcept
    {
        std::swap(list_, other.list_);
        return *this;
    }
    ~SharedList() { list_->release(); }

    const List& list() const { return list_->items; }
    operator const List&() const { return list_->items; }
    size_t size() const { return list_->items.size(); }
    bool empty() const { return list_->items.empty(); }
    typename List::const_iterator begin() const { return list_->items.begin(); }
    typename List::const_iterator end() const { return list_->items.end(); }
    const T& operator[](size_t i) const { return list_->items[i]; }
    const T& at(size_t i) const { return list_->items.at(i); }
    const T& front() const { return list_->items.front(); }
    const T& back() const { return list_->items.back(); }
    const T* data() const { return list_->items.data(); }

    // The list to change, unshared first (the shared empty buffer is never unique);
    // the texts kept for it are dropped. The reference is for the change at hand: a
    // change made through it after a text was asked for again would not reach that
    // text.
    List& edit()
    {
        if (list_->shared()) {
            *this = SharedList(list_->items);
        } else {
            list_->texts.clear();
            list_->head = {};
        }
        return list_->items;
    }

    // The text of the list in form `form` (a number the caller gives each way of
    // writing), made with make(const List&) -> std::string the first time any copy
    // sharing this buffer asks, and kept with the buffer while the list is unchanged.
    template <typename Make>
    std::shared_ptr<const std::string> text(uint32_t form, Make&& make) const
    {
        return list_->texts.get(form, [&] { return make(list_->items); });
    }
    // The same for a list that may have grown at its end since a text in `form` was
    // made: then the text is made with extend(const std::string& head, size_t count,
    // const List&), `head` being the text of the list's first `count` items.
    template <typename Make, typename Extend>
    std::shared_ptr<const std::string> text(uint32_t form, Make&& make, Extend&& extend) const
    {
        return list_->texts.get(form, [&] {
            for (const auto& [f, head] : list_->head.texts)
                if (f == form) return extend(*head, list_->head.count, list_->items);
            return make(list_->items);
        });
    }
    // Appends; the texts of the list so far are kept as the head of its next ones.
    void push_back(T item)
    {
        Head head = list_->head_for_append();
        edit().push_back(std::move(item));
        list_->head = std::move(head);
    }
    // Puts `item` in place of the first item for which same(item) holds, or appends
    // it when there is none (keeping the list's texts as the head of its next ones).
    template <typename Same>
    void put(T item, Same&& same)
    {
        const auto found = std::find_if(begin(), end(), same);
        const auto at = static_cast<size_t>(found - begin());
        if (at == size())
            push_back(std::move(item));
        else
            edit()[at] = std::move(item);
    }
    void clear() { *this = SharedList(); }
    // Removes the items for which remove(item) holds; a list with none keeps its
    // buffer and its texts.
    template <typename Remove>
    void erase_if(Remove&& remove)
    {
        if (std::none_of(begin(), end(), remove)) return;
        std::erase_if(edit(), remove);
    }

    // True when both share one buffer: the same list, unchanged since the copy.
    bool same_buffer(const SharedList& other) const { return list_ == other.list_; }

    bool operator==(const SharedList& other) const
    {
        return list_ == other.list_ || list_->items == other.list_->items;
    }
    friend bool operator==(const SharedList& list, const List& other)
    {
        return list.list() == other;
    }

private:
    // The buffer counts its sharers itself: a shared_ptr reads its count relaxed,
    // which would not order another thread's last reading before an edit in place.
    // Texts of the list's first `count` items, one per form.
    struct Head {
        size_t count = 0;
        std::vector<std::pair<uint32_t, std::shared_ptr<const std::string>>> texts;
    };

    struct Buffer {
        explicit Buffer(List list) : items(std::move(list)) {}
        Buffer* share()
        {
            sharers.fetch_add(1, std::memory_order_relaxed);
            return this;
        }
        void release()
        {
            if (sharers.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
        }
        bool shared() const { return sharers.load(std::memory_order_acquire) > 1; }

        // The head the list has after an item is appended to it: the texts of the
        // whole list when there are any, else the head it has (still its first items).
        Head head_for_append() const
        {
            if (items.empty()) return {};
            Head whole{items.size(), texts.all()};
            return whole.texts.empty() ? head : whole;
        }

        std::atomic<size_t> sharers{1};
        List items;
        TextMemo<> texts;
        // Set by the owner alone, while no copy shares the buffer; read under texts'
        // lock.
        Head head;
    };

    // Never released: the one kept here is why the empty buffer is never edited.
    static Buffer& empty_buffer()
    {
        static Buffer* const empty = new Buffer(List());
        return *empty;
    }

    Buffer* list_;  // never null
};

}  // namespace tamsel
