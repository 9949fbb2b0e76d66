/*
 * Tests the Linux code that reads smaps text to pick mappings whose pages may be dropped, and
 * drop_file_pages, which drops them in the running process. The first test feeds
 * droppable_file_mappings made-up smaps entries, each alone and then all together in one text. The
 * second maps a shared library and two private mappings of a scratch file, drops pages, and checks
 * through /proc/self/smaps and the bytes themselves that the library's unchanged code left memory
 * and came back on use while the other mappings stayed resident with their contents.
 */
#include "platform/linux/file_pages.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

TEST(FilePages, OnlyResidentUnchangedReadOnlyPrivateMappingsOfFilesAreDroppable)
{
    // One smaps entry: the header line, its Rss, an optional Anonymous line and its VmFlags, with
    // whether it should be picked.
    struct Case {
        const char* name;
        const char* header;
        const char* rss_kb;
        const char* anonymous_kb;  // nullptr: no such line
        const char* flags;
        bool droppable;
    };
    // By these cases only the first two are picked: private and not writable, backed by a file
    // path that is neither bracketed nor "(deleted)", Rss above zero, an Anonymous line reading 0,
    // and no ac, lo or io flag; each other case misses at least one of these.
    const Case cases[] = {
        {"library code", "7f0000000000-7f0000010000 r-xp 00001000 fe:00 101 /usr/lib/libx.so.1",
         "64", "0", "rd ex mr mw me", true},
        {"read-only data, path with blanks",
         "7f0000010000-7f0000012000 r--p 00000000 fe:00 102 /opt/My Apps/liby.so", "8", "0",
         "rd mr mw me", true},
        {"relocated data made read-only",
         "7f0000020000-7f0000022000 r--p 00011000 fe:00 101 /usr/lib/libx.so.1", "8", "8",
         "rd mr mw me ac", false},
        {"one page changed of several",
         "7f0000030000-7f0000040000 r--p 00000000 fe:00 103 /usr/lib/libz.so", "64", "4",
         "rd mr mw me", false},
        {"writable data", "7f0000050000-7f0000051000 rw-p 00013000 fe:00 101 /usr/lib/libx.so.1",
         "4", "0", "rd wr mr mw me ac", false},
        {"shared mapping",
         "7f0000060000-7f0000070000 r--s 00000000 fe:00 104 /var/cache/fontconfig/a.cache", "64",
         "0", "rd sh mr me ms", false},
        {"anonymous memory", "7f0000080000-7f0000081000 r--p 00000000 00:00 0", "4", "4",
         "rd mr mw me ac", false},
        {"kernel page", "7fff00000000-7fff00002000 r-xp 00000000 00:00 0 [vdso]", "8", "0",
         "rd ex mr mw me de", false},
        {"deleted file",
         "7f0000090000-7f00000a0000 r-xp 00000000 fe:00 105 /usr/lib/libold.so (deleted)", "64",
         "0", "rd ex mr mw me", false},
        {"locked", "7f00000b0000-7f00000c0000 r-xp 00000000 fe:00 106 /usr/lib/libl.so", "64", "0",
         "rd ex mr mw me lo", false},
        {"device", "7f00000d0000-7f00000d1000 r--p 00000000 00:05 107 /dev/dri/card0", "4", "0",
         "rd mr mw me io pf", false},
        {"nothing in memory", "7f00000e0000-7f00000f0000 r--p 00000000 fe:00 108 /usr/lib/libn.so",
         "0", "0", "rd mr mw me", false},
        {"no word of private copies",
         "7f0000100000-7f0000110000 r-xp 00000000 fe:00 109 /usr/lib/libq.so", "64", nullptr,
         "rd ex mr mw me", false},
    };
    // The combined text carries Size, Pss, Private_Dirty and Locked lines the parser must step
    // over, while the single-entry text holds only the lines it needs.
    std::string smaps;
    std::vector<MappedRange> expected;
    for (const Case& c : cases) {
        smaps += std::string(c.header) +
                 "\nSize:                 64 kB\nRss:            " + c.rss_kb +
                 " kB\nPss:                  4 kB\nPrivate_Dirty:         0 kB\n";
        if (c.anonymous_kb) smaps += std::string("Anonymous:      ") + c.anonymous_kb + " kB\n";
        smaps += std::string("Locked:                0 kB\nVmFlags: ") + c.flags + "\n";
        // Each entry alone gives one range or none.
        const std::vector<MappedRange> alone = droppable_file_mappings(
            std::string(c.header) + "\nRss: " + c.rss_kb + " kB\n" +
            (c.anonymous_kb ? std::string("Anonymous: ") + c.anonymous_kb + " kB\n" : "") +
            "VmFlags: " + c.flags + "\n");
        EXPECT_EQ(alone.size(), c.droppable ? 1u : 0u) << c.name;
    }
    // Ranges come in text order, start and end from the header and kB from Rss: 0x10000 bytes is
    // 64 kB and 0x2000 is 8 kB.
    expected = {{0x7f0000000000, 0x7f0000010000, 64}, {0x7f0000010000, 0x7f0000012000, 8}};
    EXPECT_EQ(droppable_file_mappings(smaps), expected);
}

