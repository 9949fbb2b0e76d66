#pragma once

// Owns one open file descriptor: it is closed when the owner goes, on every path
// out of a function. Move-only.

namespace tamsel {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd` (none when negative).
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and takes `fd`; close's outcome is lost.
    void reset(int fd = -1);
    // Closes now, for a writer that must hear close's failure (the last write
    // error of some file systems shows only there): false with errno set.
    // Holds none after, whatever the outcome.
    [[nodiscard]] bool close();

private:
    int fd_ = -1;
};

}  // namespace tamsel
