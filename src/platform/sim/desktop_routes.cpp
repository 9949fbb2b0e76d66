#include <cmath>

#include "base/json_writer.hpp"
#include "platform/sim/sim_desktop.hpp"

namespace tamsel::platform::sim {

namespace {

// Whole numbers as integers, so a test reads 400, not 400.0.
void write_number(json::TextWriter& w, double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        w.integer(static_cast<int64_t>(d));
    else
        w.number(d);
}

ControlReply reply_json(std::string text)
{
    ControlReply reply;
    reply.json = std::move(text);
    return reply;
}

std::string windows_json(const std::vector<SimWindowInfo>& windows)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_array();
    for (const auto& win : windows) {
        w.begin_object();
        w.key("label");
        w.string(win.label);
        w.key("title");
        w.string(win.title);
        w.key("visible");
        w.boolean(win.visible);
        w.key("focused");
        w.boolean(win.focused);
        w.key("x");
        write_number(w, win.x);
        w.key("y");
        write_number(w, win.y);
        w.key("width");
        write_number(w, win.width);
        w.key("height");
        write_number(w, win.height);
        w.key("always_on_top");
        w.boolean(win.always_on_top);
        w.key("ignore_cursor");
        w.boolean(win.ignore_cursor);
        w.end_object();
    }
    w.end_array();
    return out;
}

std::string tray_json(const SimTrayInfo& tray)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_object();
    w.key("title");
    w.string(tray.title);
    w.key("tooltip");
    w.string(tray.tooltip);
    w.key("flashing");
    w.boolean(tray.flashing);
    w.key("menu");
    w.begin_array();
    for (const auto& item : tray.menu) {
        w.begin_object();
        w.key("id");
        item.id ? w.string(*item.id) : w.null();
        w.key("text");
        item.text ? w.string(*item.text) : w.null();
        w.end_object();
    }
    w.end_array();
    w.key("rect");
    w.begin_object();
    w.key("x");
    write_number(w, tray.rect_points.x);
    w.key("y");
    write_number(w, tray.rect_points.y);
    w.key("width");
    write_number(w, tray.rect_points.width);
    w.key("height");
    write_number(w, tray.rect_points.height);
    w.end_object();
    w.end_object();
    return out;
}

std::optional<WindowEvent> window_event_named(std::string_view name)
{
    static constexpr std::pair<std::string_view, WindowEvent> EVENTS[] = {
        {"focus_lost", WindowEvent::FocusLost},
        {"focus_gained", WindowEvent::FocusGained},
        {"close_requested", WindowEvent::CloseRequested},
        {"drag_enter", WindowEvent::DragEnter},
        {"drag_leave", WindowEvent::DragLeave},
        {"drag_drop", WindowEvent::DragDrop},
    };
    for (const auto& [n, e] : EVENTS)
        if (n == name) return e;
    return std::nullopt;
}

// Runs `action` on the main thread and answers with its outcome.
ControlReply on_main_thread(SimDesktop& desktop, std::function<Result<void>()> action)
{
    Result<void> outcome = fail("stopping", "the desktop is shutting down");
    const bool ran = desktop.main_loop.run_and_wait([&] { outcome = action(); });
    if (!ran) return control_error(503, "the desktop is shutting down");
    if (!outcome) return control_error(404, outcome.error().message);
    return ControlReply{};
}

ControlReply tray_click(SimDesktop& desktop, const ControlRequest& request)
{
    const auto info = desktop.tray.info();
    if (!info) return control_error(404, "the tray icon does not exist");
    const Rect& r = info->rect_points;
    auto x = body_number(request, "x");
    auto y = body_number(request, "y");
    if (body_member(request, "x") && !x) return control_error(400, "`x` must be a number");
    if (body_member(request, "y") && !y) return control_error(400, "`y` must be a number");
    const Point mouse{x.value_or(r.x + r.width / 2), y.value_or(r.y + r.height / 2)};
    TrayClick click;
    click.button = MouseButton::Left;
    click.state = ButtonState::Up;
    click.icon_rect = Rect{r.x * SCREEN_SCALE, r.y * SCREEN_SCALE, r.width * SCREEN_SCALE,
                           r.height * SCREEN_SCALE};
    return on_main_thread(desktop, [&desktop, mouse, click] {
        desktop.screens.set_mouse_top_left(mouse);
        return desktop.tray.click(click);
    });
}

ControlReply tray_menu(SimDesktop& desktop, const ControlRequest& request)
{
    auto id = body_string(request, "id");
    if (!id) return control_error(400, "`id` must be a string");
    return on_main_thread(desktop, [&desktop, id = *id] { return desktop.tray.choose(id); });
}

ControlReply window_event(SimDesktop& desktop, const ControlRequest& request)
{
    auto label = body_string(request, "label");
    auto name = body_string(request, "event");
    if (!label) return control_error(400, "`label` must be a string");
    auto event = name ? window_event_named(*name) : std::nullopt;
    if (!event)
        return control_error(400,
                             "`event` must be one of focus_lost, focus_gained, close_requested, "
                             "drag_enter, drag_leave, drag_drop");
    return on_main_thread(desktop, [&desktop, label = *label, event = *event] {
        return desktop.windows.deliver_event(label, event);
    });
}

}  // namespace

void add_desktop_routes(ControlRoutes& routes, SimDesktop& desktop)
{
    routes.add("GET", "/control/windows", [&desktop](const ControlRequest&) {
        return reply_json(windows_json(desktop.windows.windows()));
    });
    routes.add("GET", "/control/tray", [&desktop](const ControlRequest&) {
        auto info = desktop.tray.info();
        if (!info) return control_error(404, "the tray icon does not exist");
        return reply_json(tray_json(*info));
    });
    routes.add("POST", "/control/tray/click",
               [&desktop](const ControlRequest& r) { return tray_click(desktop, r); });
    routes.add("POST", "/control/tray/menu",
               [&desktop](const ControlRequest& r) { return tray_menu(desktop, r); });
    routes.add("POST", "/control/window-event",
               [&desktop](const ControlRequest& r) { return window_event(desktop, r); });
    routes.add("GET", "/control/autostart", [&desktop](const ControlRequest&) {
        return reply_json(desktop.launch_at_login.enabled() ? "{\"enabled\":true}"
                                                            : "{\"enabled\":false}");
    });
}

}  // namespace tamsel::platform::sim