// Kilobytes in memory of the mapping that starts at `at`, from /proc/self/smaps.
size_t resident_kb(const void* at)
{
    // Reads the whole smaps of this process each call, so it sees residency as of this moment.
    std::ifstream file("/proc/self/smaps");
    std::ostringstream start;
    // std::hex writes lower-case digits without 0x, the form smaps headers use; the trailing '-'
    // keeps one start from matching a longer one.
    start << std::hex << reinterpret_cast<uintptr_t>(at) << '-';
    std::string line;
    bool found = false;
    while (std::getline(file, line)) {
        // rfind at position 0 is a prefix test; found stays set, so the first Rss line after the
        // header is the one belonging to that entry.
        if (line.rfind(start.str(), 0) == 0) found = true;
        // stoul skips the leading blanks of the field and stops at " kB".
        if (found && line.rfind("Rss:", 0) == 0) return std::stoul(line.substr(4));
    }
    ADD_FAILURE() << "no mapping at " << start.str();
    return 0;
}

// The mapping of /proc/self/maps that holds `address`.
std::pair<char*, size_t> mapping_of(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        // Each line starts "start-end" in hex; the first range that holds the address is returned,
        // with its length in bytes.
        if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && start <= at && at < end)
            return {reinterpret_cast<char*>(start), end - start};
    }
    ADD_FAILURE() << "no mapping holds " << address;
    return {nullptr, 0};
}

TEST(FilePages, LibraryPagesAreDroppedAndComeBackWhileOtherFileMappingsAndChangedCopiesStay)
{
    // A library nothing else here calls: its code stays out of memory once dropped.
    void* library = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    // dlerror gives the loader's reason when the library cannot be opened.
    ASSERT_NE(library, nullptr) << dlerror();
    using VersionFn = const char* (*)();
    // zlibVersion lies in the library's code, so its mapping is the one the drop is expected to
    // empty.
    auto version = reinterpret_cast<VersionFn>(dlsym(library, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    const std::string version_before = version();
    const auto [code, code_size] = mapping_of(reinterpret_cast<const void*>(version));
    ASSERT_NE(code, nullptr);
    // The whole code mapping is copied now to compare byte for byte once its pages are back.
    const std::string code_before(code, code_size);

    testing::TempDir dir;
    const auto path = dir.path() / "data";
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = 16 * page;
    std::string content(size, '\0');
    // A repeating run of 23 letters gives every page known, non-zero bytes.
    for (size_t i = 0; i < size; ++i) content[i] = char('a' + i % 23);
    testing::write_file(path, content);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A plain mapping of a file: its owner may unmap it at any time, so it is left alone.
    auto* read_only = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
    // Written, then made read-only: as the loader leaves relocated data.
    auto* changed =
        static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
    // Closing the descriptor does not end the two mappings; they keep the file open themselves.
    close(fd);
    ASSERT_NE(read_only, MAP_FAILED);
    ASSERT_NE(changed, MAP_FAILED);
    // Writing one byte in the second page gives that page a private copy; mprotect then makes the
    // whole mapping read-only.
    changed[page + 1] = '#';
    ASSERT_EQ(mprotect(changed, size, PROT_READ), 0);
    volatile char sum = 0;
    // Touching the first byte of every page of both mappings makes them resident before the drop;
    // volatile keeps the reads from being left out.
    for (size_t i = 0; i < size; i += page) sum = char(sum + read_only[i] + changed[i]);
    ASSERT_GT(resident_kb(read_only), 0u);
    ASSERT_GT(resident_kb(code), 0u);

    // On failure the result carries an error message; on success it counts the mappings dropped.
    const auto dropped = drop_file_pages();
    ASSERT_TRUE(dropped) << dropped.error().message;
    EXPECT_GE(dropped->mappings, 1u);

    // Residency is checked before the code bytes are read, since the comparison on the next line
    // brings the pages back in.
    EXPECT_EQ(resident_kb(code), 0u);
    EXPECT_TRUE(std::string(code, code_size) == code_before);
    EXPECT_EQ(version(), version_before);
    // The plain file mapping keeps its pages and its contents.
    EXPECT_GT(resident_kb(read_only), 0u);
    EXPECT_EQ(std::string(read_only, size), content);
    std::string expected = content;
    expected[page + 1] = '#';
    // The changed copy still holds its '#', so the private page was not thrown away.
    EXPECT_EQ(std::string(changed, size), expected);
    munmap(read_only, size);
    munmap(changed, size);
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
