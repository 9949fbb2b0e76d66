#include "engine/hosts_worker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "captured_log.hpp"
#include "platform/sim/manual_clock.hpp"
#include "platform/sim/sim_hosts_access.hpp"
#include "support/hosts_text.hpp"
#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

using std::chrono::seconds;
using testing::captured_log;

const std::string USER_LINES = "127.0.0.1 localhost\n10.0.0.7 printer\n";

HostsPlan plan_of(std::vector<std::string> permanent, std::vector<HostsSection> sections = {})
{
    return HostsPlan{std::move(permanent), std::move(sections)};
}

class HostsWorkerTest : public ::testing::Test {
protected:
    HostsWorkerTest()
        : hosts_path_(dir_.path() / "hosts"),
          access_(hosts_path_),
          channel_(make_hosts_plan_channel())
    {
        testing::start_log_capture();
        testing::write_file(hosts_path_, USER_LINES);
    }

    // The worker is made on first use so a test can set dry_run before.
    HostsWorker& worker()
    {
        if (!worker_) {
            HostsWorkerContext context{dry_run_,
                                       &hosts_dirty_,
                                       &hosts_ok_,
                                       [this] { return onboarding_done_.load(); },
                                       {}};
            worker_.emplace(std::move(context), access_, clock_, std::move(channel_.receiver));
        }
        return *worker_;
    }

    // One engine tick: a plan is sent, a pass runs, a second goes by.
    void tick(const HostsPlan& plan)
    {
        channel_.sender.send(plan);
        ASSERT_TRUE(worker().pass());
        clock_.advance(seconds(1));
    }

    std::string hosts_text() { return testing::read_file(hosts_path_); }

    testing::TempDir dir_;
    std::filesystem::path hosts_path_;
    platform::sim::SimHostsAccess access_;
    platform::sim::ManualClock clock_;
    HostsPlanChannel channel_;
    bool dry_run_ = false;
    std::atomic<bool> hosts_dirty_{true};
    std::atomic<bool> hosts_ok_{false};
    std::atomic<bool> onboarding_done_{true};
    std::optional<HostsWorker> worker_;
};

TEST_F(HostsWorkerTest, WritesThePlanKeepingTheUsersLines)
{
    const HostsPlan plan = plan_of(
        {"forever.com"}, {HostsSection{"block", {"news.site"}, "2026-01-05T17:00:00.000Z"}});
    tick(plan);
    EXPECT_EQ(hosts_text(), USER_LINES + render_managed_sections(plan.permanent, plan.sections));
    EXPECT_TRUE(hosts_ok_.load());
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);
    EXPECT_EQ(access_.count("flush_dns_cache"), 1u);
    EXPECT_TRUE(captured_log().empty());

    // A new plan with no domains at all removes every managed section.
    tick(plan_of({}));
    EXPECT_EQ(hosts_text(), USER_LINES);
}

TEST_F(HostsWorkerTest, DryRunReportsNewPlansOnStandardErrorOnly)
{
    dry_run_ = true;
    const HostsPlan plan =
        plan_of({"a.com", "b.com"}, {HostsSection{"block", {"d1.com", "d2.com"}, "U1"}});
    ::testing::internal::CaptureStderr();
    tick(plan);
    tick(plan);
    tick(plan_of({}, {HostsSection{"block", {}, "U1"}, HostsSection{"x", {"e.com"}, "U2"}}));
    tick(plan_of({}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[dry-run] hosts would hold 2 permanent domains and 1 lock section(s): "
              "block until U1: d1.com, d2.com\n"
              "[dry-run] hosts would hold 0 permanent domains and 2 lock section(s): "
              "block until U1:  | x until U2: e.com\n"
              "[dry-run] hosts would hold 0 permanent domains and 0 lock section(s)\n");
    EXPECT_TRUE(access_.calls().empty());
    EXPECT_FALSE(hosts_dirty_.load());
    EXPECT_FALSE(hosts_ok_.load());
    EXPECT_EQ(hosts_text(), USER_LINES);
}

TEST_F(HostsWorkerTest, WritesNothingBeforeOnboardingWithoutTheRule)
{
    onboarding_done_ = false;
    for (int i = 0; i < 40; ++i) tick(plan_of({"site" + std::to_string(i) + ".com"}));
    EXPECT_TRUE(access_.calls().empty());
    EXPECT_TRUE(hosts_dirty_.load());

    access_.set_rule_installed(true);
    tick(plan_of({"late.com"}));
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);
    EXPECT_EQ(split_managed_sections(hosts_text()).managed,
              render_managed_sections({"late.com"}, {}));
}

