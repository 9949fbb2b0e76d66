#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

namespace tamsel {

// A list with value semantics whose copies share one buffer until one of them is
// changed (copy on write). Copying a record that holds a large, rarely changed list
// (the adult-site list) then costs a pointer, and a cache can tell an unchanged list
// by identity: every change goes through edit(), which gives the changed list a
// buffer of its own whenever another copy still shares it.
//
// Copies must be made and changed under one lock (for Data, the state lock). A copy
// handed to another thread (the hosts plan carries the adult list to the hosts
// worker) is only read and released there; the owner replaces its list rather than
// editing it in place while such a copy may be alive.
template <typename T>
class SharedList {
public:
    using List = std::vector<T>;

    // Empty lists share one buffer, so making one allocates nothing.
    SharedList() : list_(empty_buffer()) {}
    SharedList(List items) : list_(std::make_shared<List>(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : list_(std::make_shared<List>(items)) {}

    const List& list() const { return *list_; }
    operator const List&() const { return *list_; }
    size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    typename List::const_iterator begin() const { return list_->begin(); }
    typename List::const_iterator end() const { return list_->end(); }
    const T& operator[](size_t i) const { return (*list_)[i]; }
    const T& back() const { return list_->back(); }
    const T* data() const { return list_->data(); }

    // The list to change, unshared first (the shared empty buffer is never unique).
    List& edit()
    {
        if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *list_;
    }
    void push_back(T item) { edit().push_back(std::move(item)); }
    void clear() { *this = SharedList(); }

    // True when both share one buffer: the same list, unchanged since the copy.
    bool same_buffer(const SharedList& other) const { return list_ == other.list_; }

    bool operator==(const SharedList& other) const
    {
        return list_ == other.list_ || *list_ == *other.list_;
    }

private:
    static const std::shared_ptr<List>& empty_buffer()
    {
        static const std::shared_ptr<List> empty = std::make_shared<List>();
        return empty;
    }

    std::shared_ptr<List> list_;  // never null
};

}  // namespace tamsel
