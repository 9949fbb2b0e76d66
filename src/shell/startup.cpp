#include "shell/startup.hpp"

#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/home_dir.hpp"
#include "base/log.hpp"
#include "base/text_case.hpp"
#include "state/corrected_clock.hpp"
#include "state/store.hpp"
#include "sync/api_client.hpp"

namespace tamsel::shell {

namespace {

constexpr const char* APP_DIR_NAME = "com.tamsel.desktop";

// A missing data directory is made before anything watches it or writes in it,
// for the user alone; one that exists is left as it is. A failure is logged: the
// first save tries again.
void make_data_dir(const std::filesystem::path& dir)
{
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        log::warn(log::TARGET_STATE, "couldn't create {}: {}", dir.string(), std::strerror(errno));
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
    if (sources.data_dir_env && !trim_space(*sources.data_dir_env).empty())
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
    std::string v = to_lower(trim_space(*dry_run_env));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

Result<StartupConfig> startup_config_from_environment()
{
    auto found = data_dir_from({env_text("TAMSEL_DATA_DIR"), env_text("XDG_DATA_HOME"), home_dir(),
                                env_text("XDG_RUNTIME_DIR")});
    if (!found)
        return fail("data_dir",
                    "no home directory or XDG_RUNTIME_DIR for the data directory; set "
                    "TAMSEL_DATA_DIR");
    StartupConfig config;
    config.data_dir = std::move(*found);
    config.api_base = sync::api_base_url();
    config.dry_run = dry_run_from(env_text("TAMSEL_DRY_RUN"));
    return config;
}

std::unique_ptr<state::AppState> load_app_state(const StartupConfig& config)
{
    make_data_dir(config.data_dir);
    state::Data data = state::load_state(config.data_dir);
    // Reading a large state.json (a million adult domains is 30 MB of text and
    // its parse tree) leaves freed heap that the allocator would keep for good.
    malloc_trim(0);
    state::store_clock_correction(data.clock_offset_ms);
    return std::make_unique<state::AppState>(config.data_dir, std::move(data), config.dry_run);
}

}  // namespace tamsel::shell