TEST_F(HostsWorkerTest, RechecksTheFileEveryThirtySecondsWhenNothingChanges)
{
    const HostsPlan plan = plan_of({"a.com"});
    tick(plan);  // the first plan is always written
    const size_t reads_after_write = access_.count("read_hosts_file");
    for (int i = 0; i < 120; ++i) tick(plan);
    EXPECT_EQ(access_.count("read_hosts_file") - reads_after_write, 4u);
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);
    EXPECT_TRUE(captured_log().empty());
}

TEST_F(HostsWorkerTest, DirtyFlagComparesAtOnceAndLeavesARightFileAlone)
{
    const HostsPlan plan = plan_of({"a.com"});
    tick(plan);
    const size_t reads = access_.count("read_hosts_file");
    hosts_dirty_ = true;
    tick(plan);
    EXPECT_EQ(access_.count("read_hosts_file"), reads + 1);
    EXPECT_FALSE(hosts_dirty_.load());
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);
    EXPECT_TRUE(captured_log().empty());
}

// The engine sends a plan only when it changes: the worker keeps it, and sleeps
// until the next thing is due instead of waking every second.
TEST_F(HostsWorkerTest, APlanSentOnceIsRecheckedRestoredAndRetriedWithoutBeingSentAgain)
{
    const HostsPlan plan = plan_of({"a.com", "b.com"});
    access_.set_rule_installed(true);
    channel_.sender.send(plan);
    ASSERT_TRUE(worker().pass());
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);

    // Nothing sent and nothing changed: each pass is a re-check 30 s after the last.
    const size_t reads = access_.count("read_hosts_file");
    auto before = clock_.monotonic_now();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(worker().pass());
    EXPECT_EQ(clock_.monotonic_now() - before, 4 * HOSTS_RECHECK_INTERVAL);
    EXPECT_EQ(access_.count("read_hosts_file"), reads + 4);
    EXPECT_EQ(access_.count("write_hosts_file"), 1u);

    // An edit: the watcher's flag and wake bring the comparison at once.
    const std::string good = hosts_text();
    std::string tampered = good;
    tampered.replace(tampered.find("0.0.0.0 b.com\n"), 14, "");
    testing::write_file(hosts_path_, tampered);
    hosts_dirty_ = true;
    channel_.wake();
    before = clock_.monotonic_now();
    ASSERT_TRUE(worker().pass());
    EXPECT_EQ(clock_.monotonic_now(), before);
    EXPECT_EQ(hosts_text(), good);

    // A failed write is tried again when its back-off ends, with no plan sent.
    access_.set_write_failure("sudo cp failed: permission denied");
    testing::write_file(hosts_path_, tampered);
    hosts_dirty_ = true;
    channel_.wake();
    ASSERT_TRUE(worker().pass());
    EXPECT_FALSE(hosts_ok_.load());
    access_.set_write_failure(std::nullopt);
    before = clock_.monotonic_now();
    ASSERT_TRUE(worker().pass());
    EXPECT_EQ(clock_.monotonic_now() - before, HOSTS_BACKOFF_WITH_RULE);
    EXPECT_TRUE(hosts_ok_.load());
    EXPECT_EQ(hosts_text(), good);
}

