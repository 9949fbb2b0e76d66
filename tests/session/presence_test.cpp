// The presenting signals of a Linux session: a private sound server with a
// microphone, a stand-in camera device held open by another process, and the
// fake notification daemon with GNOME's notification setting beside it.

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "desktop_session.hpp"
#include "platform/linux/linux_presence.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::ChildProcess;
using tamsel::testing::TempDir;

// A program capturing sound from `device` (into nothing) while it lives.
std::unique_ptr<ChildProcess> recording(const std::string& device)
{
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/parecord", "--device=" + device, "/dev/null"});
}

bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

TEST(LinuxPresence, TheMicrophoneIsInUseWhileSomethingRecordsFromARealSource)
{
    TempDir dir;
    tamsel::testing::PrivateSoundServer sound(dir.path());
    ASSERT_TRUE(sound.ready());
    auto presence = make_linux_presence();
    EXPECT_FALSE(presence->microphone_in_use());
    {
        // Recording what the speakers play is no microphone.
        auto monitor = recording("speakers.monitor");
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(presence->microphone_in_use());
    }
    {
        auto mic = recording("mic");
        EXPECT_TRUE(eventually([&] { return presence->microphone_in_use(); }));
    }
    EXPECT_TRUE(eventually([&] { return !presence->microphone_in_use(); }));
}

TEST(LinuxPresence, NoSoundServerIsNoMicrophone)
{
    tamsel::testing::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
    EXPECT_FALSE(make_linux_presence()->microphone_in_use());
}

TEST(LinuxPresence, TheCameraIsInUseWhileAnotherProcessHoldsItOpen)
{
    TempDir dir;
    const auto device = dir.path() / "video0";
    tamsel::testing::write_file(device, "");
    auto presence = make_linux_presence({(dir.path() / "video").string()});
    EXPECT_FALSE(presence->camera_in_use());

    // This process holding it is not someone else using the camera.
    const int own = open(device.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_FALSE(presence->camera_in_use());
    {
        ChildProcess holder(
            {"/bin/sh", "-c", "exec 3<\"$0\"; echo held; exec /bin/sleep 30", device.string()});
        ASSERT_EQ(holder.read_line(tamsel::testing::WAIT_DEADLINE), "held");
        EXPECT_TRUE(presence->camera_in_use());
    }
    close(own);
    EXPECT_FALSE(presence->camera_in_use());
    // Screen sharing is not known on Linux: no window counts.
    EXPECT_TRUE(presence->on_screen_windows().empty());
    EXPECT_EQ(presence->dnd_assertions(), std::nullopt);
}

TEST(LinuxPresence, DoNotDisturbFromTheDaemonAndGnomesBannerSetting)
{
    tamsel::testing::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE)
               : nullptr;
    if (schema == nullptr) GTEST_SKIP() << "GNOME's notification settings are not installed";
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);

    tamsel::testing::PrivateBus bus;
    ASSERT_TRUE(bus.ready());
    struct Case {
        const char* inhibited;  // the daemon's Inhibited property
        bool banners;
        std::optional<std::string> expected;
    } cases[] = {
        {"on", true, "1"},     {"off", true, "0"},  {"absent", false, "1"},
        {"absent", true, "0"}, {"off", false, "1"},
    };
    auto presence = make_linux_presence();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inhibited) + (c.banners ? " banners" : " no banners"));
        g_settings_set_boolean(settings, "show-banners", c.banners);
        TempDir dir;
        tamsel::testing::FakeNotificationDaemon daemon(dir.path() / "received.jsonl",
                                                       {c.inhibited});
        ASSERT_TRUE(daemon.ready());
        EXPECT_EQ(presence->dnd_default(), c.expected);
    }
    g_object_unref(settings);
    g_settings_schema_unref(schema);
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
