#include "sync/session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_read.hpp"
#include "base/text_case.hpp"
#include "state/store.hpp"

namespace tamsel::sync {

namespace {

Result<void> write_all(int fd, const std::string& path, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(error_from_errno(path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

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

Result<void> sync_directory(const std::filesystem::path& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(error_from_errno(dir.string(), errno));
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0) return tl::unexpected(error_from_errno(dir.string(), saved));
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
    std::string temp = (data_dir_ / SESSION_TEMP_FILE).string();
    // A stale entry (a file left by a killed run, or a link planted to redirect the
    // write) is replaced, never written through.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return tl::unexpected(error_from_errno(temp, errno));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return tl::unexpected(error_from_errno(temp, errno));
    Result<void> written = write_all(fd, temp, token);
    // On stable storage before the rename makes it the session.
    if (written && ::fsync(fd) != 0) written = tl::unexpected(error_from_errno(temp, errno));
    if (::close(fd) != 0 && written) written = tl::unexpected(error_from_errno(temp, errno));
    if (written) {
        std::string target = (data_dir_ / SESSION_FILE).string();
        if (::rename(temp.c_str(), target.c_str()) != 0)
            written = tl::unexpected(error_from_errno(target, errno));
    }
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    // The rename lives in the directory; a failure to sync it leaves a good session.
    (void)sync_directory(data_dir_);  // best effort: the token is already in place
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
