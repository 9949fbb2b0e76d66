#pragma once

// The web-view windows of the desktop, addressed by label ("panel", "banner",
// "marquee", "onboarding"). Each shows one embedded page and receives the events
// sent to it. Windows are created hidden and afterwards shown and hidden; only
// `close` ends one.
//
// Any thread may call; an implementation whose toolkit needs its main thread
// moves the call there itself. Every operation on a label that names no window
// fails with code "window" ("window {} not found"); other failures are the
// toolkit's own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/geometry.hpp"

namespace tamsel::platform {

// How one window is built. Sizes in points. Every window of the program is not
// resizable, undecorated and transparent, so those are not settings.
struct WindowOptions {
    std::string label;
    std::string page;  // the page file, relative to the embedded pages: "panel.html"
    std::string title;
    double width = 0;
    double height = 0;
    bool shadow = true;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    // Left out of the taskbar and of the pager.
    bool skip_taskbar = false;
    // Whether showing the window gives it the keyboard focus.
    bool focus_on_show = true;
};

enum class WindowEvent {
    FocusLost,
    FocusGained,
    CloseRequested,
    DragEnter,
    DragOver,
    DragLeave,
    DragDrop,
};

class Windows {
public:
    // Runs on the main thread for every event of one window. A window with a
    // handler is never closed by a close request: the handler decides.
    using EventHandler = std::function<void(WindowEvent)>;

    Windows() = default;
    virtual ~Windows() = default;
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    // Creates the window hidden. Fails when the label is taken or the toolkit
    // cannot build it.
    [[nodiscard]] virtual Result<void> create(const WindowOptions& options) = 0;
    virtual bool exists(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> close(std::string_view label) = 0;

    [[nodiscard]] virtual Result<void> show(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> hide(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> set_focus(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> center(std::string_view label) = 0;
    // The top-left corner in points, the origin at the top left of the primary screen.
    [[nodiscard]] virtual Result<void> set_logical_position(std::string_view label, Point p) = 0;
    // The top-left corner in physical pixels, the same origin.
    [[nodiscard]] virtual Result<void> set_physical_position(std::string_view label, Point p) = 0;
    // The bottom-left corner in points, or in physical pixels, the same origin.
    // The bottom edge stays there as the window's height changes, until a
    // position is set again: a window opened above what it belongs to grows and
    // shrinks upwards.
    [[nodiscard]] virtual Result<void> set_logical_bottom_left(std::string_view label,
                                                               Point p) = 0;
    [[nodiscard]] virtual Result<void> set_physical_bottom_left(std::string_view label,
                                                                Point p) = 0;
    [[nodiscard]] virtual Result<void> set_size(std::string_view label, double width,
                                                double height) = 0;
    // Mouse events pass through the window to what lies below.
    [[nodiscard]] virtual Result<void> set_ignore_cursor_events(std::string_view label,
                                                                bool ignore) = 0;
    // Moves the window with the pointer while the button pressed on its page
    // stays down, as a title bar would. Desktops that move nothing do nothing.
    [[nodiscard]] virtual Result<void> start_dragging(std::string_view label) = 0;
    [[nodiscard]] virtual Result<bool> is_visible(std::string_view label) = 0;
    [[nodiscard]] virtual Result<bool> is_focused(std::string_view label) = 0;

    // Sends one event to the pages of this window only. The payload is JSON text.
    [[nodiscard]] virtual Result<void> emit_to(std::string_view label, std::string_view event,
                                               std::string_view payload_json) = 0;
    [[nodiscard]] virtual Result<void> set_event_handler(std::string_view label,
                                                         EventHandler handler) = 0;

    // The application has no Dock icon and no menu bar of its own (macOS's
    // accessory activation policy). Desktops without one record or ignore it.
    virtual void set_accessory_activation_policy() = 0;

    // Native settings of the macOS window behind the page. Desktops without them
    // record or ignore them; they fail only when the native window is missing.
    [[nodiscard]] virtual Result<void> set_collection_behavior(std::string_view label,
                                                               uint32_t behavior) = 0;
    [[nodiscard]] virtual Result<void> set_level(std::string_view label, int32_t level) = 0;
    [[nodiscard]] virtual Result<void> set_has_shadow(std::string_view label, bool shadow) = 0;
    // A blurred effect view behind the page: popover material, active, blending
    // behind the window, rounded by `corner_radius` points.
    [[nodiscard]] virtual Result<void> apply_vibrancy(std::string_view label,
                                                      double corner_radius) = 0;
};

}  // namespace tamsel::platform
