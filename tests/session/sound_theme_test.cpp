// The collection's sound names played from the freedesktop sound theme.

#include "platform/linux/sound_theme.hpp"

#include "desktop_session.hpp"
#include "support/testing.hpp"
#include "unit/engine/captured_log.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::TempDir;

// Every name the settings and alarms may hold.
const char* const COLLECTION[] = {"Basso", "Blow", "Bottle", "Frog", "Funk",   "Glass",     "Hero",
                                  "Morse", "Ping", "Pop",    "Purr", "Sosumi", "Submarine", "Tink"};

// Skipped without the system theme; each collection name must map to a theme id whose file exists
// there, and the player must report the name as available.
TEST(SoundTheme, EveryNameOfTheCollectionHasASoundOfTheInstalledTheme)
{
    const std::vector<fs::path> system{"/usr/share/sounds/freedesktop/stereo"};
    if (!fs::exists(system.front())) GTEST_SKIP() << "the freedesktop sound theme is not installed";
    auto player = make_theme_sound_player(system);
    // Collecting the ids in a set and comparing its size with the collection's shows that no two
    // names share a sound.
    std::set<std::string_view> ids;
    for (const char* name : COLLECTION) {
        SCOPED_TRACE(name);
        const auto id = theme_sound_id(name);
        ASSERT_TRUE(id.has_value());
        ids.insert(*id);
        EXPECT_TRUE(theme_sound_file(*id, system).has_value()) << *id;
        EXPECT_TRUE(player->has_system_sound(name));
    }
    // Each name sounds different.
    EXPECT_EQ(ids.size(), std::size(COLLECTION));
    // Lookup ignores case, so "glass" finds the same id as "Glass".
    EXPECT_EQ(theme_sound_id("glass"), "bell");  // stored names come in any case
    // A name outside the collection has no id, and the player reports it missing.
    EXPECT_EQ(theme_sound_id("Trumpet"), std::nullopt);
    EXPECT_FALSE(player->has_system_sound("Trumpet"));
}

// The id "bell" exists in both trees with different extensions; the one under XDG_DATA_HOME wins,
// "complete" exists only in the data tree and is found there, and "message" exists in neither.
TEST(SoundTheme, TheThemeIsLookedUpInTheUsersDataDirectoriesFirst)
{
    TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path data = dir.path() / "data";
    fs::create_directories(home / "sounds/freedesktop/stereo");
    fs::create_directories(data / "sounds/freedesktop/stereo");
    tamsel::testing::write_file(home / "sounds/freedesktop/stereo/bell.wav", "");
    tamsel::testing::write_file(data / "sounds/freedesktop/stereo/bell.oga", "");
    tamsel::testing::write_file(data / "sounds/freedesktop/stereo/complete.ogg", "");
    tamsel::testing::ScopedEnv data_home("XDG_DATA_HOME", home.string());
    // A relative entry is invalid under the XDG base directory rules and is dropped, which leaves
    // exactly two directories: the home one and the absolute data one.
    tamsel::testing::ScopedEnv data_dirs("XDG_DATA_DIRS", "relative:" + data.string());
    const auto dirs = theme_sound_dirs();
    ASSERT_EQ(dirs.size(), 2u);
    // The .wav file is found, so the lookup does not depend on a single extension.
    EXPECT_EQ(theme_sound_file("bell", dirs), home / "sounds/freedesktop/stereo/bell.wav");
    EXPECT_EQ(theme_sound_file("complete", dirs), data / "sounds/freedesktop/stereo/complete.ogg");
    EXPECT_EQ(theme_sound_file("message", dirs), std::nullopt);
    auto player = make_theme_sound_player(dirs);
    EXPECT_TRUE(player->has_system_sound("Glass"));
    EXPECT_TRUE(player->has_system_sound("HERO"));
    // Blow's sound is in neither tree, so the player reports it missing while the names found
    // above succeed in any case.
    EXPECT_FALSE(player->has_system_sound("Blow"));
}

TEST(SoundTheme, PlaysThroughTheSoundServer)
{
    const std::vector<fs::path> system{"/usr/share/sounds/freedesktop/stereo"};
    if (!fs::exists(system.front())) GTEST_SKIP() << "the freedesktop sound theme is not installed";
    TempDir dir;
    tamsel::testing::PrivateSoundServer sound(dir.path());
    ASSERT_TRUE(sound.ready());
    // Playing through the private server must succeed for a stored name and a lowercase one
    // without logging anything.
    tamsel::testing::start_log_capture();
    auto player = make_theme_sound_player(system);
    EXPECT_OK(player->play_system_sound("Glass"));
    EXPECT_OK(player->play_system_sound("ping"));
    EXPECT_TRUE(tamsel::testing::captured_log().empty());
}

TEST(SoundTheme, NoThemeOrNoDeviceWarnsOnceAndFailsEveryCall)
{
    struct Case {
        const char* what;
        bool theme;
    } cases[] = {{"no theme", false}, {"no sound device", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // No server, and no sound card in the machine's place either.
        tamsel::testing::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/native");
        tamsel::testing::ScopedEnv alsa("ALSA_CONFIG_PATH", (dir.path() / "none.conf").string());
        tamsel::testing::write_file(dir.path() / "none.conf", "");
        // The temporary directory itself is the only theme directory: empty in the first case,
        // holding just bell.oga, copied straight into it, in the second.
        std::vector<fs::path> dirs{dir.path()};
        if (c.theme) {
            const fs::path bell = "/usr/share/sounds/freedesktop/stereo/bell.oga";
            if (!fs::exists(bell)) GTEST_SKIP() << "the freedesktop sound theme is not installed";
            fs::copy_file(bell, dir.path() / "bell.oga");
        }
        tamsel::testing::start_log_capture();
        auto player = make_theme_sound_player(dirs);
        EXPECT_FALSE(player->play_system_sound("Glass"));
        // A repeated failure must not warn again.
        EXPECT_FALSE(player->play_system_sound("Glass"));
        EXPECT_FALSE(player->play_system_sound("Trumpet"));
        const auto log = tamsel::testing::captured_log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].starts_with("[WARN] sounds unavailable: ")) << log[0];
    }
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
