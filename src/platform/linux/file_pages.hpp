#pragma once

// The program's page mappings of files it only reads: the code and read-only
// data of its libraries. Start-up and drawing map many pages of them (the
// GTK and WebKit libraries, the software renderer) that nothing touches while
// every window is hidden; dropping those mappings leaves the pages in the page
// cache and maps each again from its file at its next use. A process that maps
// fewer pages is cheaper to switch to: on machines whose memory is managed by a
// hypervisor with shadow page tables a wake-up costs time for every mapped page.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tamsel::platform::linux_desktop {

struct MappedRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    // Kilobytes of it in memory when read.
    size_t resident_kb = 0;

    bool operator==(const MappedRange&) const = default;
};

// The mappings in `smaps` (the text of /proc/<pid>/smaps) whose pages can be
// dropped and read again from their files unchanged: readable, not writable,
// private mappings of a file that still exists, with pages in memory, none of
// them a copy the process changed, not locked and not of a device.
std::vector<MappedRange> droppable_file_mappings(std::string_view smaps);

struct DroppedPages {
    size_t mappings = 0;
    size_t resident_kb = 0;
};

// Drops this process's mappings droppable_file_mappings() finds in
// /proc/self/smaps that lie in the segments of the program and its loaded
// libraries; each such library is pinned first, so it is never unloaded. Other
// mappings of files (caches, fonts, data) are left alone: their owner may unmap
// one between the reading of smaps and the drop, and new memory placed at its
// addresses would be zeroed by the drop. Fails only when smaps cannot be read;
// a mapping that cannot be dropped is left as it is.
Result<DroppedPages> drop_file_pages();

}  // namespace tamsel::platform::linux_desktop
