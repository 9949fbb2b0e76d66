/*
 * Implements the shared test helpers: a private temporary directory removed recursively on
 * destruction, whole-file reads and writes in binary mode, the shared data folder with an
 * environment override, and a scoped TZ that is restored on destruction.
 */
#include "support/testing.hpp"

#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <sstream>

namespace tamsel::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tamsel-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed and then
    // holds the made path.
    char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::filesystem::path shared_dir()
{
    if (const char* dir = getenv("TAMSEL_SHARED_DIR"))
        return dir;
    return std::filesystem::path(TAMSEL_SOURCE_DIR_FALLBACK) / ".." / "shared";
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    if (const char* old = getenv("TZ")) {
        old_ = old;
        had_old_ = true;
    }
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ; without it local-time conversions keep using the old
    // zone.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (had_old_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace tamsel::testing
