/*
 * Keeps a table of simulated windows keyed by label under one mutex, in points with a top-left
 * origin on the primary screen. Most setters go through with_window, which looks up the label and
 * runs a change under the lock, failing with not_found when the label is missing. Focus is
 * exclusive among visible windows, whether set by set_focus or by a delivered focus event.
 * Handlers are held through shared pointers, so deliver_event can copy one out and call it without
 * the lock. emit_to checks that the window exists before passing the event to the page sink.
 */
#include "platform/sim/sim_windows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "platform/sim/sim_screens.hpp"

namespace tamsel::platform::sim {

namespace {

Error not_found(std::string_view label)
{
    return Error{"window", fmt::format("window {} not found", label)};
}

}  // namespace

template <typename Change>
Result<void> SimWindows::with_window(std::string_view label, Change change)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return tl::unexpected(not_found(label));
    change(found->second.info);
    return {};
}

Result<void> SimWindows::create(const WindowOptions& options)
{
    std::lock_guard lock(mutex_);
    // Labels are unique; a second create with the same label fails and leaves the first window
    // alone.
    if (windows_.count(options.label))
        return fail("window", fmt::format("a window labelled {} already exists", options.label));
    Window w;
    w.info.label = options.label;
    w.info.title = options.title;
    w.info.page = options.page;
    w.info.width = options.width;
    w.info.height = options.height;
    // A new window opens centred, as the desktop places one with no position.
    w.info.x = (SCREEN_WIDTH - options.width) / 2;
    w.info.y = (SCREEN_HEIGHT - options.height) / 2;
    w.info.always_on_top = options.always_on_top;
    w.info.shadow = options.shadow;
    // The map is sorted by label, so this counter is what lets windows() list windows in creation
    // order.
    w.order = next_order_++;
    windows_.emplace(options.label, std::move(w));
    return {};
}

bool SimWindows::exists(std::string_view label)
{
    std::lock_guard lock(mutex_);
    return windows_.find(label) != windows_.end();
}

Result<void> SimWindows::close(std::string_view label)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return tl::unexpected(not_found(label));
    // The handler and order go with the entry; a later create with the same label gets a new,
    // larger order.
    windows_.erase(found);
    return {};
}

Result<void> SimWindows::show(std::string_view label)
{
    return with_window(label, [](SimWindowInfo& w) { w.visible = true; });
}

Result<void> SimWindows::hide(std::string_view label)
{
    return with_window(label, [](SimWindowInfo& w) {
        w.visible = false;
        w.focused = false;
    });
}

Result<void> SimWindows::set_focus(std::string_view label)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return tl::unexpected(not_found(label));
    // One window has the keyboard focus at a time; a hidden one cannot take it.
    if (!found->second.info.visible) return {};
    for (auto& [_, w] : windows_) w.info.focused = false;
    found->second.info.focused = true;
    return {};
}

Result<void> SimWindows::center(std::string_view label)
{
    return with_window(label, [](SimWindowInfo& w) {
        w.x = (SCREEN_WIDTH - w.width) / 2;
        w.y = (SCREEN_HEIGHT - w.height) / 2;
    });
}

Result<void> SimWindows::set_logical_position(std::string_view label, Point p)
{
    return with_window(label, [p](SimWindowInfo& w) {
        w.x = p.x;
        w.y = p.y;
        // A plain position drops the kept bottom edge, so later size changes keep the top edge
        // instead.
        w.bottom.reset();
    });
}

Result<void> SimWindows::set_physical_position(std::string_view label, Point p)
{
    // Pixels become points: (200, 100) becomes (100, 50).
    return set_logical_position(label, Point{p.x / SCREEN_SCALE, p.y / SCREEN_SCALE});
}

Result<void> SimWindows::set_logical_bottom_left(std::string_view label, Point p)
{
    return with_window(label, [p](SimWindowInfo& w) {
        w.x = p.x;
        w.bottom = p.y;
        // The top follows from the bottom: bottom 800 and height 300 give y = 500. The bottom is
        // kept for set_size.
        w.y = p.y - w.height;
    });
}

Result<void> SimWindows::set_physical_bottom_left(std::string_view label, Point p)
{
    return set_logical_bottom_left(label, Point{p.x / SCREEN_SCALE, p.y / SCREEN_SCALE});
}

