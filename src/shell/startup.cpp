/*
 * Turns the environment into a StartupConfig and then builds the single AppState from the data
 * directory it names. data_dir_from picks the directory by a fixed precedence,
 * startup_config_from_environment feeds it the four sources and fails when none yields a path, and
 * load_app_state takes that config and runs its steps in a fixed order: create, lock, narrow,
 * load, store the clock correction, build.
 */
#include "shell/startup.hpp"

#include <malloc.h>

#include <cstdlib>

#include "base/home_dir.hpp"
#include "base/log.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "state/corrected_clock.hpp"
#include "state/data_dir.hpp"
#include "state/data_dir_lock.hpp"
#include "state/store.hpp"
#include "sync/api_client.hpp"

namespace tamsel::shell {

namespace {

constexpr const char* APP_DIR_NAME = "com.tamsel.desktop";

}  // namespace

std::optional<std::string> env_text(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one that is not valid UTF-8 both come back as none, so the next source
    // in data_dir_from is tried.
    if (!value || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> data_dir_from(const DataDirSources& sources)
{
    auto absolute = [](const std::optional<std::string>& dir) {
        // Only a value beginning with '/' counts; an empty or relative XDG value such as "data"
        // falls through to the next source.
        return dir && !dir->empty() && dir->front() == '/';
    };
    // The override is kept untrimmed and may be relative; only an all-whitespace value such as "
    // " is passed over.
    if (sources.data_dir_env && !trim_space(*sources.data_dir_env).empty())
        return std::filesystem::path(*sources.data_dir_env);
    if (absolute(sources.xdg_data_home))
        return std::filesystem::path(*sources.xdg_data_home) / APP_DIR_NAME;
    // The home directory is taken without the absolute-path check the XDG values get.
    if (sources.home) return *sources.home / ".local" / "share" / APP_DIR_NAME;
    if (absolute(sources.xdg_runtime_dir))
        return std::filesystem::path(*sources.xdg_runtime_dir) / APP_DIR_NAME;
    return std::nullopt;
}

bool dry_run_from(const std::optional<std::string>& dry_run_env)
{
    if (!dry_run_env) return false;
    // Example: " Yes " becomes "yes" and switches dry run on, while "2" or "enabled" leave it off.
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

Result<std::unique_ptr<state::AppState>> load_app_state(const StartupConfig& config)
{
    // A failure to create the directory ends startup with that error, unlike the narrowing step
    // below, which only warns.
    if (auto made = state::make_data_dir(config.data_dir); !made) return fail(made.error());
    // Before anything is read or written: a second copy leaves at once.
    auto lock = TAMSEL_TRY(state::DataDirLock::take(config.data_dir));
    // Startup goes on with a directory others may still enter; only the warning records it.
    if (auto narrowed = state::narrow_data_dir(config.data_dir); !narrowed)
        log::warn(log::TARGET_STORE, "can't make the data directory private: {}",
                  narrowed.error().message);
    state::Data data = state::load_state(config.data_dir);
    // Reading a large state.json (a million adult domains is 30 MB of text and
    // its parse tree) leaves freed heap that the allocator would keep for good.
    malloc_trim(0);
    // Stored before the AppState exists and before any thread starts, so every later reading of
    // the clock sees the correction.
    state::store_clock_correction(data.clock_offset_ms);
    // The lock moves into the AppState, so the directory stays held for as long as that object
    // lives.
    return std::make_unique<state::AppState>(config.data_dir, std::move(data), config.dry_run,
                                             std::move(lock));
}

}  // namespace tamsel::shell
