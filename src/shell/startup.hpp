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

// Finds the data directory (made private to the user), takes its lock, loads and
// repairs state.json (keeping an unreadable file as state.corrupt.json), stores
// the clock correction, reads the dry-run flag and creates the AppState, which
// holds the lock while it lives. Runs before any other thread of the program
// exists. Fails when no data directory can be found or made, and when another
// running copy holds it (the error names the directory and that copy's process id).
[[nodiscard]] Result<std::unique_ptr<state::AppState>> load_app_state();

}  // namespace tamsel::shell
