#include "engine/hosts_worker.hpp"

#include <sys/stat.h>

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
            HostsWorkerContext context{dry_run_, &hosts_dirty_, &hosts_ok_,
                                       [this] { return onboarding_done_.load(); }};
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
    platform::SimHostsAccess access_;
    platform::ManualClock clock_;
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
    const HostsPlan plan{state::PermanentDomains(SharedList<std::string>{"f.com"},
                                                 DomainList{"a.com", "b.com"}, {}),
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
    EXPECT_EQ(captured_log(), std::vector<std::string>{
                                  "[ERROR] writing hosts failed: /etc/hosts: Permission denied"});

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
        platform::SimHostsAccess access(dir_.path() /
                                        ("hosts" + std::to_string(c.backoff_seconds)));
        access.set_rule_installed(c.rule_installed);
        access.set_write_failure("sudo cp failed: permission denied");
        auto channel = make_hosts_plan_channel();
        std::atomic<bool> dirty{true}, ok{true};
        HostsWorker worker({false, &dirty, &ok, [] { return true; }}, access, clock_,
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

TEST_F(HostsWorkerTest, RunEndsWhenTheChannelIsClosedAndEmpty)
{
    std::thread thread([this] {
        HostsWorkerContext context{false, &hosts_dirty_, &hosts_ok_, [] { return true; }};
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
