#pragma once

// The simulated windows: a table of what each window would show (place, size,
// visibility, focus and the native settings asked for). Their pages are loaded by
// the desktop page in a browser; events sent to a window go to its pages' event
// streams. Window events (focus loss, close request, drags) come in through the
// control API.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/page_event_sink.hpp"
#include "platform/windows.hpp"

namespace tamsel::platform::sim {

// One window as the control API lists it. Points, top-left origin of the
// primary screen.
struct SimWindowInfo {
    std::string label;
    std::string title;
    std::string page;
    bool visible = false;
    bool focused = false;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool always_on_top = false;
    bool ignore_cursor = false;
    // The bottom edge the window keeps as its height changes, when placed by it.
    std::optional<double> bottom;
    // The native settings asked for.
    std::optional<uint32_t> collection_behavior;
    std::optional<int32_t> level;
    bool shadow = true;
    bool vibrancy = false;
};

class SimWindows final : public Windows {
public:
    // `events` carries what is emitted to a window to that window's pages.
    explicit SimWindows(PageEventSink& events) : events_(events) {}

    Result<void> create(const WindowOptions& options) override;
    bool exists(std::string_view label) override;
    Result<void> close(std::string_view label) override;
    Result<void> show(std::string_view label) override;
    Result<void> hide(std::string_view label) override;
    Result<void> set_focus(std::string_view label) override;
    Result<void> center(std::string_view label) override;
    Result<void> set_logical_position(std::string_view label, Point p) override;
    Result<void> set_physical_position(std::string_view label, Point p) override;
    Result<void> set_logical_bottom_left(std::string_view label, Point p) override;
    Result<void> set_physical_bottom_left(std::string_view label, Point p) override;
    Result<void> set_size(std::string_view label, double width, double height) override;
    Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override;
    Result<void> start_dragging(std::string_view label) override;
    Result<bool> is_visible(std::string_view label) override;
    Result<bool> is_focused(std::string_view label) override;
    Result<void> emit_to(std::string_view label, std::string_view event,
                         std::string_view payload_json) override;
    Result<void> set_event_handler(std::string_view label, EventHandler handler) override;
    void set_accessory_activation_policy() override;
    Result<void> set_collection_behavior(std::string_view label, uint32_t behavior) override;
    Result<void> set_level(std::string_view label, int32_t level) override;
    Result<void> set_has_shadow(std::string_view label, bool shadow) override;
    Result<void> apply_vibrancy(std::string_view label, double corner_radius) override;

    // Every window, in the order of creation.
    std::vector<SimWindowInfo> windows();
    bool accessory_policy();

    // A window event as the desktop would deliver it: focus changes first, then
    // the window's handler; a close request to a window without a handler closes
    // it. Fails when the window does not exist. Requires: the main thread.
    [[nodiscard]] Result<void> deliver_event(std::string_view label, WindowEvent event);

private:
    struct Window {
        SimWindowInfo info;
        uint64_t order = 0;
        std::shared_ptr<EventHandler> handler;
    };
    // Runs `change` on the window under the lock; fails when it is missing.
    template <typename Change>
    Result<void> with_window(std::string_view label, Change change);

    PageEventSink& events_;
    std::mutex mutex_;
    std::map<std::string, Window, std::less<>> windows_;  // Guarded by mutex_.
    uint64_t next_order_ = 0;                             // Guarded by mutex_.
    bool accessory_policy_ = false;                       // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
