/*
 * Tests how state is loaded from and saved to state.json in a data directory, and how loaded data
 * is repaired. `load_state` falls back to defaults when the file is missing, and moves an
 * unreadable file or directory aside to state.corrupt.json with one logged line. `save_state` and
 * `write_state` write through state.tmp, so a failed save leaves the last good file and no
 * temporary file. Several lists keep their serialised text between saves, and the tests check that
 * after every kind of change the file is byte-identical to a fresh serialisation. `repair_data`
 * folds task lists into the default list and normalises lock and change kinds, and `queue_change`
 * keeps one pending change per kind and id.
 */
#include "state/store.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/record.hpp"
#include "state/change_queue.hpp"
#include "state/focus.hpp"
#include "state/lock_ops.hpp"
#include "state/save_ahead.hpp"
#include "state/task_ops.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Gives every list the same fixed `updated_at`, so changes queued by a repair can be told apart by
// their own time.
TaskList make_list(std::string id, std::string name, int64_t order)
{
    return TaskList{std::move(id), std::move(name), order, "2026-01-01T00:00:00.000Z"};
}

Task make_task(std::string id, std::string list_id)
{
    Task t;
    t.id = std::move(id);
    t.list_id = std::move(list_id);
    t.title = "t";
    t.status = "open";
    t.updated_at = "2026-01-01T00:00:00.000Z";
    return t;
}

// Returns the first pending change matching both kind and id, or null when there is none.
const Change* find_change(const Data& d, std::string_view kind, std::string_view id)
{
    for (const auto& c : d.pending)
        if (c.kind == kind && c.id == id) return &c;
    return nullptr;
}

// Loading from a directory that does not exist gives the defaults with one list and creates
// nothing. The first save creates every missing parent directory, and the temporary file is gone
// once the save succeeds.
TEST(Store, FirstStartUsesDefaultsAndWritesNothingUntilTheFirstSave)
{
    TempDir tmp;
    auto dir = tmp.path() / "deep" / "data";
    Data d = load_state(dir);
    EXPECT_EQ(d.version, DATA_VERSION);
    ASSERT_EQ(d.lists.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir));

    d.streak = 4;
    save_state(dir, d);
    EXPECT_TRUE(std::filesystem::exists(dir / "state.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "state.tmp"));
    Data back = load_state(dir);
    EXPECT_EQ(back, d);
}

// A negative streak cannot be read into the unsigned field, so the whole file is unreadable. It
// replaces the older backup and leaves no state.json behind, and the data starts from the
// defaults.
TEST(Store, UnreadableFileIsKeptAsBackupReplacingAnOlderOne)
{
    TempDir tmp;
    write_file(tmp.path() / "state.corrupt.json", "older backup");
    write_file(tmp.path() / "state.json", "{\"streak\": -1}");
    ::testing::internal::CaptureStderr();
    tamsel::log::install_stderr_logger();
    Data d = load_state(tmp.path());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.streak, 0u);
    EXPECT_EQ(read_file(tmp.path() / "state.corrupt.json"), "{\"streak\": -1}");
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "state.json"));
    EXPECT_EQ(err.rfind("[ERROR] state.json unreadable (", 0), 0u) << err;
    EXPECT_NE(err.find("); starting fresh and keeping a backup\n"), std::string::npos) << err;
}

// `2 << 20` is two mebibytes of one character. Bounding the log at 600 bytes shows that the
// message quotes only an excerpt of the file.
TEST(Store, UnreadableFileLogsOnlyAnExcerptOfWhatItHolds)
{
    TempDir tmp;
    // One long token of garbage: the reader's message quotes what it last read.
    write_file(tmp.path() / "state.json", std::string(2 << 20, 'x'));
    ::testing::internal::CaptureStderr();
    tamsel::log::install_stderr_logger();
    Data d = load_state(tmp.path());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[ERROR] state.json unreadable (", 0), 0u) << err.substr(0, 300);
    EXPECT_LT(err.size(), 600u);
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "state.corrupt.json"));
}

