#pragma once

// What the program settles before anything else runs: where its data lives,
// whether hosts changes are only reported, and the one AppState built from the
// loaded record.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "state/app_state.hpp"

namespace tamsel::app {

// An environment variable as text: none when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

// The data directory: `TAMSEL_DATA_DIR` as given when it is not blank; otherwise
// "Library/Application Support/com.tamsel.desktop" in the home directory, or
// "com.tamsel.desktop" in the temporary directory when no home is known.
std::filesystem::path data_dir_from(const std::optional<std::string>& data_dir_env,
                                    const std::optional<std::filesystem::path>& home,
                                    const std::filesystem::path& temp_dir);

// `TAMSEL_DRY_RUN` trimmed and lower-cased: "1", "true", "yes" and "on" switch it on.
bool dry_run_from(const std::optional<std::string>& dry_run_env);

// The home directory: $HOME when set, else the password database's entry.
std::optional<std::filesystem::path> home_dir();

// Finds the data directory, loads and repairs state.json (keeping an unreadable
// file as state.corrupt.json), stores the clock correction, reads the dry-run flag
// and creates the AppState. Runs before any other thread of the program exists.
std::unique_ptr<state::AppState> load_app_state();

}  // namespace tamsel::app
