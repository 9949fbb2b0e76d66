#include "state/store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/log.hpp"
#include "base/record.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "state/change_queue.hpp"
#include "state/corrected_clock.hpp"
#include "state/data_dir.hpp"

namespace tamsel::state {

namespace {

constexpr const char* STATE_FILE = "state.json";
constexpr const char* TEMP_FILE = "state.tmp";
constexpr const char* CORRUPT_FILE = "state.corrupt.json";
constexpr size_t SPILL_BYTES = 64 * 1024;
// Kept texts at least this long go to the file from where they are kept.
constexpr size_t ASIDE_BYTES = 4096;

}  // namespace

Result<void> write_state(const std::filesystem::path& data_dir, const Data& data)
{
    auto temp = (data_dir / TEMP_FILE).string();
    auto opened = open_fresh_file(temp, DATA_FILE_MODE);
    if (!opened) {
        // The directory is made when it is missing (removed since the start).
        if (auto made = make_data_dir(data_dir); !made) return made;
        opened = open_fresh_file(temp, DATA_FILE_MODE);
    }
    UniqueFd file = TAMSEL_TRY(std::move(opened));
    const int fd = file.get();

    // The text streams to the file through one small buffer: a large state would
    // otherwise cost a fresh allocation the size of the file on every save. The
    // kept texts of lists go out from where they are kept, in the same write as
    // the text around them.
    Result<void> written;
    std::string buffer;
    buffer.reserve(SPILL_BYTES + 4096);
    std::vector<std::pair<size_t, std::string_view>> aside;
    std::vector<std::string_view> pieces;
    const auto write_out = [&](std::string_view chunk) {
        pieces.clear();
        size_t from = 0;
        for (const auto& [at, text] : aside) {
            pieces.push_back(chunk.substr(from, at - from));
            pieces.push_back(text);
            from = at;
        }
        pieces.push_back(chunk.substr(from));
        aside.clear();
        if (written) written = write_all(fd, temp, pieces);
    };
    json::TextWriter writer(buffer, true);
    writer.set_spill(SPILL_BYTES, write_out);
    writer.set_aside(ASIDE_BYTES,
                     [&](size_t at, std::string_view text) { aside.emplace_back(at, text); });
    write_data(data, writer);
    writer.flush();
    if (!aside.empty()) write_out({});
    // The data must be on stable storage before the rename makes it state.json.
    if (written && ::fsync(fd) != 0) written = tl::unexpected(error_from_errno(temp, errno));
    if (!file.close() && written) written = tl::unexpected(error_from_errno(temp, errno));
    // A half-written temporary file would only take space on a disk that may be full.
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }

    auto target = (data_dir / STATE_FILE).string();
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        auto error = error_from_errno(target, errno);
        ::unlink(temp.c_str());
        return tl::unexpected(std::move(error));
    }
    // The rename lives in the directory; without this a power cut can undo it.
    return sync_directory(data_dir);
}

namespace {

void fold_task_lists(Data& data)
{
    if (data.lists.empty()) data.lists.push_back(default_task_list());
    if (data.lists.size() > 1) std::stable_sort(data.lists.begin(), data.lists.end(), list_order);
    if (data.lists.size() == 1 && data.lists.front().name == DEFAULT_LIST_NAME) return;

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

    for (Task& task : data.tasks.edit()) {
        if (task.list_id == kept.id) continue;
        task.list_id = kept.id;
        task.updated_at = stamp;
        queue_change(data, "task", task.id, record::to_value(task), stamp, false);
    }
}

}  // namespace

Error save_failed(const Error& cause)
{
    log::error(log::TARGET_STATE, "saving state failed: {}", cause.message);
    return Error{"invalid", fmt::format("Couldn't save your change ({}).", cause.message)};
}

void save_state(const std::filesystem::path& data_dir, const Data& data)
{
    auto saved = write_state(data_dir, data);
    if (!saved) log::error(log::TARGET_STATE, "saving state failed: {}", saved.error().message);
}

void repair_data(Data& data)
{
    fold_task_lists(data);
    for (Lock& lock : data.locks.edit()) {
        if (lock.kind != "focus" && lock.kind != "quick") lock.kind = "quick";
    }
    std::erase_if(data.pending,
                  [](const Change& c) { return c.kind == "lock_plan" || c.kind == "lock_block"; });
    data.version = DATA_VERSION;
}

Data load_state(const std::filesystem::path& data_dir)
{
    auto path = data_dir / STATE_FILE;
    // Padded for the parser, which then reads the bytes where they are.
    auto bytes = read_whole_file_padded(path, json::JSON_PADDING);
    if (!bytes && bytes.error().code == FILE_NOT_FOUND) return default_data();
    // A file that is there but cannot be read (no permission, a directory, an I/O
    // error) is the user's state all the same: it is moved aside like a damaged
    // one, so that the first save cannot rename over it.
    auto data =
        bytes ? read_data(json::PaddedText{bytes->view()}) : Result<Data>(fail(bytes.error()));
    if (!data) {
        log::error(log::TARGET_STORE,
                   "state.json unreadable ({}); starting fresh and keeping a backup",
                   excerpt(data.error().message));
        std::error_code ec;
        std::filesystem::rename(path, data_dir / CORRUPT_FILE, ec);  // a failure leaves it in place
        return default_data();
    }
    repair_data(*data);
    return std::move(*data);
}

}  // namespace tamsel::state
