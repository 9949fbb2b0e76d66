#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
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
// asked for, see text()), so that a list saved again unchanged is not written anew.
//
// Copies must be made and changed under one lock (for Data, the state lock). A copy
// handed to another thread (the hosts plan carries the adult list to the hosts
// worker) is only read and released there; the owner replaces its list rather than
// editing it in place while such a copy may be alive. Reading, text() included, may
// happen on several threads at once.
template <typename T>
class SharedList {
public:
    using List = std::vector<T>;
    using value_type = T;

    // Empty lists share one buffer, so making one allocates nothing.
    SharedList() : list_(empty_buffer()) {}
    SharedList(List items) : list_(std::make_shared<Buffer>(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : list_(std::make_shared<Buffer>(List(items))) {}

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
        if (list_.use_count() > 1)
            list_ = std::make_shared<Buffer>(list_->items);
        else
            list_->texts.clear();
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
    void push_back(T item) { edit().push_back(std::move(item)); }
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
    struct Buffer {
        explicit Buffer(List list) : items(std::move(list)) {}
        List items;
        TextMemo<> texts;
    };

    static const std::shared_ptr<Buffer>& empty_buffer()
    {
        static const std::shared_ptr<Buffer> empty = std::make_shared<Buffer>(List());
        return empty;
    }

    std::shared_ptr<Buffer> list_;  // never null
};

}  // namespace tamsel
