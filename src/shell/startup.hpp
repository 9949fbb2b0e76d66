#pragma once

// What the program settles before anything else runs: where its data lives,
// whether hosts changes are only reported, and the one AppState built from the
// loaded record.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "state/app_state.hpp"

namespace tamsel::shell {

// An environment variable as text: none when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

// Where the data directory may come from, each as read from the environment.
struct DataDirSources {
    std::optional<std::string> data_dir_env;     // TAMSEL_DATA_DIR
    std::optional<std::string> xdg_data_home;    // XDG_DATA_HOME
    std::optional<std::filesystem::path> home;   // the home directory
    std::optional<std::string> xdg_runtime_dir;  // XDG_RUNTIME_DIR
};

// The data directory: `TAMSEL_DATA_DIR` as given when it is not blank; otherwise
// "com.tamsel.desktop" in the user's data directory ($XDG_DATA_HOME when it is an
// absolute path, else ".local/share" in the home directory). With no home it
// lies in the user's runtime directory ($XDG_RUNTIME_DIR, which only the user
// can enter); never in a shared temporary directory, where another user could
// create it first. None when no such directory is known.
std::optional<std::filesystem::path> data_dir_from(const DataDirSources& sources);

// `TAMSEL_DRY_RUN` trimmed and lower-cased: "1", "true", "yes" and "on" switch it on.
bool dry_run_from(const std::optional<std::string>& dry_run_env);

// What the program starts with besides its ports.
struct StartupConfig {
    // Where state.json lives.
    std::filesystem::path data_dir;
    // The hosts file the program keeps; its directory is watched.
    std::filesystem::path hosts_path;
    // The account server's base address, without a trailing "/".
    std::string api_base;
    // Hosts changes are logged, not written.
    bool dry_run = false;
};

// The configuration the environment gives: the data directory (as
// `data_dir_from`), `TAMSEL_DRY_RUN` and `TAMSEL_API_URL`. The hosts path is left
// for the executable, which knows its desktop's. Fails only when no data
// directory can be found.
[[nodiscard]] Result<StartupConfig> startup_config_from_environment();

// Creates the data directory when it is missing (mode 0700), so that the watch on
// a hosts file inside it holds from the first start, and narrows one that others
// may enter; takes the directory's lock before anything in it is read or
// written; loads and repairs state.json there (keeping an unreadable file as
// state.corrupt.json), stores the clock correction and creates the AppState,
// which holds the lock while it lives. Runs before any other thread of the
// program exists. Fails when the directory cannot be made, and when another
// running copy holds it (the error names the directory and that copy's process id).
[[nodiscard]] Result<std::unique_ptr<state::AppState>> load_app_state(const StartupConfig& config);

}  // namespace tamsel::shell