TEST_F(HostsWorkerTest, APlanHeldBackBeforeOnboardingIsWrittenWhenTheWorkerIsWoken)
{
    onboarding_done_ = false;
    channel_.sender.send(plan_of({"a.com"}));
    ASSERT_TRUE(worker().pass());
    EXPECT_TRUE(access_.calls().empty());

    // Onboarding completes: the change wakes the worker, which needs no new plan.
    onboarding_done_ = true;
    channel_.wake();
    const auto before = clock_.monotonic_now();
    ASSERT_TRUE(worker().pass());
    EXPECT_EQ(clock_.monotonic_now(), before);
    EXPECT_EQ(split_managed_sections(hosts_text()).managed, render_managed_sections({"a.com"}, {}));
}

TEST_F(HostsWorkerTest, RestoresATamperedManagedSection)
{
    const HostsPlan plan = plan_of({"a.com", "b.com"});
    tick(plan);
    const std::string good = hosts_text();

    std::string tampered = good;
    tampered.replace(tampered.find("0.0.0.0 b.com\n"), 14, "10.1.1.1 b.com\n");
    testing::write_file(hosts_path_, tampered + "# added after\n");
    hosts_dirty_ = true;
    tick(plan);
    EXPECT_EQ(captured_log(),
              std::vector<std::string>{"[WARN] hosts file changed outside Tamsel; restoring"});
    EXPECT_EQ(hosts_text(),
              USER_LINES + "# added after\n" + render_managed_sections(plan.permanent, {}));
}