Result<void> SimWindows::set_size(std::string_view label, double width, double height)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negatives.
    if (!(width > 0) || !(height > 0)) return fail("window", "a window's size must be positive");
    return with_window(label, [width, height](SimWindowInfo& w) {
        w.width = width;
        w.height = height;
        // A window placed by its bottom keeps that edge: with bottom 800, a new height of 200
        // moves y to 600.
        if (w.bottom) w.y = *w.bottom - height;
    });
}

Result<void> SimWindows::set_ignore_cursor_events(std::string_view label, bool ignore)
{
    return with_window(label, [ignore](SimWindowInfo& w) { w.ignore_cursor = ignore; });
}

Result<void> SimWindows::start_dragging(std::string_view label)
{
    // The simulated desktop has no pointer to follow.
    return with_window(label, [](SimWindowInfo&) {});
}

Result<bool> SimWindows::is_visible(std::string_view label)
{
    bool visible = false;
    auto found = with_window(label, [&](SimWindowInfo& w) { visible = w.visible; });
    if (!found) return tl::unexpected(found.error());
    return visible;
}

Result<bool> SimWindows::is_focused(std::string_view label)
{
    bool focused = false;
    auto found = with_window(label, [&](SimWindowInfo& w) { focused = w.focused; });
    if (!found) return tl::unexpected(found.error());
    return focused;
}

Result<void> SimWindows::emit_to(std::string_view label, std::string_view event,
                                 std::string_view payload_json)
{
    // exists takes and releases the lock, so the sink is called without it and gets the label as
    // given.
    if (!exists(label)) return tl::unexpected(not_found(label));
    events_.emit_to(label, event, payload_json);
    return {};
}

Result<void> SimWindows::set_event_handler(std::string_view label, EventHandler handler)
{
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return tl::unexpected(not_found(label));
    // Replaces any earlier handler; a deliver_event that already copied the old pointer still
    // calls the old one.
    found->second.handler = std::make_shared<EventHandler>(std::move(handler));
    return {};
}

void SimWindows::set_accessory_activation_policy()
{
    std::lock_guard lock(mutex_);
    accessory_policy_ = true;
}

Result<void> SimWindows::set_collection_behavior(std::string_view label, uint32_t behavior)
{
    return with_window(label, [behavior](SimWindowInfo& w) { w.collection_behavior = behavior; });
}

Result<void> SimWindows::set_level(std::string_view label, int32_t level)
{
    return with_window(label, [level](SimWindowInfo& w) { w.level = level; });
}

Result<void> SimWindows::set_has_shadow(std::string_view label, bool shadow)
{
    return with_window(label, [shadow](SimWindowInfo& w) { w.shadow = shadow; });
}

Result<void> SimWindows::apply_vibrancy(std::string_view label, double)
{
    return with_window(label, [](SimWindowInfo& w) { w.vibrancy = true; });
}

std::vector<SimWindowInfo> SimWindows::windows()
{
    // Copied under the lock and sorted after releasing it, by creation order.
    std::vector<std::pair<uint64_t, SimWindowInfo>> ordered;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [_, w] : windows_) ordered.emplace_back(w.order, w.info);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SimWindowInfo> out;
    for (auto& [_, info] : ordered) out.push_back(std::move(info));
    return out;
}

bool SimWindows::accessory_policy()
{
    std::lock_guard lock(mutex_);
    return accessory_policy_;
}

Result<void> SimWindows::deliver_event(std::string_view label, WindowEvent event)
{
    std::shared_ptr<EventHandler> handler;
    {
        std::lock_guard lock(mutex_);
        auto found = windows_.find(label);
        if (found == windows_.end()) return tl::unexpected(not_found(label));
        SimWindowInfo& info = found->second.info;
        // Focus loss clears only this window; focus gain on a hidden window changes nothing.
        if (event == WindowEvent::FocusLost) info.focused = false;
        if (event == WindowEvent::FocusGained && info.visible) {
            for (auto& [_, w] : windows_) w.info.focused = false;
            info.focused = true;
        }
        handler = found->second.handler;
        // Without a handler a close request erases the window; with one, the window stays here and
        // only the handler is called.
        if (!handler && event == WindowEvent::CloseRequested) windows_.erase(found);
    }
    // Without the lock: the handler calls back into the windows.
    if (handler) (*handler)(event);
    return {};
}

}  // namespace tamsel::platform::sim
