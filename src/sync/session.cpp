#include "sync/session.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/ignore.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "state/store.hpp"

namespace tamsel::sync {

namespace {

// The data directory, made private to the user when this creates it: the session
// beside the state is a credential.
Result<void> ensure_private_dir(const std::filesystem::path& dir)
{
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return {};
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return tl::unexpected(error_from_errno(dir.string(), errno));
    return {};
}

}  // namespace

std::optional<std::string> Session::token() const
{
    auto content = read_whole_file(data_dir_ / SESSION_FILE);
    if (!content || !is_valid_utf8(*content)) return std::nullopt;
    std::string_view token = trim_space(*content);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

Result<void> Session::store(std::string_view token) const
{
    if (auto made = ensure_private_dir(data_dir_); !made) return made;
    const auto temp = data_dir_ / SESSION_TEMP_FILE;
    const auto target = data_dir_ / SESSION_FILE;
    // A stale entry (a file left by a killed run, or a link planted to redirect the
    // write) is replaced, never written through; the bytes are on stable storage
    // before the rename makes them the session.
    TAMSEL_TRY(write_fresh_file(temp, token, 0600));
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        auto error = error_from_errno(target.string(), errno);
        ::unlink(temp.c_str());
        return fail(std::move(error));
    }
    // The rename lives in the directory; a failure to sync it leaves a good session.
    ignore(sync_directory(data_dir_));
    return {};
}

void Session::remove() const
{
    // A missing file is no failure: the account is forgotten either way.
    ::unlink((data_dir_ / SESSION_FILE).c_str());
}

std::optional<std::string> read_session_token(const std::filesystem::path& data_dir)
{
    return Session(data_dir).token();
}

void sign_out(state::AppState& state)
{
    Session(state.data_dir()).remove();
    auto data = state.lock_data();
    data->account = state::AccountData{};
    data->pending.clear();
    state::save_state(state.data_dir(), *data);
}

}  // namespace tamsel::sync
