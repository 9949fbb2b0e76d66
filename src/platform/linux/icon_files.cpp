/*
 * Builds an ordered list of absolute data directories (two derived from the executable's location,
 * then the user's data home, then each entry of XDG_DATA_DIRS) and returns the "icons" directory
 * of the first one that holds the requested file.
 */
#include "platform/linux/icon_files.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace tamsel::platform::linux_desktop {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> data_dirs()
{
    std::vector<fs::path> out;
    std::error_code error;
    // When /proc/self/exe cannot be read, the two places derived from the executable are left out
    // and the search starts at the user's directories.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // <prefix>/bin/tamsel next to <prefix>/share; the build tree's
        // src/app/tamsel next to packaging/linux, where the icons are drawn.
        out.push_back(exe.parent_path().parent_path() / "share");
        // For /usr/bin/tamsel these are /usr/share and /packaging/linux.
        out.push_back(exe.parent_path().parent_path().parent_path() / "packaging" / "linux");
    }
    // Relative entries are not allowed in the XDG variables; they are skipped.
    const char* home = std::getenv("XDG_DATA_HOME");
    // $HOME/.local/share is used only when XDG_DATA_HOME is unset, empty or relative.
    if (home && *home == '/') {
        out.emplace_back(home);
    } else if (const char* user_home = std::getenv("HOME"); user_home && *user_home == '/') {
        out.push_back(fs::path(user_home) / ".local" / "share");
    }
    std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    // "<=" lets a trailing empty entry be visited and skipped; "/a::/b" yields /a and /b. A
    // variable that is set but empty falls back to the defaults above.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') out.emplace_back(dir);
        start = end + 1;
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> find_icon_theme_dir(std::string_view relative)
{
    for (const fs::path& dir : data_dirs()) {
        std::error_code error;
        const fs::path themes = dir / "icons";
        // An error from is_regular_file counts as false, so an unreadable directory is passed
        // over; the result is normalised lexically, without touching the filesystem.
        if (fs::is_regular_file(themes / relative, error)) return themes.lexically_normal();
    }
    return std::nullopt;
}

}  // namespace tamsel::platform::linux_desktop