// The re-check compares the file with the sections last written, kept as the
// permanent section and the timed ones: an edit that keeps the file's length,
// in either, is found and put right; so are the sections in another order.
TEST_F(HostsWorkerTest, RestoresAnEditThatKeepsTheLength)
{
    const HostsPlan plan{
        state::PermanentDomains(SharedList<std::string>{"f.com"}, DomainList{"a.com", "b.com"}, {}),
        {HostsSection{"block", {"news.site"}, "2026-01-05T17:00:00.000Z"}}};
    tick(plan);
    const std::string good = hosts_text();
    ASSERT_EQ(good, USER_LINES + render_managed_sections(plan.permanent, plan.sections));

    struct Case {
        const char* name;
        std::string from;
        std::string to;
    } cases[] = {
        {"permanent line", "0.0.0.0 b.com\n", "0.0.0.0 x.com\n"},
        {"timed line", "0.0.0.0 news.site\n", "0.0.0.0 news.sit3\n"},
        {"end marker", "Permanent Block ===", "Permanent Block =-="},
        {"sections in the other order", render_managed_sections(plan.permanent, {}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::start_log_capture();
        std::string tampered = good;
        tampered.replace(tampered.find(c.from), c.from.size(), c.to);
        if (c.to.empty()) tampered += c.from;
        ASSERT_EQ(tampered.size(), good.size());
        testing::write_file(hosts_path_, tampered);
        // Found at the next 30-second re-check, without the watcher's flag.
        for (int second = 0; second <= 30 && hosts_text() == tampered; ++second) tick(plan);
        EXPECT_EQ(captured_log(),
                  std::vector<std::string>{"[WARN] hosts file changed outside Tamsel; restoring"});
        EXPECT_EQ(hosts_text(), good);
    }
}

TEST_F(HostsWorkerTest, MissingFileIsRewrittenWithTheManagedSectionsOnly)
{
    const HostsPlan plan = plan_of({"a.com"});
    tick(plan);
    std::filesystem::remove(hosts_path_);
    for (int i = 0; i < 30; ++i) tick(plan);
    EXPECT_EQ(hosts_text(), render_managed_sections(plan.permanent, {}));
}

// A file that is there but cannot be read is not an empty file: nothing is
// written, so none of the user's lines is lost, and the failure is logged once
// and backed off instead of looping on the watcher's notices.
TEST_F(HostsWorkerTest, FileThatCannotBeReadIsLeftAloneAndBackedOff)
{
    const HostsPlan plan = plan_of({"a.com"});
    tick(plan);
    const std::string written = hosts_text();
    testing::start_log_capture();
    access_.set_read_failure("/etc/hosts: Permission denied");
    const size_t writes = access_.count("write_hosts_file");

    // The watcher flags the file every second; a new plan comes now and then.
    for (int second = 0; second < 60; ++second) {
        hosts_dirty_.store(true);
        tick(second % 20 == 10 ? plan_of({"b.com"}) : plan);
    }
    EXPECT_EQ(access_.count("write_hosts_file"), writes);
    EXPECT_EQ(hosts_text(), written);
    EXPECT_FALSE(hosts_ok_.load());
    // The first notice after the failure brings one attempt forward; after that
    // the notices wait for the back-off.
    EXPECT_EQ(
        captured_log(),
        std::vector<std::string>(2, "[ERROR] writing hosts failed: /etc/hosts: Permission denied"));

    // Once it reads again, the next attempt after the back-off (300 s without
    // the rule) puts it right.
    access_.set_read_failure(std::nullopt);
    clock_.advance(seconds(HOSTS_BACKOFF_WITHOUT_RULE));
    hosts_dirty_.store(true);
    tick(plan_of({"b.com"}));
    EXPECT_EQ(hosts_text(), USER_LINES + render_managed_sections(plan_of({"b.com"}).permanent, {}));
    EXPECT_TRUE(hosts_ok_.load());
}

TEST_F(HostsWorkerTest, WritesReplaceTheFileWholeThroughARename)
{
    struct stat before {};
    ASSERT_EQ(stat(hosts_path_.c_str(), &before), 0);
    tick(plan_of({"a.com"}));
    struct stat after {};
    ASSERT_EQ(stat(hosts_path_.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    // Nothing is left beside it.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(HostsWorkerTest, BacksOffAfterAFailedWriteEvenWhileNewPlansArrive)
{
    struct Case {
        bool rule_installed;
        int backoff_seconds;
    } cases[] = {{true, 60}, {false, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backoff_seconds);
        platform::sim::SimHostsAccess access(dir_.path() /
                                             ("hosts" + std::to_string(c.backoff_seconds)));
        access.set_rule_installed(c.rule_installed);
        access.set_write_failure("sudo cp failed: permission denied");
        auto channel = make_hosts_plan_channel();
        std::atomic<bool> dirty{true}, ok{true};
        HostsWorker worker({false, &dirty, &ok, [] { return true; }, {}}, access, clock_,
                           std::move(channel.receiver));
        testing::start_log_capture();

        std::vector<int> attempts;
        for (int second = 0; second <= c.backoff_seconds; ++second) {
            const size_t before = access.count("write_hosts_file");
            channel.sender.send(plan_of({"s" + std::to_string(second) + ".com"}));
            ASSERT_TRUE(worker.pass());
            if (access.count("write_hosts_file") > before) attempts.push_back(second);
            if (second == 0) {
                EXPECT_FALSE(ok.load());
            }
            if (second == c.backoff_seconds - 1) access.set_write_failure(std::nullopt);
            clock_.advance(seconds(1));
        }
        EXPECT_EQ(attempts, (std::vector<int>{0, c.backoff_seconds}));
        EXPECT_TRUE(ok.load());
        EXPECT_EQ(captured_log(),
                  std::vector<std::string>{
                      "[ERROR] writing hosts failed: sudo cp failed: permission denied"});
    }
}

// Another program appending to the hosts file while the worker rewrites it: the
// append lands between the worker's read and its replacement.
class AppendingAccess final : public platform::HostsAccess {
public:
    AppendingAccess(platform::sim::SimHostsAccess& inner, std::filesystem::path file, int appends)
        : inner_(inner), file_(std::move(file)), appends_(appends)
    {
    }

    Result<FileStamp> read_hosts_file_in_pieces(
        const std::function<bool(std::string_view)>& take) override
    {
        return inner_.read_hosts_file_in_pieces(take);
    }
    bool sudoers_rule_installed() override { return inner_.sudoers_rule_installed(); }
    Result<void> install_sudoers_rule() override { return inner_.install_sudoers_rule(); }
    Result<void> write_hosts_file(TextPieces text, const FileStamp& read) override
    {
        if (appended_.size() < static_cast<size_t>(appends_)) {
            appended_.push_back("10.0.0." + std::to_string(appended_.size() + 20) + " added\n");
            std::ofstream(file_, std::ios::app) << appended_.back();
        }
        return inner_.write_hosts_file(text, read);
    }
    void flush_dns_cache(bool rule_installed) override { inner_.flush_dns_cache(rule_installed); }

    const std::vector<std::string>& appended() const { return appended_; }

private:
    platform::sim::SimHostsAccess& inner_;
    const std::filesystem::path file_;
    const int appends_;
    std::vector<std::string> appended_;
};

TEST_F(HostsWorkerTest, LinesAppendedDuringARewriteAreKept)
{
    // One append is read again at once; appends at every round leave the file
    // to the next pass, which keeps them too.
    for (int appends : {1, HOSTS_WRITE_ROUNDS + 1}) {
        SCOPED_TRACE(appends);
        const auto path = dir_.path() / ("hosts" + std::to_string(appends));
        testing::write_file(path, USER_LINES);
        platform::sim::SimHostsAccess inner(path);
        AppendingAccess access(inner, path, appends);
        auto channel = make_hosts_plan_channel();
        std::atomic<bool> dirty{false}, ok{false};
        HostsWorker worker({false, &dirty, &ok, [] { return true; }, {}}, access, clock_,
                           std::move(channel.receiver));
        testing::start_log_capture();
        const HostsPlan plan = plan_of({"a.com"});
        for (int second = 0; second < 2; ++second) {
            channel.sender.send(plan);
            ASSERT_TRUE(worker.pass());
            clock_.advance(seconds(1));
        }
        std::string user_lines = USER_LINES;
        for (const auto& line : access.appended()) user_lines += line;
        EXPECT_EQ(testing::read_file(path),
                  user_lines + render_managed_sections(plan.permanent, plan.sections));
        EXPECT_TRUE(ok.load());
        EXPECT_TRUE(captured_log().empty());
    }
}

TEST_F(HostsWorkerTest, ALinkedHostsFileStaysALinkAndKeepsModeAndOwner)
{
    const auto real = dir_.path() / "real_hosts";
    testing::write_file(real, USER_LINES);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool can_give_away = ::geteuid() == 0;
    const uid_t owner = can_give_away ? 65534 : ::geteuid();
    const gid_t group = can_give_away ? 65534 : ::getegid();
    ASSERT_EQ(::chown(real.c_str(), owner, group), 0);
    const auto link = dir_.path() / "linked_hosts";
    std::filesystem::create_symlink("real_hosts", link);

    platform::sim::SimHostsAccess access(link);
    auto channel = make_hosts_plan_channel();
    std::atomic<bool> dirty{false}, ok{false};
    HostsWorker worker({false, &dirty, &ok, [] { return true; }, {}}, access, clock_,
                       std::move(channel.receiver));
    const HostsPlan plan = plan_of({"a.com"});
    channel.sender.send(plan);
    ASSERT_TRUE(worker.pass());

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::read_file(real), USER_LINES + render_managed_sections(plan.permanent, {}));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

// A FIFO or a device at the hosts path would hold the worker's thread in open or
// read for ever; it is refused, logged and backed off like any failed write.
TEST_F(HostsWorkerTest, AHostsPathThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"fifo", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"device", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.path() / c.name;
        c.make(path);
        platform::sim::SimHostsAccess access(path);
        access.set_rule_installed(true);
        auto channel = make_hosts_plan_channel();
        std::atomic<bool> dirty{false}, ok{true};
        HostsWorker worker({false, &dirty, &ok, [] { return true; }, {}}, access, clock_,
                           std::move(channel.receiver));
        testing::start_log_capture();
        for (int second = 0; second < 30; ++second) {
            channel.sender.send(plan_of({"a.com"}));
            ASSERT_TRUE(worker.pass());
            clock_.advance(seconds(1));
        }
        EXPECT_FALSE(ok.load());
        EXPECT_EQ(access.count("write_hosts_file"), 0u);
        EXPECT_EQ(captured_log(), std::vector<std::string>{"[ERROR] writing hosts failed: " +
                                                           path.string() + ": not a regular file"});
        EXPECT_FALSE(std::filesystem::is_regular_file(path));
    }
}

TEST_F(HostsWorkerTest, AFailedWriteDuringABlockIsToldOnceAndRetriedWhenTheFileChanges)
{
    std::vector<std::string> notices;
    access_.set_rule_installed(true);
    HostsWorkerContext context{false, &hosts_dirty_, &hosts_ok_, [] { return true; },
                               [&](const std::string& title, const std::string& body) {
                                   notices.push_back(title + " | " + body);
                               }};
    auto channel = make_hosts_plan_channel();
    HostsWorker worker(std::move(context), access_, clock_, std::move(channel.receiver));
    auto tick_with = [&](const HostsPlan& plan) {
        channel.sender.send(plan);
        ASSERT_TRUE(worker.pass());
        clock_.advance(seconds(1));
    };
    const HostsPlan blocking =
        plan_of({"a.com"}, {HostsSection{"block", {"news.site"}, "2026-01-05T17:00:00.000Z"}});
    const std::string told =
        "Your sites aren't blocked | Tamsel can't change the hosts file, so this block is not in "
        "force. It tries again soon.";

    // Without a timed section nothing the user asked for is open: no notice.
    access_.set_write_failure("sudo cp failed: read-only file system");
    tick_with(plan_of({"a.com"}));
    EXPECT_TRUE(notices.empty());

    // Failures go on past two back-offs: one notice for the whole run.
    clock_.advance(HOSTS_BACKOFF_WITH_RULE);
    for (int second = 0; second < 2 * 60 + 5; ++second) tick_with(blocking);
    EXPECT_EQ(access_.count("write_hosts_file"), 4u);
    EXPECT_EQ(notices, std::vector<std::string>{told});

    // The cause goes away and the file changes: written at once, not after the back-off.
    access_.set_write_failure(std::nullopt);
    hosts_dirty_ = true;
    tick_with(blocking);
    EXPECT_EQ(access_.count("write_hosts_file"), 5u);
    EXPECT_TRUE(hosts_ok_.load());

    // A good write ends the run: the next failure is told again. An attempt
    // brought forward that fails too waits out the back-off, changes or not.
    access_.set_write_failure("sudo cp failed: read-only file system");
    tick_with(plan_of({"b.com"}, blocking.sections));
    EXPECT_EQ(notices, (std::vector<std::string>{told, told}));
    const size_t writes = access_.count("write_hosts_file");
    for (int second = 0; second < 30; ++second) {
        hosts_dirty_ = true;
        tick_with(plan_of({"b.com"}, blocking.sections));
    }
    EXPECT_EQ(access_.count("write_hosts_file"), writes + 1);
}

// How long a failed write waits before the next try, by what the failure was:
// a prompt the user refused waits long, so the user is not asked every few
// seconds; a prompt nobody could show asked nobody, so it is tried again soon,
// and at once when the user asks again by starting another block. The notice
// says in the program's own words that the block is not in force, and never
// carries the text of the programs it ran.
TEST_F(HostsWorkerTest, APromptNobodyCouldShowIsNoRefusal)
{
    struct Case {
        const char* name;
        Error error;
        int retry_after;  // seconds after the failure, the same plan every second
        bool new_plan_retries;
        std::string told_part;
    } cases[] = {
        {"no agent",
         Error{std::string(platform::PROMPT_UNAVAILABLE),
               "No administrator prompt can be shown: no polkit authentication agent is running "
               "in this session. Start your desktop's authentication agent and try again"},
         60, true, "no polkit authentication agent is running in this session"},
        {"refused",
         Error{std::string(platform::PROMPT_CANCELLED),
               "Failed to install sudoers rule: Error executing command as another user: Not "
               "authorized\n\nThis incident has been reported."},
         300, false, "prompt was refused"},
        {"helper failed", Error{"io", "sudo cp failed: cp: error writing '/etc/hosts'\n"}, 300,
         false, "It tries again soon."},
    };
    const HostsPlan blocking =
        plan_of({}, {HostsSection{"block", {"news.site"}, "2026-01-05T17:00:00.000Z"}});
    const HostsPlan next_block =
        plan_of({}, {HostsSection{"block", {"news.site"}, "2026-01-05T18:00:00.000Z"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sim::SimHostsAccess access(hosts_path_);
        access.set_write_error(c.error);
        std::vector<std::string> notices;
        std::atomic<bool> dirty{false}, ok{true};
        auto channel = make_hosts_plan_channel();
        HostsWorker worker({false, &dirty, &ok, [] { return true; },
                            [&](const std::string&, const std::string& body) {
                                notices.push_back(body);
                            }},
                           access, clock_, std::move(channel.receiver));
        int second = 0;
        auto tick_with = [&](const HostsPlan& plan) {
            channel.sender.send(plan);
            ASSERT_TRUE(worker.pass());
            clock_.advance(seconds(1));
            ++second;
        };
        tick_with(blocking);
        ASSERT_EQ(access.count("write_hosts_file"), 1u);
        EXPECT_FALSE(ok.load());
        while (access.count("write_hosts_file") == 1 && second < 400) tick_with(blocking);
        EXPECT_EQ(second - 1, c.retry_after);

        tick_with(next_block);
        EXPECT_EQ(access.count("write_hosts_file"), c.new_plan_retries ? 3u : 2u);

        ASSERT_EQ(notices.size(), 1u);
        const std::string& body = notices[0];
        EXPECT_NE(body.find("this block is not in force"), std::string::npos) << body;
        EXPECT_NE(body.find(c.told_part), std::string::npos) << body;
        EXPECT_EQ(body.find('\n'), std::string::npos) << body;
        for (const char* raw : {"Error executing", "incident", "sudo", "cp:"})
            EXPECT_EQ(body.find(raw), std::string::npos) << body;
    }
}

// The rule put in place after a failed write (the user chose Allow) is used at
// once, without waiting out the back-off of a write without it.
TEST_F(HostsWorkerTest, TheRuleArrivingEndsTheBackOff)
{
    access_.set_write_error(Error{std::string(platform::PROMPT_CANCELLED), "dismissed"});
    const HostsPlan plan = plan_of({"a.com"});
    tick(plan);
    tick(plan);
    ASSERT_EQ(access_.count("write_hosts_file"), 1u);
    access_.set_write_error(std::nullopt);
    access_.set_rule_installed(true);
    tick(plan);
    EXPECT_EQ(access_.count("write_hosts_file"), 2u);
    EXPECT_TRUE(hosts_ok_.load());
}

// Two users run the program on one machine, each with its own block, on the one
// hosts file: each keeps its own sections and leaves the other's as they are,
// so neither block is ever out of the file once written, and after the first
// writes neither program finds anything to restore, however often the other's
// write wakes it. A section of an older version (untagged) goes with the first write.
TEST_F(HostsWorkerTest, TwoUsersKeepTheirBlocksInOneHostsFile)
{
    struct User {
        User(uint32_t owner, HostsPlan wanted, const std::filesystem::path& hosts)
            : uid(owner), plan(std::move(wanted)), access(hosts)
        {
        }
        uint32_t uid;
        HostsPlan plan;
        platform::sim::SimHostsAccess access;
        HostsPlanChannel channel = make_hosts_plan_channel();
        std::atomic<bool> dirty{true};
        std::atomic<bool> ok{false};
        std::optional<HostsWorker> worker;
    };
    User alice(1000,
               plan_of({"alice-forever.com"},
                       {HostsSection{"block", {"news.site"}, "2026-01-05T17:00:00.000Z"}}),
               hosts_path_);
    User bob(1001,
             plan_of({"bob-forever.com"},
                     {HostsSection{"block", {"video.site"}, "2026-01-05T18:00:00.000Z"}}),
             hosts_path_);
    const std::string legacy = std::string(PERMANENT_START) + "\n0.0.0.0 old.com\n" +
                               std::string(PERMANENT_END) + "\n";
    testing::write_file(hosts_path_, USER_LINES + legacy);
    for (User* user : {&alice, &bob}) {
        user->access.set_section_owner(user->uid);
        user->worker.emplace(HostsWorkerContext{false, &user->dirty, &user->ok,
                                                [] { return true; }, {}},
                             user->access, clock_, std::move(user->channel.receiver));
    }
    const auto sections_of = [](const User& user) {
        return render_permanent_section(user.plan.permanent, user.uid) +
               render_timed_sections(user.plan.sections, user.uid);
    };
    testing::start_log_capture();
    // Four minutes of engine ticks; every write wakes the other program, as
    // its watcher would.
    for (int second = 0; second < 240; ++second) {
        for (auto [self, other] : {std::pair{&alice, &bob}, std::pair{&bob, &alice}}) {
            const size_t writes = self->access.count("write_hosts_file");
            self->channel.sender.send(self->plan);
            ASSERT_TRUE(self->worker->pass());
            if (self->access.count("write_hosts_file") != writes) other->dirty = true;
            const std::string text = hosts_text();
            EXPECT_EQ(split_managed_sections(text, self->uid).managed, sections_of(*self))
                << "second " << second;
            if (other->ok.load()) {
                EXPECT_EQ(split_managed_sections(text, other->uid).managed, sections_of(*other))
                    << "second " << second;
            }
        }
        clock_.advance(seconds(1));
    }
    EXPECT_EQ(alice.access.count("write_hosts_file"), 1u);
    EXPECT_EQ(bob.access.count("write_hosts_file"), 1u);
    EXPECT_TRUE(alice.ok.load() && bob.ok.load());
    EXPECT_TRUE(captured_log().empty());
    EXPECT_EQ(hosts_text(), USER_LINES + sections_of(alice) + sections_of(bob));
    // The file keeps its format: one program without an owner reads both users'
    // sections as the program's own.
    EXPECT_EQ(split_managed_sections(hosts_text()).outside, USER_LINES);
}

TEST_F(HostsWorkerTest, RunEndsWhenTheChannelIsClosedAndEmpty)
{
    std::thread thread([this] {
        HostsWorkerContext context{false, &hosts_dirty_, &hosts_ok_, [] { return true; }, {}};
        run_hosts_worker(std::move(context), access_, clock_, std::move(channel_.receiver));
    });
    channel_.sender.send(plan_of({"one.com"}));
    channel_.sender.send(plan_of({"two.com"}));
    channel_.sender.close();
    thread.join();
    // Whether one.com was ever written depends on timing; the last word is two.com's.
    EXPECT_EQ(split_managed_sections(hosts_text()).managed,
              render_managed_sections({"two.com"}, {}));
    EXPECT_TRUE(hosts_ok_.load());
}

}  // namespace
}  // namespace tamsel::engine
