#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/packed_strings.hpp"
#include "base/text_memo.hpp"

namespace tamsel {

// A large list of domains that is read far more often than it changes (the
// adult-site list): its texts packed in one buffer, and what the hosts file
// makes of each worked out once, when the list is made, rather than on every
// rendering of the file. Copies share the buffer, which never changes once
// made: a change makes a new list, so a copy handed to another thread is safe
// to read there, and a cache can tell an unchanged list by identity.
//
// The buffer also keeps texts made from the list (its JSON in the form a writer
// asked for, see text()), so that a list saved again unchanged is not written anew.
class DomainList {
    // What each item's facts hold.
    static constexpr uint32_t HOST = 1;      // the item is a host name
    static constexpr uint32_t RENAMED = 2;   // its host name is not its text (see Buffer::renamed)
    static constexpr uint32_t WWW_LINE = 4;  // it has a "www." line
    static constexpr uint32_t NAME_REPEATS = 8;  // an earlier item has a line of its name
    static constexpr uint32_t WWW_REPEATS = 16;  // an earlier item has a line of its "www." name
    static constexpr uint32_t PADDED = 32;       // see Host::padded
    static constexpr int GROUP_SHIFT = 6;        // the bits above: its name group

    struct Buffer {
        explicit Buffer(PackedStrings list);

        // Item i's host name; empty when it has none.
        std::string_view host_name(size_t i) const;

        PackedStrings items;
        std::vector<uint32_t, LargeAllocator<uint32_t>> facts;  // one per item, see above
        // The host names that differ from their items' texts, by item, in item order.
        std::vector<std::pair<uint32_t, std::string>> renamed;
        size_t line_bytes = 0;
        TextMemo<LargeText> texts;
    };

public:
    // What the hosts file makes of one domain: its host name (append_host_name's),
    // and for each of the name's lines ("0.0.0.0 name", and "0.0.0.0 www.name"
    // for a name not starting with "www.") whether an earlier domain of the list
    // has a line of the same name.
    struct Host {
        std::string_view name;  // empty: not a host name, nothing is written
        bool www_line = false;
        bool name_repeats = false;
        bool www_repeats = false;
        // PADDING bytes or more can be read from the name's start (it lies in
        // the list's text, not at its very end), so a copy of a fixed PADDING
        // bytes may move it.
        bool padded = false;
        uint32_t name_group = 0;  // name_group() of both its lines' names
    };
    static constexpr size_t PADDING = 32;

    // A number below NAME_GROUPS that a host name's line and its "www." line
    // share ("a.example" and "www.a.example" are in one group): a few names
    // tell by their groups which domains of the list may have one of their
    // lines, without a name of the list being looked at.
    static constexpr uint32_t NAME_GROUPS = uint32_t{1} << (32 - GROUP_SHIFT);
    static uint32_t name_group(std::string_view line_name);

    // Empty lists share one buffer, so making one allocates nothing.
    DomainList();
    DomainList(const std::vector<std::string>& items);
    DomainList(std::initializer_list<std::string_view> items);
    explicit DomainList(PackedStrings items);

    size_t size() const { return buffer_->items.size(); }
    bool empty() const { return buffer_->items.empty(); }
    std::string_view operator[](size_t i) const { return buffer_->items[i]; }
    std::string_view back() const { return buffer_->items.back(); }
    PackedStrings::const_iterator begin() const { return buffer_->items.begin(); }
    PackedStrings::const_iterator end() const { return buffer_->items.end(); }
    const PackedStrings& items() const { return buffer_->items; }
    // The domains as strings of their own.
    std::vector<std::string> list() const;

    // Domain i as the hosts file has it.
    Host host(size_t i) const;
    // Calls visit(i, host(i)) for each domain in order. Inlined into the caller:
    // a rendering of the hosts file makes one visit per domain of a million.
    template <typename Visit>
    void for_each_host(Visit&& visit) const;
    // The bytes of the lines the list alone writes: each name once, each line
    // "0.0.0.0 " and the name and a line feed.
    size_t line_bytes() const { return buffer_->line_bytes; }

    // These make a new list.
    void push_back(std::string_view item);
    void clear() { *this = DomainList(); }

    // The text of the list in form `form` (a number the caller gives each way of
    // writing), made with make(const PackedStrings&) -> LargeText the first time
    // any copy sharing this buffer asks, and kept with the buffer.
    template <typename Make>
    std::shared_ptr<const LargeText> text(uint32_t form, Make&& make) const
    {
        return buffer_->texts.get(form, [&] { return make(buffer_->items); });
    }

    // True when both share one buffer: copies of one list.
    bool same_buffer(const DomainList& other) const { return buffer_ == other.buffer_; }

    bool operator==(const DomainList& other) const
    {
        return buffer_ == other.buffer_ || buffer_->items == other.buffer_->items;
    }
    friend bool operator==(const DomainList& list, const std::vector<std::string>& other);

private:
    static const std::shared_ptr<const Buffer>& empty_buffer();

    static Host host_of(uint32_t fact, std::string_view name)
    {
        if (!(fact & HOST)) return {};
        return Host{name,
                    (fact & WWW_LINE) != 0,
                    (fact & NAME_REPEATS) != 0,
                    (fact & WWW_REPEATS) != 0,
                    (fact & PADDED) != 0,
                    fact >> GROUP_SHIFT};
    }

    std::shared_ptr<const Buffer> buffer_;  // never null
};

template <typename Visit>
void DomainList::for_each_host(Visit&& visit) const
{
    const Buffer& buffer = *buffer_;
    const uint32_t* facts = buffer.facts.data();
    // The renamed items come in item order, so one walk along them finds each.
    auto renamed = buffer.renamed.begin();
    buffer.items.for_each([&](size_t i, std::string_view item) {
        const uint32_t fact = facts[i];
        visit(i, host_of(fact, (fact & RENAMED) ? std::string_view((renamed++)->second) : item));
    });
}

}  // namespace tamsel
