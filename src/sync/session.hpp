#pragma once

// The session: the account server's bearer token, kept between runs in the file
// `session` of the data directory, and nothing else. Written only after a
// successful sign-in, removed by sign-out; any read problem counts as signed out.
// Readers need no lock: the file is replaced by a rename, so a reader sees either
// the old or the new token.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "state/app_state.hpp"

namespace tamsel::sync {

inline constexpr std::string_view SESSION_FILE = "session";
inline constexpr std::string_view SESSION_TEMP_FILE = "session.tmp";

class Session {
public:
    explicit Session(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

    // The stored token trimmed of white space at both ends; none when the file is
    // missing, unreadable, not UTF-8, or holds only white space. Never logged.
    std::optional<std::string> token() const;

    // Stores the token exactly as given: creates the data directory (0700) when
    // missing, writes `session.tmp` with permission bits 0600 (never through a link
    // planted there), flushes it to the disk and renames it over `session`. On a
    // failure the old session stays and the error names the file-system problem.
    [[nodiscard]] Result<void> store(std::string_view token) const;

    // Deletes the file; a missing file is no failure, and no failure is reported.
    void remove() const;

private:
    std::filesystem::path data_dir_;
};

// Session(data_dir).token(): the bearer token of the data directory, if any.
std::optional<std::string> read_session_token(const std::filesystem::path& data_dir);

// Forgets the account locally: removes the session, then under the state lock
// resets `account`, empties `pending` without sending it and saves. Emits nothing;
// callers refresh the pages. Requires: the state lock is not held.
void sign_out(state::AppState& state);

}  // namespace tamsel::sync
