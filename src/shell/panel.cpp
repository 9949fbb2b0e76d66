#include "shell/panel.hpp"

#include <chrono>
#include <string>

#include "base/ignore.hpp"
#include "base/log.hpp"
#include "base/record.hpp"
#include "shell/panel_placement.hpp"

namespace tamsel::shell {

namespace {

using namespace std::chrono_literals;

// A panel shown this recently keeps a focus loss from hiding it: the click that
// opened it may still be taking the focus away.
constexpr auto FOCUS_LOSS_GRACE = 250ms;
constexpr auto HIDE_UNLESS_FOCUSED_AFTER = 5s;

// The payloads of `navigate` and of the panel's anchor.
struct RoutePayload {
    std::string route;
};
struct AnchorPayload {
    std::optional<double> x;
};

}  // namespace
}  // namespace tamsel::shell

namespace tamsel::record {

template <>
struct Record<shell::RoutePayload> {
    static constexpr std::string_view name = "RoutePayload";
    static constexpr auto fields = std::make_tuple(field("route", &shell::RoutePayload::route));
};

template <>
struct Record<shell::AnchorPayload> {
    static constexpr std::string_view name = "AnchorPayload";
    static constexpr auto fields = std::make_tuple(field("x", &shell::AnchorPayload::x));
};

}  // namespace tamsel::record

namespace tamsel::shell {
namespace {

std::string route_payload(std::string_view route)
{
    return record::to_compact_text(RoutePayload{std::string(route)});
}

std::string anchor_payload(std::optional<double> x)
{
    return record::to_compact_text(AnchorPayload{x});
}

// How every placement ends: note the time, end a flash, show and focus.
void show_placed_panel(Shell& shell)
{
    const auto now = shell.ports.clock.monotonic_now();
    shell.state.panel.lock()->shown_at = now;
    {
        auto flash_until = shell.state.flash_until.lock();
        if (flash_until->has_value()) *flash_until = now;
    }
    ignore(shell.ports.windows.show(PANEL));
    ignore(shell.ports.windows.set_focus(PANEL));
}

}  // namespace

void emit_to_window(Shell& shell, std::string_view label, std::string_view event,
                    std::string_view payload_json)
{
    auto sent = shell.ports.windows.emit_to(label, event, payload_json);
    if (!sent)
        log::warn(log::TARGET_SHELL, "emit {} to {} failed: {}", event, label, sent.error().text());
}

void navigate_panel(Shell& shell, std::string_view route)
{
    emit_to_window(shell, PANEL, "navigate", route_payload(route));
    place_panel(shell, std::nullopt);
}

void place_panel(Shell& shell, const std::optional<platform::Rect>& icon_rect)
{
    platform::Windows& windows = shell.ports.windows;
    if (!windows.exists(PANEL)) return;

    if (icon_rect && shell.ports.main_thread.is_main_thread()) {
        const platform::Point mouse = shell.ports.screens.mouse_location();
        if (auto placed = place_under_mouse(mouse, shell.ports.screens.screens())) {
            log::debug(log::TARGET_WINDOW, "place_panel under mouse -> ({}, {}), arrow at {}",
                       placed->x, placed->y, placed->arrow.value_or(-1));
            if (placed->from_bottom)
                ignore(windows.set_logical_bottom_left(PANEL, {placed->x, placed->y}));
            else
                ignore(windows.set_logical_position(PANEL, {placed->x, placed->y}));
            emit_to_window(shell, PANEL, "panel_anchor", anchor_payload(placed->arrow));
            show_placed_panel(shell);
            return;
        }
    }

    emit_to_window(shell, PANEL, "panel_anchor", anchor_payload(std::nullopt));
    std::optional<platform::Rect> rect = icon_rect;
    if (!rect) {
        // The tray port answers from any thread; on a desktop whose toolkit needs
        // the main thread, the port moves the question there.
        if (auto asked = shell.ports.tray.rect()) rect = *asked;
    }
    auto monitors = shell.ports.screens.monitors();
    auto primary = shell.ports.screens.primary_monitor();
    if (auto placed = place_by_rect(rect, monitors, primary)) {
        log::debug(log::TARGET_WINDOW, "place_panel anchor={} -> ({}, {}){}", rect.has_value(),
                   placed->corner.x, placed->corner.y, placed->from_bottom ? " from the bottom" : "");
        if (placed->from_bottom)
            ignore(windows.set_physical_bottom_left(PANEL, placed->corner));
        else
            ignore(windows.set_physical_position(PANEL, placed->corner));
    }
    show_placed_panel(shell);
}

void hide_panel_window(Shell& shell)
{
    if (shell.ports.windows.exists(PANEL)) ignore(shell.ports.windows.hide(PANEL));
}

void spawn_hide_panel_unless_focused(Shell& shell)
{
    auto started = shell.helpers.spawn([&shell] {
        if (!shell.helpers.sleep_for(HIDE_UNLESS_FOCUSED_AFTER)) return;
        if (!shell.ports.windows.exists(PANEL)) return;
        auto focused = shell.ports.windows.is_focused(PANEL);
        if (!(focused && *focused)) ignore(shell.ports.windows.hide(PANEL));
    });
    if (!started)
        log::warn(log::TARGET_SHELL, "could not start the panel's hide: {}",
                  started.error().text());
}

PanelHold::PanelHold(Shell& shell) : shell_(shell)
{
    shell_.state.panel.lock()->holds += 1;
}

PanelHold::~PanelHold()
{
    drop_panel_hold(shell_);
}

void drop_panel_hold(Shell& shell)
{
    auto panel = shell.state.panel.lock();
    if (panel->holds > 0) panel->holds -= 1;
}

void on_panel_window_event(Shell& shell, platform::WindowEvent event)
{
    using platform::WindowEvent;
    switch (event) {
    case WindowEvent::FocusLost: {
        // A panel that something else hid (a click on the icon, the shortcut)
        // loses the focus as it goes: that is no hide by a focus loss, and a
        // click right after it shows the panel again.
        if (auto visible = shell.ports.windows.is_visible(PANEL); !(visible && *visible)) return;
        const auto now = shell.ports.clock.monotonic_now();
        {
            auto panel = shell.state.panel.lock();
            if (panel->holds > 0 || panel->drag_over) return;
            // By the millisecond count: 249.9 ms counts as 249.
            if (panel->shown_at && std::chrono::duration_cast<std::chrono::milliseconds>(
                                       now - *panel->shown_at) < FOCUS_LOSS_GRACE)
                return;
        }
        hide_panel_window(shell);
        shell.state.panel.lock()->hidden_at = shell.ports.clock.monotonic_now();
        return;
    }
    case WindowEvent::CloseRequested:
        hide_panel_window(shell);
        return;
    case WindowEvent::DragEnter:
    case WindowEvent::DragOver:
        shell.state.panel.lock()->drag_over = true;
        return;
    case WindowEvent::DragLeave:
    case WindowEvent::DragDrop:
        shell.state.panel.lock()->drag_over = false;
        return;
    case WindowEvent::FocusGained:
        return;
    }
}

}  // namespace tamsel::shell
