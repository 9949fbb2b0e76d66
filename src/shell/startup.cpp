#include "shell/startup.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "base/text_case.hpp"
#include "state/clock.hpp"
#include "state/store.hpp"

namespace tamsel::shell {

namespace {

constexpr const char* APP_DIR_NAME = "com.tamsel.desktop";

bool is_blank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string trim_lower(std::string_view s)
{
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::string> env_text(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> data_dir_from(const DataDirSources& sources)
{
    auto absolute = [](const std::optional<std::string>& dir) {
        return dir && !dir->empty() && dir->front() == '/';
    };
    if (sources.data_dir_env && !is_blank(*sources.data_dir_env))
        return std::filesystem::path(*sources.data_dir_env);
    if (absolute(sources.xdg_data_home))
        return std::filesystem::path(*sources.xdg_data_home) / APP_DIR_NAME;
    if (sources.home) return *sources.home / ".local" / "share" / APP_DIR_NAME;
    if (absolute(sources.xdg_runtime_dir))
        return std::filesystem::path(*sources.xdg_runtime_dir) / APP_DIR_NAME;
    return std::nullopt;
}

bool dry_run_from(const std::optional<std::string>& dry_run_env)
{
    if (!dry_run_env) return false;
    std::string v = trim_lower(*dry_run_env);
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::optional<std::filesystem::path> home_dir()
{
    if (auto home = env_text("HOME"); home && !home->empty()) return std::filesystem::path(*home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

Result<std::unique_ptr<state::AppState>> load_app_state()
{
    auto found = data_dir_from({env_text("TAMSEL_DATA_DIR"), env_text("XDG_DATA_HOME"), home_dir(),
                                env_text("XDG_RUNTIME_DIR")});
    if (!found)
        return fail("data_dir",
                    "no home directory or XDG_RUNTIME_DIR for the data directory; set "
                    "TAMSEL_DATA_DIR");
    std::filesystem::path data_dir = std::move(*found);
    state::Data data = state::load_state(data_dir);
    state::store_clock_correction(data.clock_offset_ms);
    bool dry_run = dry_run_from(env_text("TAMSEL_DRY_RUN"));
    return std::make_unique<state::AppState>(std::move(data_dir), std::move(data), dry_run);
}

}  // namespace tamsel::shell
