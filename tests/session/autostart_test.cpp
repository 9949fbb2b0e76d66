// Launch at login as an XDG autostart entry in a temporary configuration home.

#include <glib.h>

#include "desktop_session.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::read_file;
using tamsel::testing::TempDir;
using tamsel::testing::write_file;

TEST(XdgAutostart, EnableWritesTheEntryDisableRemovesItAndIsEnabledReadsIt)
{
    TempDir dir;
    tamsel::testing::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    ASSERT_EQ(xdg_config_home(), dir.path());
    auto entry = make_xdg_autostart(xdg_config_home(), "/usr/bin/tamsel");
    const fs::path file = dir.path() / "autostart" / "com.tamsel.desktop.desktop";

    EXPECT_FALSE(entry->is_enabled().value());
    ASSERT_OK(entry->enable());
    EXPECT_EQ(read_file(file),
              "[Desktop Entry]\nType=Application\nName=Tamsel\n"
              "Exec=/usr/bin/tamsel --minimized\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(entry->is_enabled().value());
    ASSERT_OK(entry->disable());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(entry->is_enabled().value());
    ASSERT_OK(entry->disable());  // already off

    // The desktop's own way to turn it off: the entry stays, marked hidden.
    write_file(file, "[Desktop Entry]\nType=Application\nExec=/usr/bin/tamsel\nHidden = true\n");
    EXPECT_FALSE(entry->is_enabled().value());
    write_file(file, "[Desktop Entry]\nExec=/usr/bin/tamsel\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(entry->is_enabled().value());

    // An entry that is there but cannot be read is no answer.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(entry->is_enabled());
}

TEST(XdgAutostart, WithoutTheVariableTheConfigHomeIsInTheHomeDirectory)
{
    TempDir dir;
    tamsel::testing::ScopedEnv home("HOME", dir.path().string());
    tamsel::testing::ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(xdg_config_home(), dir.path() / ".config");
}

// The Exec line read back by GLib's own key-file and shell parsers gives
// the program's path as one argument, then --minimized.
TEST(XdgAutostart, TheExecLineStartsTheProgramWhateverItsPathHolds)
{
    const char* programs[] = {
        "/usr/bin/tamsel",  "/opt/My Apps/tamsel",        "/home/a\"b/$HOME/`x`/back\\slash/tamsel",
        "/srv/100%/tamsel", "/tmp/it's; rm -rf ~/tamsel",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        TempDir dir;
        auto entry = make_xdg_autostart(dir.path(), program);
        ASSERT_OK(entry->enable());
        const fs::path file = dir.path() / "autostart" / "com.tamsel.desktop.desktop";
        GKeyFile* keys = g_key_file_new();
        ASSERT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr));
        gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        ASSERT_NE(exec, nullptr);
        // The field code escape is undone before the shell parser reads it.
        std::string command = exec;
        for (size_t at = command.find("%%"); at != std::string::npos;
             at = command.find("%%", at + 1))
            command.erase(at, 1);
        gint argc = 0;
        gchar** argv = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(command.c_str(), &argc, &argv, nullptr)) << exec;
        ASSERT_EQ(argc, 2) << exec;
        EXPECT_EQ(std::string(argv[0]), program);
        EXPECT_EQ(std::string(argv[1]), "--minimized");
        g_strfreev(argv);
        g_free(exec);
        g_key_file_free(keys);
    }
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