// Both failures go through `save_state`, which logs rather than returning an error. The first log
// must be exactly one line.
TEST(Store, FailedSaveLogsOneLineAndKeepsTheLastGoodFile)
{
    TempDir tmp;
    // A data directory below a regular file cannot be created, even by root.
    write_file(tmp.path() / "file", "x");
    Data d = default_data();
    tamsel::log::install_stderr_logger();
    ::testing::internal::CaptureStderr();
    save_state(tmp.path() / "file" / "dir", d);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[ERROR] saving state failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    // A state.json that is a directory cannot be replaced: the old content stays.
    save_state(tmp.path(), d);
    std::string good = read_file(tmp.path() / "state.json");
    // A directory at the temporary name makes the new save fail before state.json is replaced, so
    // the earlier good content must survive the changed streak.
    std::filesystem::create_directory(tmp.path() / "state.tmp");
    d.streak = 9;
    ::testing::internal::CaptureStderr();
    save_state(tmp.path(), d);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("saving state failed"), std::string::npos);
    EXPECT_EQ(read_file(tmp.path() / "state.json"), good);
}

// A failed save leaves no temporary file behind to fill a disk that may be full
// already; the error names what the file system answered.
TEST(Store, AFailedSaveRemovesItsTemporaryFileAtOnce)
{
    // A non-empty directory named state.json cannot be replaced. The error quotes the file
    // system's answer after "state.json: ", the temporary file is removed at once, and
    // `save_failed` maps the error to the code "invalid".
    TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "state.json" / "held");
    auto saved = write_state(tmp.path(), default_data());
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("state.json: "), std::string::npos)
        << saved.error().message;
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "state.tmp"));
    EXPECT_EQ(save_failed(saved.error()).code, "invalid");
}

