#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/result.hpp"

// Fails the test with the error's text when a Result holds an error.
#define EXPECT_OK(expr)                                                                   \
    do {                                                                                  \
        const auto& _r = (expr);                                                          \
        EXPECT_TRUE(_r.has_value()) << #expr << " failed: " << _r.error().text();        \
    } while (0)
#define ASSERT_OK(expr)                                                                   \
    do {                                                                                  \
        const auto& _r = (expr);                                                          \
        ASSERT_TRUE(_r.has_value()) << #expr << " failed: " << _r.error().text();        \
    } while (0)

namespace tamsel::testing {

// How long a test waits for what it needs (a line, an event, a file's change, a
// window, a process's exit) before it fails: long enough for a machine loaded
// many times over or a sanitizer's build, and never waited out by a test that
// passes. A test waits for its condition, never for a fixed time.
inline constexpr std::chrono::seconds WAIT_DEADLINE{60};

// A private temporary directory, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The project's shared folder (test data such as the public adult-site list).
std::filesystem::path shared_dir();

// Sets TZ for the life of the object and restores the old value after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string old_;
    bool had_old_ = false;
};

}  // namespace tamsel::testing
