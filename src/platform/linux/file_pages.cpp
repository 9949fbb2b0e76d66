#include "platform/linux/file_pages.hpp"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace tamsel::platform::linux_desktop {

namespace {

// One mapping as smaps describes it: its header line and the fields after it.
struct Mapping {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string_view perms;
    bool has_inode = false;
    std::string_view path;
    size_t rss_kb = 0;
    size_t anonymous_kb = 0;
    bool anonymous_seen = false;
    std::string_view flags;
};

bool read_hex(std::string_view text, uintptr_t& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    return error == std::errc() && end == text.data() + text.size();
}

std::string_view next_word(std::string_view& line)
{
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(begin);
    const size_t end = std::min(line.find(' '), line.size());
    std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

// "7f00-7f10 r-xp 00000000 fe:00 1234   /usr/lib/x.so": the header of a mapping.
bool read_header(std::string_view line, Mapping& out)
{
    const std::string_view range = next_word(line);
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos || !read_hex(range.substr(0, dash), out.start) ||
        !read_hex(range.substr(dash + 1), out.end))
        return false;
    out.perms = next_word(line);
    const std::string_view offset = next_word(line);
    const std::string_view device = next_word(line);
    const std::string_view inode = next_word(line);
    if (out.perms.size() != 4 || offset.empty() || device.find(':') == std::string_view::npos ||
        inode.empty())
        return false;
    out.has_inode = inode != "0";
    const size_t path = line.find_first_not_of(' ');
    out.path = path == std::string_view::npos ? std::string_view() : line.substr(path);
    return true;
}

// "Rss:                 123 kB"
size_t read_kb(std::string_view value)
{
    const size_t begin = value.find_first_not_of(' ');
    if (begin == std::string_view::npos) return 0;
    value.remove_prefix(begin);
    size_t kb = 0;
    std::from_chars(value.data(), value.data() + value.size(), kb);
    return kb;
}

bool has_flag(std::string_view flags, std::string_view flag)
{
    std::string_view rest = flags;
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest))
        if (word == flag) return true;
    return false;
}

bool droppable(const Mapping& m)
{
    constexpr std::string_view deleted = " (deleted)";
    const bool file = m.has_inode && m.path.starts_with('/') && !m.path.starts_with("/dev/") &&
                      !m.path.ends_with(deleted);
    // A mapping with a page the process changed (relocations, or a page
    // written before it was made read-only) would lose the change.
    return file && m.perms[0] == 'r' && m.perms[1] != 'w' && m.perms[3] == 'p' && m.rss_kb > 0 &&
           m.anonymous_seen && m.anonymous_kb == 0 && !has_flag(m.flags, "lo") &&
           !has_flag(m.flags, "io") && !has_flag(m.flags, "pf") && !has_flag(m.flags, "ht");
}

struct Segment {
    uintptr_t start = 0;
    uintptr_t end = 0;
};

struct LoadedObject {
    std::string name;
    std::vector<Segment> segments;
};

int note_object(dl_phdr_info* info, size_t, void* data)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    LoadedObject object{info->dlpi_name ? info->dlpi_name : "", {}};
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        object.segments.push_back(
            {start & ~(page - 1), (start + header.p_memsz + page - 1) & ~(page - 1)});
    }
    static_cast<std::vector<LoadedObject>*>(data)->push_back(std::move(object));
    return 0;
}

// The segments of the program and of every library loaded now, each library
// pinned so that it is never unloaded: its mappings stay where they are for the
// rest of the process. A library whose load is still under way is waited for
// by dlopen; one whose load failed meanwhile is left out.
std::vector<Segment> pinned_object_segments()
{
    std::vector<LoadedObject> objects;
    dl_iterate_phdr(note_object, &objects);
    std::vector<Segment> segments;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The first is the program itself, which has no name to open.
        const bool pinned = i == 0 || (!objects[i].name.empty() &&
                                       dlopen(objects[i].name.c_str(),
                                              RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr);
        if (pinned)
            segments.insert(segments.end(), objects[i].segments.begin(), objects[i].segments.end());
    }
    return segments;
}

bool inside_any(const MappedRange& range, const std::vector<Segment>& segments)
{
    return std::any_of(segments.begin(), segments.end(), [&](const Segment& s) {
        return range.start >= s.start && range.end <= s.end;
    });
}

}  // namespace

std::vector<MappedRange> droppable_file_mappings(std::string_view smaps)
{
    std::vector<MappedRange> out;
    std::optional<Mapping> current;
    const auto finish = [&] {
        if (current && droppable(*current))
            out.push_back({current->start, current->end, current->rss_kb});
        current.reset();
    };
    while (!smaps.empty()) {
        const size_t end = std::min(smaps.find('\n'), smaps.size());
        const std::string_view line = smaps.substr(0, end);
        smaps.remove_prefix(std::min(end + 1, smaps.size()));
        const size_t colon = line.find(':');
        const size_t space = line.find(' ');
        // A field is "Name: value"; a header begins with the address range.
        if (colon != std::string_view::npos && (space == std::string_view::npos || colon < space)) {
            if (!current) continue;
            const std::string_view name = line.substr(0, colon);
            const std::string_view value = line.substr(colon + 1);
            if (name == "Rss") {
                current->rss_kb = read_kb(value);
            } else if (name == "Anonymous") {
                current->anonymous_kb = read_kb(value);
                current->anonymous_seen = true;
            } else if (name == "VmFlags") {
                current->flags = value;
            }
            continue;
        }
        finish();
        Mapping header;
        if (read_header(line, header)) current = header;
    }
    finish();
    return out;
}

Result<DroppedPages> drop_file_pages()
{
    // Pinned before smaps is read: every range found inside a pinned object is
    // then the same mapping when madvise reaches it.
    const std::vector<Segment> segments = pinned_object_segments();
    std::ifstream file("/proc/self/smaps");
    if (!file.is_open()) return fail("file_pages", "can't read /proc/self/smaps");
    std::ostringstream text;
    text << file.rdbuf();
    const std::string smaps = text.str();
    DroppedPages dropped;
    for (const MappedRange& range : droppable_file_mappings(smaps)) {
        if (!inside_any(range, segments)) continue;
        if (madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_DONTNEED) !=
            0)
            continue;
        ++dropped.mappings;
        dropped.resident_kb += range.resident_kb;
    }
    return dropped;
}

}  // namespace tamsel::platform::linux_desktop
