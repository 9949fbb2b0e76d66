#include "base/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tamsel {

#ifdef __SANITIZE_ADDRESS__

// The address checker watches only the heap: there large buffers come from it
// too, so that a read past the end of one is caught.
void* map_large_buffer(size_t size)
{
    void* block = ::operator new(size);
    std::memset(block, 0, size);
    return block;
}

void unmap_large_buffer(void* data, size_t)
{
    ::operator delete(data);
}

#else

namespace {

// A huge page backs only a whole 2 MiB-aligned stretch of a mapping: the pages of
// a ragged start or end stay small, and each costs a fault of its own (hundreds
// for each end of a buffer). So a buffer that can hold a huge page starts on one
// and covers whole ones; what is never touched takes no memory.
constexpr size_t HUGE_PAGE = LARGE_BUFFER_BYTES;

size_t mapped_size(size_t size)
{
    return size < HUGE_PAGE ? size : (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
}

}  // namespace

void* map_large_buffer(size_t size)
{
    const size_t length = mapped_size(size);
    if (length < HUGE_PAGE) {
        void* mapped =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        return mapped;
    }
    // Mapped one huge page longer, then trimmed to an aligned start.
    void* mapped = ::mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (at + HUGE_PAGE - 1) & ~uintptr_t{HUGE_PAGE - 1};
    if (start > at) ::munmap(mapped, start - at);
    if (const size_t tail = HUGE_PAGE - (start - at); tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
    // Only advice: where huge pages are off, or none is free, pages stay small.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void unmap_large_buffer(void* data, size_t size)
{
    ::munmap(data, mapped_size(size));
}

#endif

LargeBuffer::LargeBuffer(size_t size)
    : data_(size == 0 ? nullptr : static_cast<char*>(map_large_buffer(size))), size_(size)
{
}

LargeBuffer::~LargeBuffer()
{
    if (data_ != nullptr) unmap_large_buffer(data_, size_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept
{
    if (this != &other) {
        if (data_ != nullptr) unmap_large_buffer(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace tamsel
