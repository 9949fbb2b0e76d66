/*
 * XcbEwmhDesktop owns one xcb connection and the root window of the chosen screen, interns the
 * four EWMH atoms once at construction, and serialises every public call with a mutex, as each
 * reads properties in blocking round trips. frontmost_app reads the root's active window, then
 * that window's WM_CLASS and _NET_WM_PID, naming the app by its desktop entry, else its class,
 * else its process. activate_app searches the stacking list from the top for a window whose class,
 * instance or process is one of window_names_of's names and asks the window manager to activate it
 * with a client message to the root; with no such window it launches the app's entry.
 */
#include "platform/linux/ewmh_windows.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "base/text_case.hpp"
#include "platform/linux/desktop_entries.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// xcb replies and errors are allocated with malloc and must be released with free.
template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct WindowClass {
    std::string instance;
    std::string klass;
};

// Pid 0 means no _NET_WM_PID; a vanished process gives an empty name since getline reads nothing.
std::string process_name(uint32_t pid)
{
    if (pid == 0) return {};
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

class XcbEwmhDesktop final : public EwmhDesktop {
public:
    XcbEwmhDesktop(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root)
    {
        // An atom whose intern fails stays XCB_ATOM_NONE, and reads of it then find nothing.
        active_ = atom("_NET_ACTIVE_WINDOW");
        pid_ = atom("_NET_WM_PID");
        stacking_ = atom("_NET_CLIENT_LIST_STACKING");
        client_list_ = atom("_NET_CLIENT_LIST");
    }

    std::optional<FrontApp> frontmost_app(std::chrono::milliseconds) override
    {
        std::lock_guard guard(mutex_);
        auto active = cardinals(root_, active_, XCB_ATOM_WINDOW);
        if (!active || active->empty() || active->front() == XCB_WINDOW_NONE) return std::nullopt;
        const xcb_window_t window = active->front();
        auto names = window_class(window);
        if (!names) return std::nullopt;  // the window is gone
        const uint32_t pid = window_pid(window);
        FrontApp app;
        app.process = process_name(pid);
        app.name = desktop_app_name({names->klass, names->instance, app.process})
                       .value_or(front_app_name(names->klass, app.process));
        // Zero when the window carries no _NET_WM_PID.
        app.pid = static_cast<int32_t>(pid);
        return app;
    }

    Result<void> activate_app(std::string_view name) override
    {
        std::lock_guard guard(mutex_);
        auto windows = cardinals(root_, stacking_, XCB_ATOM_WINDOW);
        // Falls back to the plain client list when the stacking list is missing or empty.
        if (!windows || windows->empty()) windows = cardinals(root_, client_list_, XCB_ATOM_WINDOW);
        if (!windows) return fail("unavailable", "the window manager lists no windows");
        const std::vector<std::string> wanted = window_names_of(name);
        // The stacking list runs from the bottom up: the last match is the window
        // the user had in front most recently.
        for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
            if (!belongs_to(*it, wanted)) continue;
            return send_activation(*it);
        }
        // No window of it is open: the app is started, as its menu entry would.
        auto launched = launch_desktop_app(name);
        // Only not_found is reworded to cover both searches; other launch errors pass through
        // unchanged.
        if (!launched && launched.error().code == "not_found")
            return fail("not_found", "no window or application entry of " + std::string(name));
        return launched;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto cookie =
            xcb_intern_atom(connection_.get(), 0, static_cast<uint16_t>(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_.get(), cookie, nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                             uint32_t longs)
    {
        // Reads from offset 0; the length counts 32-bit units.
        auto cookie = xcb_get_property(connection_.get(), 0, window, name, type, 0, longs);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_.get(), cookie, &error));
        // A request error leaves the reply null, so callers see it as no value.
        std::free(error);
        return reply;
    }

    std::optional<std::vector<uint32_t>> cardinals(xcb_window_t window, xcb_atom_t name,
                                                   xcb_atom_t type)
    {
        // Up to 65536 values are read; any beyond that are cut off.
        auto reply = property(window, name, type, 1u << 16);
        // A missing property comes back with type none, so it answers None rather than an empty
        // list.
        if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so 32-bit items are a quarter of it.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<uint32_t>(values, values + count);
    }

    // None when the window does not exist; empty names when it has no class.
    std::optional<WindowClass> window_class(xcb_window_t window)
    {
        auto cookie = xcb_get_property(connection_.get(), 0, window, XCB_ATOM_WM_CLASS,
                                       XCB_ATOM_STRING, 0, 256);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_.get(), cookie, &error));
        // An X error here, unlike a missing property, means the window no longer exists.
        const bool gone = error != nullptr;
        std::free(error);
        if (gone || !reply) return std::nullopt;
        WindowClass names;
        // A missing WM_CLASS has format 0 and gives empty names.
        if (reply->format != 8) return names;
        const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const std::string both(text,
                               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
        // WM_CLASS is "instance\0Class\0": "navigator\0Firefox\0" gives instance "navigator" and
        // class "Firefox"; c_str stops the class at its trailing NUL, and without any NUL the
        // class stays empty.
        const size_t nul = both.find('\0');
        names.instance = both.substr(0, nul);
        if (nul != std::string::npos) names.klass = std::string(both.c_str() + nul + 1);
        return names;
    }

    uint32_t window_pid(xcb_window_t window)
    {
        auto pid = cardinals(window, pid_, XCB_ATOM_CARDINAL);
        return pid && !pid->empty() ? pid->front() : 0;
    }

    bool belongs_to(xcb_window_t window, const std::vector<std::string>& wanted)
    {
        auto names = window_class(window);
        if (!names) return false;
        // Only the window's side is lowercased; window_names_of already answers in lower case.
        auto is_wanted = [&](const std::string& text) {
            return !text.empty() &&
                   std::find(wanted.begin(), wanted.end(), to_lower(text)) != wanted.end();
        };
        return is_wanted(names->klass) || is_wanted(names->instance) ||
               is_wanted(process_name(window_pid(window)));
    }

    Result<void> send_activation(xcb_window_t window)
    {
        // The currently active window goes into the request's third field.
        auto current = cardinals(root_, active_, XCB_ATOM_WINDOW);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = active_;
        // Sent with CurrentTime rather than an event's timestamp.
        event.data.data32[0] = 2;  // the request comes from a pager, not the app itself
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = current && !current->empty()
                                   ? current->front()
                                   : static_cast<uint32_t>(XCB_WINDOW_NONE);
        // Client messages for the window manager go to the root with these masks; the checked form
        // lets request_check wait for a possible error.
        auto cookie = xcb_send_event_checked(
            connection_.get(), 0, root_,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        if (xcb_generic_error_t* error = xcb_request_check(connection_.get(), cookie)) {
            const int code = error->error_code;
            std::free(error);
            return fail("io", "X error " + std::to_string(code) + " activating a window");
        }
        return {};
    }

    std::mutex mutex_;
    std::unique_ptr<xcb_connection_t, XcbDisconnect> connection_;
    const xcb_window_t root_;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t pid_ = XCB_ATOM_NONE;
    xcb_atom_t stacking_ = XCB_ATOM_NONE;
    xcb_atom_t client_list_ = XCB_ATOM_NONE;
};

}  // namespace

std::string front_app_name(const std::string& wm_class, const std::string& comm)
{
    return wm_class.empty() ? comm : wm_class;
}

Result<std::unique_ptr<EwmhDesktop>> open_ewmh_desktop(const std::string& display)
{
    int screen_number = 0;
    // An empty display lets xcb use $DISPLAY; screen_number receives the screen the name selects.
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail("unavailable", "cannot open the X display " +
                                       (display.empty() ? std::string("$DISPLAY") : display));
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Advances to the selected screen; rem reaches 0 when the display has fewer screens.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return fail("unavailable", "the X display has no such screen");
    }
    return std::unique_ptr<EwmhDesktop>(
        std::make_unique<XcbEwmhDesktop>(connection, screens.data->root));
}

}  // namespace tamsel::platform::linux_desktop
