#include "state/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/log.hpp"
#include "base/text_case.hpp"
#include "base/record.hpp"
#include "state/change_queue.hpp"
#include "state/clock.hpp"

namespace tamsel::state {

namespace {

constexpr const char* STATE_FILE = "state.json";
constexpr const char* TEMP_FILE = "state.tmp";
constexpr const char* CORRUPT_FILE = "state.corrupt.json";
constexpr size_t SPILL_BYTES = 256 * 1024;

Result<void> write_all(int fd, const std::string& path, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(error_from_errno(path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<void> sync_directory(const std::filesystem::path& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(error_from_errno(dir.string(), errno));
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (rc != 0)
        return tl::unexpected(error_from_errno(dir.string(), saved));
    return {};
}

Result<void> try_save(const std::filesystem::path& data_dir, const Data& data)
{
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec)
        return fail("io", data_dir.string() + ": " + ec.message());

    auto temp = (data_dir / TEMP_FILE).string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return tl::unexpected(error_from_errno(temp, errno));

    // The text streams to the file through one small buffer: a large state would
    // otherwise cost a fresh allocation the size of the file on every save.
    Result<void> written;
    std::string buffer;
    buffer.reserve(SPILL_BYTES + 4096);
    json::TextWriter writer(buffer, true);
    writer.set_spill(SPILL_BYTES, [&](std::string_view chunk) {
        if (written)
            written = write_all(fd, temp, chunk);
    });
    write_data(data, writer);
    writer.flush();
    // The data must be on stable storage before the rename makes it state.json.
    if (written && ::fsync(fd) != 0)
        written = tl::unexpected(error_from_errno(temp, errno));
    if (::close(fd) != 0 && written)
        written = tl::unexpected(error_from_errno(temp, errno));
    if (!written)
        return written;

    auto target = (data_dir / STATE_FILE).string();
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return tl::unexpected(error_from_errno(target, errno));
    // The rename lives in the directory; without this a power cut can undo it.
    return sync_directory(data_dir);
}

Result<std::string> read_whole_file(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(error_from_errno(path.string(), errno));
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            auto error = error_from_errno(path.string(), errno);
            ::close(fd);
            return tl::unexpected(error);
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void fold_task_lists(Data& data)
{
    if (data.lists.empty())
        data.lists.push_back(default_task_list());
    if (data.lists.size() > 1)
        std::stable_sort(data.lists.begin(), data.lists.end(), list_order);
    if (data.lists.size() == 1 && data.lists.front().name == DEFAULT_LIST_NAME)
        return;

    std::string stamp = now_rfc3339();
    for (size_t i = 1; i < data.lists.size(); ++i) {
        const TaskList& removed = data.lists[i];
        queue_change(data, "list", removed.id, record::to_value(removed), stamp, true);
    }
    data.lists.resize(1);
    TaskList& kept = data.lists.front();
    kept.name = DEFAULT_LIST_NAME;
    kept.updated_at = stamp;
    queue_change(data, "list", kept.id, record::to_value(kept), stamp, false);

    for (Task& task : data.tasks) {
        if (task.list_id == kept.id)
            continue;
        task.list_id = kept.id;
        task.updated_at = stamp;
        queue_change(data, "task", task.id, record::to_value(task), stamp, false);
    }
}

}  // namespace

void save_state(const std::filesystem::path& data_dir, const Data& data)
{
    auto saved = try_save(data_dir, data);
    if (!saved)
        log::error(log::TARGET_STATE, "saving state failed: {}", saved.error().message);
}

void repair_data(Data& data)
{
    fold_task_lists(data);
    for (Lock& lock : data.locks) {
        if (lock.kind != "focus" && lock.kind != "quick")
            lock.kind = "quick";
    }
    std::erase_if(data.pending, [](const Change& c) {
        return c.kind == "lock_plan" || c.kind == "lock_block";
    });
    data.version = DATA_VERSION;
}

Data load_state(const std::filesystem::path& data_dir)
{
    auto path = data_dir / STATE_FILE;
    auto bytes = read_whole_file(path);
    if (!bytes)
        return default_data();
    auto data = read_data(*bytes);
    if (!data) {
        log::error(log::TARGET_STORE, "state.json unreadable ({}); starting fresh and keeping a backup",
                   excerpt(data.error().message));
        std::error_code ec;
        std::filesystem::rename(path, data_dir / CORRUPT_FILE, ec);  // a failure leaves it in place
        return default_data();
    }
    repair_data(*data);
    return std::move(*data);
}

}  // namespace tamsel::state
