#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/large_buffer.hpp"

namespace tamsel {

// A list of strings kept as one text and the offset where each ends: a million
// short strings cost their bytes and four more each, where std::string objects
// would cost a heap block and a 32-byte header each. Appending is all it does.
class PackedStrings {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const PackedStrings* list, size_t index) : list_(list), index_(index) {}

        std::string_view operator*() const { return (*list_)[index_]; }
        std::string_view operator[](difference_type n) const { return (*list_)[index_ + n]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++index_;
            return was;
        }
        const_iterator& operator--()
        {
            --index_;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --index_;
            return was;
        }
        const_iterator& operator+=(difference_type n)
        {
            index_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            index_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b)
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.index_ == b.index_; }
        friend auto operator<=>(const_iterator a, const_iterator b)
        {
            return a.index_ <=> b.index_;
        }

    private:
        const PackedStrings* list_ = nullptr;
        size_t index_ = 0;
    };

    PackedStrings() = default;

    // Room for `count` strings of `bytes` bytes in all.
    void reserve(size_t count, size_t bytes)
    {
        ends_.reserve(count);
        text_.reserve(bytes);
    }

    // Throws std::length_error when the text would pass 4 GiB.
    void push_back(std::string_view item)
    {
        if (item.size() > UINT32_MAX - text_.size())
            throw std::length_error("packed strings past 4 GiB");
        text_ += item;
        ends_.push_back(static_cast<uint32_t>(text_.size()));
    }

    // Gives back the room reserved beyond what is held.
    void shrink_to_fit()
    {
        text_.shrink_to_fit();
        ends_.shrink_to_fit();
    }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The bytes of all strings together.
    size_t bytes() const { return text_.size(); }
    // All strings one after another: each string is a view into this text.
    std::string_view text() const { return text_; }

    std::string_view operator[](size_t i) const
    {
        const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_.data() + begin, ends_[i] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }

    // Calls visit(i, string i) for each string in order; a walk that carries
    // where each string starts instead of looking it up.
    template <typename Visit>
    void for_each(Visit&& visit) const
    {
        // Held in locals: the visit may store through a char*, which could be
        // any of the members as far as the compiler knows.
        const char* text = text_.data();
        const uint32_t* ends = ends_.data();
        const size_t count = ends_.size();
        uint32_t begin = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t end = ends[i];
            visit(i, std::string_view(text + begin, end - begin));
            begin = end;
        }
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const PackedStrings& a, const PackedStrings& b)
    {
        return a.ends_ == b.ends_ && a.text_ == b.text_;
    }

private:
    // A million domains take tens of megabytes, filled as soon as they are made.
    LargeText text_;
    std::vector<uint32_t, LargeAllocator<uint32_t>> ends_;
};

}  // namespace tamsel
