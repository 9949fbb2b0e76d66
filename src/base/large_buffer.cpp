#include "base/large_buffer.hpp"

#include <sys/mman.h>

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

void* map_large_buffer(size_t size)
{
    void* mapped =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Only advice: where huge pages are off, or none is free, pages stay small.
    if (size >= LARGE_BUFFER_BYTES) ::madvise(mapped, size, MADV_HUGEPAGE);
    return mapped;
}

void unmap_large_buffer(void* data, size_t size)
{
    ::munmap(data, size);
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
