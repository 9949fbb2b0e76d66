// The front app and bringing an app forward, on an Xvfb display where the test
// itself plays the window manager: it sets _NET_ACTIVE_WINDOW and the client
// lists on the root window and receives the activation requests.

#include "platform/linux/ewmh_windows.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "desktop_session.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::ChildProcess;
using tamsel::testing::PrivateDisplay;

// A connection of the test's own that makes windows and answers as the window
// manager would.
class FakeWindowManager {
public:
    // xcb_connect with a null name opens the display named by DISPLAY, so a PrivateDisplay must be
    // made before this. Only one client can hold SubstructureRedirect on the root; holding it
    // makes this connection the window manager, and client messages sent to the root with that
    // mask are delivered to it.
    FakeWindowManager() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~FakeWindowManager() { xcb_disconnect(connection_); }

    xcb_atom_t atom(const char* name)
    {
        // only_if_exists is 0, so the server creates the atom when it does not know it yet; each
        // call is a round trip.
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }

    // A window with this WM_CLASS ("instance", "class"; none when both are
    // empty) and _NET_WM_PID (none for 0).
    xcb_window_t window(const std::string& instance, const std::string& klass, uint32_t pid)
    {
        const xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!instance.empty() || !klass.empty()) {
            // WM_CLASS holds two strings, each ended by a NUL, instance first and then class:
            // "Navigator" and "Firefox-esr" make 9+1+11+1 = 22 bytes.
            const std::string both = instance + '\0' + klass + '\0';
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, static_cast<uint32_t>(both.size()),
                                both.data());
        }
        // _NET_WM_PID is one 32-bit CARDINAL, so 0 is taken to mean that no property is set.
        if (pid != 0)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(connection_);
        return id;
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(connection_, window);
        // Waited for, so the window is gone on the server before the desktop asks about it.
        xcb_aux_sync();
    }

    void set_root_windows(const char* property, const std::vector<xcb_window_t>& windows)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom(property),
                            XCB_ATOM_WINDOW, 32, static_cast<uint32_t>(windows.size()),
                            windows.data());
        // The round trip makes sure the server has handled this request and every earlier one of
        // the connection, the windows made before included, before the desktop reads them.
        xcb_aux_sync();
    }

    // The next _NET_ACTIVE_WINDOW request sent to the root window.
    std::optional<xcb_client_message_event_t> activation_request()
    {
        const xcb_atom_t wanted = atom("_NET_ACTIVE_WINDOW");
        // Polls every 5 ms until WAIT_DEADLINE, and gives none if no matching message came.
        const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (event == nullptr) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            std::optional<xcb_client_message_event_t> found;
            // The high bit of response_type marks an event that another client sent with
            // SendEvent, as activation requests are, so it is masked off before the type is
            // compared.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // Client messages of any other type are freed and dropped, not kept for a later
                // call.
                if (message->type == wanted) found = *message;
            }
            free(event);
            if (found) return found;
        }
        return std::nullopt;
    }

