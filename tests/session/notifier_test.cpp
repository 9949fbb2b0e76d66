// Notifications on a private session bus, read back from the fake daemon.

#include <filesystem>
#include <thread>

#include "desktop_session.hpp"
#include "platform/linux/dbus_notifier.hpp"
#include "support/testing.hpp"
#include "unit/engine/captured_log.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// Returns "<missing>" rather than dereferencing null, so an absent or non-string field fails the
// comparison with a readable value instead of crashing the test.
std::string text_at(const json::Value& value, const char* key)
{
    const json::Value* found = value.find(key);
    return found != nullptr && found->is_string() ? found->as_string() : "<missing>";
}

// The three calls cover a named sound, no sound and an empty name: only "Glass" yields a
// sound-name hint, which the table expects as "bell", while nullopt and the empty string both must
// leave the hint out.
TEST(DbusNotifier, SendsTitleBodyAndTheThemeSoundAsTamsel)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ready());
    TempDir dir;
    FakeNotificationDaemon daemon(dir.path() / "received.jsonl");
    ASSERT_TRUE(daemon.ready());
    // Capture begins before the notifier is made, so anything logged while making it or sending is
    // caught; the last check requires that nothing was.
    start_log_capture();

    auto notifier = platform::linux_desktop::make_dbus_notifier();
    notifier->notify("Time's up", "Nice work on Write \"report\".", std::string("Glass"));
    notifier->notify("A change didn't sync", "Task: gone", std::nullopt);
    notifier->notify("Alarm", "Wake up", std::string(""));

    // The records come back in the order the daemon received them, so index i lines up with the
    // i-th notify call and with expected[i].
    auto got = daemon.wait_for(3, tamsel::testing::WAIT_DEADLINE);
    ASSERT_EQ(got.size(), 3u);
    struct Expected {
        const char* summary;
        const char* body;
        const char* sound;  // the sound-name hint, or none
    } expected[] = {
        {"Time's up", "Nice work on Write \"report\".", "bell"},
        {"A change didn't sync", "Task: gone", nullptr},
        {"Alarm", "Wake up", nullptr},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].summary);
        EXPECT_EQ(text_at(got[i], "app_name"), "Tamsel");
        EXPECT_EQ(text_at(got[i], "summary"), expected[i].summary);
        EXPECT_EQ(text_at(got[i], "body"), expected[i].body);
        const json::Value* hints = got[i].find("hints");
        // An ASSERT, because the checks below dereference hints.
        ASSERT_NE(hints, nullptr);
        // The daemon shows the program's icon, a file it can read, and knows
        // the program by its desktop entry.
        const std::string icon = text_at(got[i], "app_icon");
        EXPECT_TRUE(icon.ends_with("/com.tamsel.desktop.png")) << icon;
        // The daemon is a separate process that gets only the path, so the icon must exist as a
        // regular file, not just carry the right name.
        EXPECT_TRUE(std::filesystem::is_regular_file(icon)) << icon;
        EXPECT_EQ(text_at(*hints, "desktop-entry"), "com.tamsel.desktop");
        if (expected[i].sound)
            EXPECT_EQ(text_at(*hints, "sound-name"), expected[i].sound);
        else
            EXPECT_EQ(hints->find("sound-name"), nullptr);
    }
    EXPECT_TRUE(captured_log().empty());
}

TEST(DbusNotifier, ACallerDoesNotWaitForTheDaemonsAnswer)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.ready());
    TempDir dir;
    // The daemon takes its time before it records and answers.
    FakeNotificationDaemon daemon(dir.path() / "received.jsonl", {"absent", 3.0});
    ASSERT_TRUE(daemon.ready());
    auto notifier = platform::linux_desktop::make_dbus_notifier();
    notifier->notify("First", "body", std::nullopt);
    notifier->notify("Second", "body", std::nullopt);
    // Both calls came back before the daemon handled the first one.
    EXPECT_TRUE(daemon.received().empty());
    // Both still arrive, so returning early did not drop either message.
    EXPECT_EQ(daemon.wait_for(2, tamsel::testing::WAIT_DEADLINE).size(), 2u);
}

TEST(DbusNotifier, WithoutADaemonOneWarningAndNothingElse)
{
    struct Case {
        const char* name;
        bool with_bus;
    } cases[] = {{"bus without a daemon", true}, {"no session bus", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case creates only one of the two, and both are destroyed at the end of the
        // iteration, stopping the bus or restoring the variable before the next case.
        std::unique_ptr<PrivateBus> bus;
        std::unique_ptr<ScopedEnv> no_bus;
        if (c.with_bus) {
            bus = std::make_unique<PrivateBus>();
            ASSERT_TRUE(bus->ready());
        } else {
            no_bus = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS",
                                                 "unix:path=/nonexistent/bus");
        }
        start_log_capture();
        {
            auto notifier = platform::linux_desktop::make_dbus_notifier();
            for (int i = 0; i < 3; ++i) notifier->notify("Title", "Body", std::nullopt);
            const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
            // Polls for the first warning because the failure surfaces only after notify has
            // returned.
            while (captured_log().empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            // Later failures are quiet too.
            for (int i = 0; i < 3; ++i) notifier->notify("Title", "Body", std::nullopt);
            // A fixed pause gives the later sends time to log anything extra before the count;
            // without it a second warning could land after the check.
            std::this_thread::sleep_for(300ms);
        }
        const auto log = captured_log();
        // Exactly one line across all six sends.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("[WARN] notifications unavailable: ")) << log[0];
    }
}

}  // namespace
}  // namespace tamsel::testing
