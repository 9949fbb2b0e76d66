#pragma once

// Memory for buffers of many megabytes that are filled as soon as they are made
// (a large file read whole, the packed adult-site list). Each 4 KiB page's first
// touch costs a fault, thousands of them for tens of megabytes, where a huge
// page costs one for 2 MiB: such a buffer is mapped on its own and backed by huge
// pages where the system gives them on request.

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace tamsel {

// From this size on a buffer is mapped on its own; below it can hold no huge page.
inline constexpr size_t LARGE_BUFFER_BYTES = size_t{2} << 20;

// Maps `size` bytes (which read as zeros); throws std::bad_alloc when it cannot.
void* map_large_buffer(size_t size);
void unmap_large_buffer(void* data, size_t size);

// One large buffer, owned.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t size);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// The allocator of a container that may grow large: blocks of
// LARGE_BUFFER_BYTES or more are large buffers, smaller ones come from the heap.
template <typename T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n * sizeof(T) < LARGE_BUFFER_BYTES) return std::allocator<T>().allocate(n);
        return static_cast<T*>(map_large_buffer(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) < LARGE_BUFFER_BYTES)
            std::allocator<T>().deallocate(p, n);
        else
            unmap_large_buffer(p, n * sizeof(T));
    }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A text that may grow to tens of megabytes.
using LargeText = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

}  // namespace tamsel