// Runs `body` as a user without privileges (in a child process when the test runs
// as root, so that permissions hold); answers the child's exit status.
int as_unprivileged_user(const std::function<int()>& body)
{
    // Without root, permissions already apply, so the body runs in this process and its return
    // value is the status.
    if (::geteuid() != 0) return body();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group ids are dropped before the user ids, because a process that is no longer root
        // can no longer change its groups. A failed drop exits with 100. `_exit` ends the child
        // without running the parent's exit handlers.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    // 200 stands for a child that did not exit normally, for example one killed by a signal.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// The directory is writable by all, so the unprivileged process can rename entries in it, but it
// cannot read the mode-0 file. The load must therefore move the file aside and start from a zero
// streak before the save writes anew, and the backup keeps the original bytes.
TEST(Store, AStateFileThatCannotBeReadIsMovedAsideBeforeAnySave)
{
    TempDir tmp;
    const auto dir = tmp.path() / "data";
    std::filesystem::create_directory(dir);
    // Others may rename entries in the directory but not read the file.
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod(dir.c_str(), 0777);
    write_file(dir / "state.json", "{\"streak\": 7}");
    ::chmod((dir / "state.json").c_str(), 0);

    tamsel::log::install_stderr_logger();
    ::testing::internal::CaptureStderr();
    const int status = as_unprivileged_user([&] {
        Data d = load_state(dir);
        if (d.streak != 0) return 1;
        save_state(dir, d);
        return 0;
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(read_file(dir / "state.corrupt.json"), "{\"streak\": 7}");
    EXPECT_EQ(load_state(dir).streak, 0u);
    EXPECT_NE(err.find("[ERROR] state.json unreadable ("), std::string::npos) << err;

    // A directory at the name is moved aside the same way.
    std::filesystem::remove(dir / "state.corrupt.json");
    std::filesystem::remove(dir / "state.json");
    std::filesystem::create_directory(dir / "state.json");
    write_file(dir / "state.json" / "kept", "x");
    ::testing::internal::CaptureStderr();
    Data d = load_state(dir);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.streak, 0u);
    EXPECT_EQ(read_file(dir / "state.corrupt.json" / "kept"), "x");
    EXPECT_NE(err.find("state.json unreadable ("), std::string::npos) << err;
}

// state.json as the writer makes it afresh: through a JSON value, which keeps no
// text of any list.
std::string fresh_text(const Data& data)
{
    // The reference text in every comparison below: the JSON value path, pretty-printed.
    return json::to_pretty(record::to_value(data));
}

// A save writes the adult-site list from the text kept since the last save while
// the list is unchanged: the file must read exactly as a fresh serialisation after
// each kind of change a command, the engine or the list refresh makes.
TEST(Store, SavedFileIsTheFreshSerialisationWhateverHappenedToTheAdultList)
{
    // The adult list includes a domain with quotes, so the kept text must carry escaped quotes
    // exactly as a fresh serialisation does.
    TempDir dir;
    Data data = default_data();
    data.adult_domains = std::vector<std::string>{"a.example", "b.example", "c\"quoted\".example"};
    struct Step {
        const char* what;
        std::function<void(Data&)> change;
    };
    const std::vector<Step> steps = {
        {"first save", [](Data&) {}},
        {"saved again unchanged", [](Data&) {}},
        {"another field changed", [](Data& d) { d.streak = 7; }},
        {"a domain added to the command's copy",
         [](Data& d) {
             Data copy = d;  // as a transaction changes its copy, then keeps it
             copy.adult_domains.push_back("d.example");
             d = std::move(copy);
         }},
        {"a domain changed",
         [](Data& d) {
             auto changed = d.adult_domains.list();
             changed[0] = "z.example";
             d.adult_domains = changed;
         }},
        {"the list replaced by a refreshed one",
         [](Data& d) {
             d.adult_domains = DomainList{"fresh.example", "list.example"};
         }},
        {"an empty list", [](Data& d) { d.adult_domains.clear(); }},
        {"the list back", [](Data& d) { d.adult_domains = default_adult_domains(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A copy from before the change, with a list of its own.
        Data before = data;
        before.adult_domains = DomainList(data.adult_domains.list());
        step.change(data);
        ASSERT_OK(write_state(dir.path(), data));
        EXPECT_EQ(read_file(dir.path() / "state.json"), fresh_text(data));
        // A copy taken before the change still saves as itself.
        ASSERT_OK(write_state(dir.path(), before));
        EXPECT_EQ(read_file(dir.path() / "state.json"), fresh_text(before));
        // Saving `data` again after `before` was saved, then loading, checks that the kept text
        // survives alternating saves and reads back as equal data.
        ASSERT_OK(write_state(dir.path(), data));
        EXPECT_EQ(load_state(dir.path()), data);
    }
}

// The quotes in the title force escaping in the kept task text.
Task numbered_task(int i)
{
    Task t = make_task("task-" + std::to_string(i), std::string(DEFAULT_LIST_ID));
    t.title = "Task \"" + std::to_string(i) + "\"";
    t.sort_order = i;
    return t;
}

// The tab in the title forces escaping. `i % 3` gives several records the same task id and title.
FocusSessionRecord focus_record(int i)
{
    FocusSessionRecord r;
    r.id = "session-" + std::to_string(i);
    r.task_id = "task-" + std::to_string(i % 3);
    r.task_title = "Task\t" + std::to_string(i % 3);
    r.category = "writing";
    r.started_at = "2026-03-01T10:00:00.000Z";
    r.planned_end_at = r.updated_at = "2026-03-01T10:25:00.000Z";
    r.ended_at = r.updated_at;
    r.focus_minutes = 25;
    return r;
}

// Odd numbers get a quoted name and even numbers a null one, so both forms of the optional field
// are serialised. The second slot ends at "24:00".
Schedule numbered_schedule(int i)
{
    return Schedule{"schedule-" + std::to_string(i),
                    i % 2 ? std::optional<std::string>("Deep \"work\"") : std::nullopt,
                    "custom",
                    {0, 2, 4},
                    {{"slot-" + std::to_string(i), "09:00", "12:00", true},
                     {"slot-b" + std::to_string(i), "13:00", "24:00", false}},
                    std::nullopt,
                    false,
                    "2026-03-01T08:00:00.000Z"};
}

// With `day` from 0 to 5 the day of the month has two digits, so dates compare correctly as text
// in the pruning step.
DayRecord day_record(int day)
{
    const std::string date = "2026-02-" + std::to_string(10 + day);
    return DayRecord{date, {{"schedule-0:09:00:" + date, "09:00", "12:00", day % 2 == 0}}, 2, 3};
}

// Even days carry a time and are not skipped; odd days have no time and are marked skipped.
DayPlan day_plan(int day)
{
    return DayPlan{"2026-02-" + std::to_string(10 + day),
                   day % 2 ? std::nullopt : std::optional<std::string>("2026-02-10T07:00:00.000Z"),
                   day % 2 == 1};
}

// Tasks, the focus history, locks, schedules, day plans and day records are saved
// from the text kept since they last changed, or since they last only grew at
// their end. After every kind of change, made the way a transaction makes it (on a
// copy that is then kept) or the way the engine does (in place), the file must read
// exactly as a fresh serialisation; so must a copy from before the change, and an
// older copy put back.
TEST(Store, SavedFileIsTheFreshSerialisationWhateverHappenedToTheKeptLists)
{
    TempDir dir;
    Data start = default_data();
    for (int i = 0; i < 5; ++i) upsert_task(start, numbered_task(i));
    for (int i = 0; i < 4; ++i) start.focus_history.push_back(focus_record(i));
    const Instant then = *parse_instant("2026-02-27T09:00:00.000Z");
    for (int i = 0; i < 3; ++i)
        add_lock(start, then, i % 2 ? "focus" : "quick", then + std::chrono::hours(i),
                 then + std::chrono::hours(i + 1));
    for (int i = 0; i < 2; ++i) start.schedules.push_back(numbered_schedule(i));
    for (int i = 0; i < 3; ++i) start.days.push_back(day_record(i));
    for (int i = 0; i < 2; ++i) start.day_plans.push_back(day_plan(i));
    // `first` is the state the later steps restore. Assigning it shares its lists, so putting them
    // back tests saves from text kept by another record.
    const Data first = start;
    const Instant now = *parse_instant("2026-03-01T11:00:00.000Z");

    struct Step {
        const char* what;
        std::function<void(Data&)> change;
    };
    const std::vector<Step> steps = {
        {"first save", [](Data&) {}},
        {"saved again unchanged", [](Data&) {}},
        {"a task added", [](Data& d) { upsert_task(d, numbered_task(5)); }},
        {"a task renamed",
         [](Data& d) {
             Task t = d.tasks[2];
             t.title = "Renamed";
             upsert_task(d, t);
         }},
        {"a task's field changed in place", [](Data& d) { d.tasks.edit()[0].status = "done"; }},
        {"a task deleted",
         [](Data& d) { d.tasks.erase_if([](const Task& t) { return t.id == "task-1"; }); }},
        {"no task matched for deletion",
         [](Data& d) { d.tasks.erase_if([](const Task&) { return false; }); }},
        {"a focus record appended", [](Data& d) { d.focus_history.push_back(focus_record(9)); }},
        {"a focus session ended",
         [&](Data& d) {
             begin_focus(d, now, d.tasks[0], 25, false);
             end_focus(d, now + std::chrono::minutes(25), "done");
         }},
        {"old focus records pruned",
         [](Data& d) {
             d.focus_history.erase_if(
                 [](const FocusSessionRecord& r) { return r.id == "session-0"; });
         }},
        {"a focus record changed in place",
         [](Data& d) { d.focus_history.edit().back().drift_count = 4; }},
        {"the settings changed",
         [](Data& d) { d.settings.chime.enabled = !d.settings.chime.enabled; }},
        {"a lock added",
         [&](Data& d) { add_lock(d, now, "quick", now, now + std::chrono::minutes(25)); }},
        {"two locks added",
         [&](Data& d) {
             add_lock(d, now, "focus", now, now + std::chrono::minutes(5));
             add_lock(d, now, "quick", now, now + std::chrono::minutes(50));
         }},
        {"a quick block started", [&](Data& d) { ASSERT_OK(start_quick_block_at(d, now, 30)); }},
        {"a running block lengthened", [&](Data& d) { ASSERT_OK(extend_quick_block(d, now, 15)); }},
        {"a lock added, then an older one broken before the save",
         [&](Data& d) {
             add_lock(d, now, "quick", now, now + std::chrono::minutes(5));
             d.locks.edit()[0].broken_at = "2026-03-01T11:01:00.000Z";
         }},
        {"a lock removed",
         [](Data& d) {
             const std::string id = d.locks[1].id;
             d.locks.erase_if([&](const Lock& l) { return l.id == id; });
         }},
        {"a schedule added", [](Data& d) { d.schedules.push_back(numbered_schedule(2)); }},
        {"a schedule's slot turned off",
         [](Data& d) { d.schedules.edit()[0].slots[0].on = false; }},
        {"a schedule removed",
         [](Data& d) {
             d.schedules.erase_if([](const Schedule& s) { return s.id == "schedule-1"; });
         }},
        {"a day record appended", [](Data& d) { d.days.push_back(day_record(3)); }},
        {"a day record replaced",
         [](Data& d) {
             // Removes the record the earlier append added and appends an equal one, so the list
             // changes while its length and content end up as before.
             d.days.erase_if([](const DayRecord& r) { return r.date == "2026-02-13"; });
             d.days.push_back(day_record(3));
         }},
        {"old day records pruned",
         [](Data& d) {
             d.days.erase_if([](const DayRecord& r) { return r.date < "2026-02-12"; });
         }},
        {"a day planned", [](Data& d) { d.day_plans.push_back(day_plan(2)); }},
        {"a day's plan skipped after all",
         [](Data& d) { d.day_plans.edit().back() = day_plan(3); }},
        {"all lists replaced by their first state",
         [&](Data& d) {
             d.tasks = first.tasks;
             d.focus_history = first.focus_history;
             d.locks = first.locks;
             d.schedules = first.schedules;
             d.days = first.days;
             d.day_plans = first.day_plans;
         }},
        {"a lock and a day record appended to lists put back",
         [&](Data& d) {
             add_lock(d, now, "quick", now, now + std::chrono::minutes(25));
             d.days.push_back(day_record(5));
         }},
        {"everything back to the first state", [&](Data& d) { d = first; }},
        {"the lists emptied",
         [](Data& d) {
             d.tasks.clear();
             d.focus_history.clear();
             d.locks.clear();
             d.schedules.clear();
             d.days.clear();
             d.day_plans.clear();
         }},
        {"a task into the empty list", [](Data& d) { upsert_task(d, numbered_task(7)); }},
        {"a lock into the empty list",
         [&](Data& d) { add_lock(d, now, "quick", now, now + std::chrono::minutes(25)); }},
        {"a day record into the empty list", [](Data& d) { d.days.push_back(day_record(1)); }},
    };
    // Every save in the loop must succeed and must read exactly as `fresh_text` of the same data.
    auto saved_reads_fresh = [&](const Data& d) {
        ASSERT_OK(write_state(dir.path(), d));
        EXPECT_EQ(read_file(dir.path() / "state.json"), fresh_text(d));
    };
    for (bool on_a_copy : {true, false}) {
        Data data = first;
        for (const auto& step : steps) {
            SCOPED_TRACE(::testing::Message()
                         << step.what << (on_a_copy ? ", on a copy" : ", in place"));
            // A copy from before the change, with lists of its own: the changed
            // record alone holds its lists, as the engine's record does.
            Data before = data;
            // Rebuilding each list from a copy of its elements gives `before` no shared kept text,
            // so only the changed record holds the original lists.
            before.tasks = SharedList<Task>(data.tasks.list());
            before.focus_history = SharedList<FocusSessionRecord>(data.focus_history.list());
            before.locks = SharedList<Lock>(data.locks.list());
            before.schedules = SharedList<Schedule>(data.schedules.list());
            before.days = SharedList<DayRecord>(data.days.list());
            before.day_plans = SharedList<DayPlan>(data.day_plans.list());
            if (on_a_copy) {
                Data copy = data;
                step.change(copy);
                saved_reads_fresh(copy);
                data = std::move(copy);
            } else {
                step.change(data);
                saved_reads_fresh(data);
            }
            // Saving the older copy after the changed one, then the changed one again, checks that
            // neither save reuses text kept for the other.
            saved_reads_fresh(before);
            saved_reads_fresh(data);
        }
        // After all the steps, a load must give back data equal to what was saved.
        ASSERT_OK(write_state(dir.path(), data));
        EXPECT_EQ(load_state(dir.path()), data);
    }
}

// The text made ahead, outside the lock, is the one the save then uses.
TEST(Store, AnAdultListWrittenAheadIsCopiedByTheSave)
{
    TempDir dir;
    Data data = default_data();
    data.adult_domains = std::vector<std::string>{"a.example", "b.example"};
    // The text is made ahead, outside the data lock, and stored with the list.
    write_adult_domains_ahead(data.adult_domains);

    std::string scratch;
    // A pretty writer one level into an object, right after a key, gives the form that `text()` is
    // asked for, the same as the save uses for this key.
    json::TextWriter one_level_in(scratch, true);
    one_level_in.begin_object();
    one_level_in.key("adult_domains");
    int made = 0;
    auto made_again = [&](const PackedStrings&) {
        ++made;
        return std::string("not the kept text");
    };
    // With text already kept for this form, `text()` returns it without calling the maker, so
    // `made` stays 0 and the returned text differs from the maker's.
    EXPECT_NE(*data.adult_domains.text(one_level_in.form(), made_again), "not the kept text");
    EXPECT_EQ(made, 0);

    ASSERT_OK(write_state(dir.path(), data));
    EXPECT_EQ(read_file(dir.path() / "state.json"), fresh_text(data));
}

TEST(Store, ALinkPlantedAtTheTemporaryNameIsReplacedNotWrittenThrough)
{
    TempDir tmp;
    write_file(tmp.path() / "victim", "precious");
    std::filesystem::create_symlink(tmp.path() / "victim", tmp.path() / "state.tmp");
    Data d = default_data();
    d.streak = 3;
    save_state(tmp.path(), d);
    EXPECT_EQ(read_file(tmp.path() / "victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(tmp.path() / "state.json"));
    EXPECT_EQ(load_state(tmp.path()).streak, 3u);
}

// Two lists are folded into one: the default list keeps its name "Today", and "work" is queued as
// deleted with its old data. Task "a" moves into the default list, takes the kept list change's
// time and is queued. Task "b" was already there and is not queued, which makes three changes.
TEST(Store, RepairFoldsListsIntoTheDefaultListAndQueuesTheMoves)
{
    Data d = default_data();
    d.lists = {make_list("work", "Work", 0), make_list(std::string(DEFAULT_LIST_ID), "Today", 9)};
    d.tasks = {make_task("a", "work"), make_task("b", std::string(DEFAULT_LIST_ID))};
    repair_data(d);

    ASSERT_EQ(d.lists.size(), 1u);
    EXPECT_EQ(d.lists[0].id, DEFAULT_LIST_ID);
    EXPECT_EQ(d.lists[0].name, "Today");
    const Change* removed = find_change(d, "list", "work");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->deleted);
    EXPECT_EQ(removed->data.find("name")->as_string(), "Work");
    const Change* kept = find_change(d, "list", DEFAULT_LIST_ID);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->deleted);
    EXPECT_EQ(d.tasks[0].list_id, DEFAULT_LIST_ID);
    EXPECT_EQ(d.tasks[0].updated_at, kept->updated_at);
    ASSERT_TRUE(find_change(d, "task", "a"));
    EXPECT_FALSE(find_change(d, "task", "b"));
    EXPECT_EQ(d.pending.size(), 3u);
}

TEST(Store, RepairTable)
{
    // One list of another name: renamed and queued; its tasks are not queued.
    Data renamed = default_data();
    // A single list with another name is renamed "Today" and queued. Its task does not move, so
    // only the list change is queued.
    renamed.lists = {make_list("l1", "Inbox", 3)};
    renamed.tasks = {make_task("a", "l1")};
    repair_data(renamed);
    EXPECT_EQ(renamed.lists[0].name, "Today");
    EXPECT_EQ(renamed.pending.size(), 1u);
    EXPECT_TRUE(find_change(renamed, "list", "l1"));

    // One list named Today with an orphan task: nothing moves, nothing is queued.
    Data orphan = default_data();
    // The default list is already right, so a task pointing at a list that does not exist is left
    // as it is and nothing is queued.
    orphan.tasks = {make_task("a", "gone")};
    repair_data(orphan);
    EXPECT_EQ(orphan.tasks[0].list_id, "gone");
    EXPECT_TRUE(orphan.pending.empty());

    // No list at all: the default list is added and nothing is queued.
    Data none = default_data();
    // With no list at all, the default list is added without queuing a change.
    none.lists.clear();
    repair_data(none);
    ASSERT_EQ(none.lists.size(), 1u);
    EXPECT_EQ(none.lists[0].id, DEFAULT_LIST_ID);
    EXPECT_TRUE(none.pending.empty());

    // Lock kinds and dropped change kinds; the version is set.
    Data locks = default_data();
    locks.version = 1;
    // "plan" and the capitalised "Quick" both become "quick", while "focus" and "quick" stay. Of
    // the queued change kinds, "lock_plan" and "lock_block" are dropped and "lock" and "task"
    // stay. An old version number is raised to `DATA_VERSION`.
    for (const char* kind : {"plan", "focus", "quick", "Quick"}) {
        Lock l;
        l.id = kind;
        l.kind = kind;
        locks.locks.push_back(l);
    }
    for (const char* kind : {"lock_plan", "lock", "lock_block", "task"})
        queue_change(locks, kind, "x", json::Value(), "2026-01-01T00:00:00.000Z", false);
    repair_data(locks);
    std::vector<std::string> kinds;
    for (const auto& l : locks.locks) kinds.push_back(l.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"quick", "focus", "quick", "quick"}));
    ASSERT_EQ(locks.pending.size(), 2u);
    EXPECT_EQ(locks.pending[0].kind, "lock");
    EXPECT_EQ(locks.pending[1].kind, "task");
    EXPECT_EQ(locks.version, DATA_VERSION);
}

// Queuing the same kind and id again removes the earlier entry and appends the new one at the end,
// so the order becomes lock, b, a. "lock" and "task" changes with the same id "a" are kept apart.
TEST(ChangeQueue, KeepsOneChangePerKindAndId)
{
    Data d = default_data();
    queue_change(d, "task", "a", json::Value("first"), "t1", false);
    queue_change(d, "lock", "a", json::Value("lock"), "t1", false);
    queue_change(d, "task", "b", json::Value("b"), "t1", false);
    queue_change(d, "task", "a", json::Value("gone"), "t2", true);
    ASSERT_EQ(d.pending.size(), 3u);
    EXPECT_EQ(d.pending[0].kind, "lock");
    EXPECT_EQ(d.pending[1].id, "b");
    EXPECT_EQ(d.pending[2].data, json::Value("gone"));
    EXPECT_TRUE(d.pending[2].deleted);
    EXPECT_EQ(d.pending[2].updated_at, "t2");
}

}  // namespace
}  // namespace tamsel::state