private:
    void xcb_aux_sync()
    {
        // GetInputFocus stands in for any request that has a reply: once its reply is back, the
        // server has handled every request sent before it.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// posix_spawn returns once the child has its new memory, which can be a moment
// before the kernel gives it the program's name: until then its name is still
// the test's own.
bool takes_name(pid_t pid, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
    while (std::chrono::steady_clock::now() < deadline) {
        // /proc/<pid>/comm holds the running program's name, cut to 15 characters, which is enough
        // for "sleep".
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string comm;
        std::getline(in, comm);
        if (comm == name) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// Desktop entries of the test's own, as the only ones installed.
class DesktopEntries {
public:
    // dir_ is declared before the two variables, so it exists when their values are taken from it
    // and is removed only after they are put back. The home directory is never made and
    // XDG_DATA_DIRS names only system, so no entry installed on the machine is found.
    DesktopEntries()
        : data_home_("XDG_DATA_HOME", (dir_.path() / "home").string()),
          data_dirs_("XDG_DATA_DIRS", (dir_.path() / "system").string())
    {
        std::filesystem::create_directories(dir_.path() / "system" / "applications");
    }
    // An executable named `name` (the system's `true`), as an entry's Exec
    // must name one that exists for the entry to count.
    std::string program(const std::string& name)
    {
        const auto bin = dir_.path() / "bin";
        std::filesystem::create_directories(bin);
        // create_symlink throws when the link already exists, so each name can be made only once
        // per DesktopEntries.
        std::filesystem::create_symlink("/bin/true", bin / name);
        return (bin / name).string();
    }
    void add(const std::string& id, const std::string& lines)
    {
        // The lines follow the group header as given, so each of them must end with a line feed.
        std::ofstream(dir_.path() / "system" / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\n"
            << lines;
    }
    std::filesystem::path path() const { return dir_.path(); }

private:
    tamsel::testing::TempDir dir_;
    tamsel::testing::ScopedEnv data_home_;
    tamsel::testing::ScopedEnv data_dirs_;
};

TEST(EwmhDesktop, TheFrontAppIsTheActiveWindowsClassElseItsProcessName)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    // Kept only for its variables, so that no installed entry can give a name to these apps.
    DesktopEntries none;
    FakeWindowManager wm;
    ChildProcess sleeper({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    // Waits until the child is running sleep, so the desktop reads "sleep" as its process name and
    // not the test's own.
    ASSERT_TRUE(takes_name(sleeper.pid(), "sleep"));
    const auto pid = static_cast<uint32_t>(sleeper.pid());

    auto desktop = open_ewmh_desktop("");
    ASSERT_OK(desktop);
    // The class gives the name even when an instance is set, and the process name comes from
    // _NET_WM_PID; with no pid the pid is 0 and there is no process name, and an instance alone
    // gives an empty name.
    struct Case {
        const char* what;
        std::string instance, klass;
        uint32_t pid;
        std::optional<FrontApp> expected;
    } cases[] = {
        {"class and pid", "Navigator", "Firefox-esr", pid,
         FrontApp{"Firefox-esr", {}, int32_t(pid), "sleep"}},
        {"no class: the process name", "", "", pid, FrontApp{"sleep", {}, int32_t(pid), "sleep"}},
        {"instance only", "code", "", 0, FrontApp{"", {}, 0, {}}},
        {"neither", "", "", 0, FrontApp{"", {}, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = wm.window(c.instance, c.klass, c.pid);
        wm.set_root_windows("_NET_ACTIVE_WINDOW", {window});
        EXPECT_EQ((*desktop)->frontmost_app(800ms), c.expected);
    }

    // No active window, and an active window that no longer exists: no answer.
    wm.set_root_windows("_NET_ACTIVE_WINDOW", {XCB_WINDOW_NONE});
    EXPECT_EQ((*desktop)->frontmost_app(800ms), std::nullopt);
    const xcb_window_t gone = wm.window("x", "Gone", pid);
    wm.set_root_windows("_NET_ACTIVE_WINDOW", {gone});
    // Destroyed after it was made active, so _NET_ACTIVE_WINDOW names a window the server no
    // longer has.
    wm.destroy(gone);
    EXPECT_EQ((*desktop)->frontmost_app(800ms), std::nullopt);
    // The connection survived the error: the next question is answered.
    const xcb_window_t back = wm.window("term", "XTerm", 0);
    wm.set_root_windows("_NET_ACTIVE_WINDOW", {back});
    // A class with no pid gives the class as the name, pid 0 and no process name.
    EXPECT_EQ((*desktop)->frontmost_app(800ms), (FrontApp{"XTerm", {}, 0, {}}));
}

TEST(EwmhDesktop, ActivationAsksForTheAppsTopmostWindow)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    DesktopEntries none;
    FakeWindowManager wm;
    ChildProcess sleeper({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_TRUE(takes_name(sleeper.pid(), "sleep"));
    const auto pid = static_cast<uint32_t>(sleeper.pid());
    // editor_old and editor_new share a class, so the stacking order decides which one is asked
    // for: editor_new, the one higher in the list.
    const xcb_window_t editor_old = wm.window("gedit", "Gedit", 0);
    const xcb_window_t browser = wm.window("Navigator", "Firefox-esr", 0);
    const xcb_window_t editor_new = wm.window("gedit", "Gedit", 0);
    const xcb_window_t unnamed = wm.window("", "", pid);
    const xcb_window_t gone = wm.window("ghost", "Ghost", 0);
    // Bottom to top.
    wm.set_root_windows("_NET_CLIENT_LIST_STACKING",
                        {editor_old, browser, editor_new, unnamed, gone});
    wm.set_root_windows("_NET_ACTIVE_WINDOW", {browser});
    // gone stays in the stacking list after it is destroyed, so the lookup meets a window that no
    // longer exists, and "Ghost" below finds nothing.
    wm.destroy(gone);

    auto desktop = open_ewmh_desktop("");
    ASSERT_OK(desktop);
    struct Case {
        const char* name;
        xcb_window_t expected;
    } cases[] = {
        {"GEDIT", editor_new},   // the class, ignoring case
        {"navigator", browser},  // the instance
        {"sleep", unnamed},      // the process name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_OK((*desktop)->activate_app(c.name));
        auto request = wm.activation_request();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->window, c.expected);
        EXPECT_EQ(request->format, 32);
        EXPECT_EQ(request->data.data32[0], 2u);       // from a pager
        EXPECT_EQ(request->data.data32[2], browser);  // the window in front now
    }
    auto missing = (*desktop)->activate_app("Ghost");
    ASSERT_FALSE(missing);
    // With no live window and no entry for the name, activation fails with the code not_found.
    EXPECT_EQ(missing.error().code, "not_found");
}

TEST(EwmhDesktop, TheFrontAppIsNamedByItsDesktopEntry)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    DesktopEntries entries;
    // The Exec names a link called firefox-esr, with a field code after it; the window class
    // "firefox-esr" must find this entry and give its Name.
    entries.add("firefox-esr", "Name=Firefox ESR\nExec=" + entries.program("firefox-esr") + " %u\n");
    entries.add("org.example.Writer",
                "Name=Writer\nExec=" + entries.program("writer") + "\nStartupWMClass=libreoffice-writer\n");
    // The Exec names /bin/sleep, the sleeper's own program, so a window with that pid finds this
    // entry even though its class "Unlisted" appears nowhere.
    entries.add("sleeper", "Name=Sleeper\nExec=/bin/sleep 1\n");
    // Because of Hidden=true, the window whose class matches this program keeps its class as the
    // name.
    entries.add("hidden", "Name=Hidden\nExec=" + entries.program("hidden-app") + "\nHidden=true\n");
    FakeWindowManager wm;
    ChildProcess sleeper({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_TRUE(takes_name(sleeper.pid(), "sleep"));
    const auto pid = static_cast<uint32_t>(sleeper.pid());

    auto desktop = open_ewmh_desktop("");
    ASSERT_OK(desktop);
    struct Case {
        const char* what;
        std::string instance, klass;
        uint32_t pid;
        const char* expected;
    } cases[] = {
        {"the executable is the class", "Navigator", "firefox-esr", 0, "Firefox ESR"},
        {"StartupWMClass, ignoring case", "libreoffice", "LibreOffice-Writer", 0, "Writer"},
        {"the executable is the process", "x", "Unlisted", pid, "Sleeper"},
        {"no entry: the class", "term", "XTerm", 0, "XTerm"},
        {"a hidden entry is none", "hidden-app", "Hidden-app", 0, "Hidden-app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const xcb_window_t window = wm.window(c.instance, c.klass, c.pid);
        wm.set_root_windows("_NET_ACTIVE_WINDOW", {window});
        auto app = (*desktop)->frontmost_app(800ms);
        ASSERT_TRUE(app.has_value());
        EXPECT_EQ(app->name, c.expected);
    }
}

TEST(EwmhDesktop, AnAppWithNoWindowIsStartedFromItsEntry)
{
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    DesktopEntries entries;
    const auto started = entries.path() / "started";
    // The entry's program only touches a file, so a start of the app is seen as that file
    // appearing.
    entries.add("org.example.Notes", "Name=Notes\nExec=/usr/bin/touch " + started.string() + "\n");
    entries.add("firefox-esr", "Name=Firefox ESR\nExec=" + entries.program("firefox-esr") + " %u\n");
    FakeWindowManager wm;
    // Only this window is in the stacking list; Notes has none open, so activating it must start
    // it from its entry.
    const xcb_window_t browser = wm.window("Navigator", "firefox-esr", 0);
    wm.set_root_windows("_NET_CLIENT_LIST_STACKING", {browser});
    auto desktop = open_ewmh_desktop("");
    ASSERT_OK(desktop);

    // By the name the desktop shows for it, an open window is brought forward.
    ASSERT_OK((*desktop)->activate_app("Firefox ESR"));
    auto request = wm.activation_request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->window, browser);

    // With no window open, the app starts, by its shown name or its entry's id.
    for (const char* name : {"Notes", "org.example.notes"}) {
        // "org.example.notes" differs in case from the entry's id org.example.Notes and must still
        // start it.
        SCOPED_TRACE(name);
        // Removed before each try, so the wait below sees this start and not the one before.
        std::filesystem::remove(started);
        ASSERT_OK((*desktop)->activate_app(name));
        // The started program has up to 20 s to make the file, checked every 20 ms.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(std::filesystem::exists(started));
    }
    auto missing = (*desktop)->activate_app("Nothing Like It");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "not_found");
}

TEST(EwmhDesktop, NoDisplayIsAnError)
{
    // ":9999" names a display that no server of the test listens on.
    EXPECT_FALSE(open_ewmh_desktop(":9999"));
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
