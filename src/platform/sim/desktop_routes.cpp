/*
 * Serves the simulated desktop's control routes. The GET routes turn window, tray and autostart
 * state into compact text through view structs that the record codecs below describe. The POST
 * routes check the request body, answer 400 on bad input, and hand the change to the main thread
 * through on_main_thread. Coordinates travel as Points so that whole values are written as
 * integers. add_desktop_routes registers handlers that keep a reference to the desktop, so the
 * desktop has to outlive the routes.
 */
#include <cmath>

#include "base/record.hpp"
#include "platform/sim/sim_desktop.hpp"

namespace tamsel::platform::sim {

namespace {

// A coordinate or a length in points, written as an integer when it is whole, so
// that a test reads 400, not 400.0.
struct Points {
    double value = 0;
};

// The tray icon's rectangle as GET /control/tray reports it, in points.
struct RectView {
    Points x, y, width, height;
};

// What GET /control/windows tells of a window.
struct WindowView {
    std::string label;
    std::string title;
    bool visible = false;
    bool focused = false;
    Points x, y, width, height;
    bool always_on_top = false;
    bool ignore_cursor = false;
};

struct TrayItemView {
    // Both are optional and copied as they are from the tray's menu items, so an item with no id
    // or no text keeps that member empty.
    std::optional<std::string> id;
    std::optional<std::string> text;
};

// What GET /control/tray tells.
struct TrayView {
    std::string title;
    std::string tooltip;
    bool flashing = false;
    std::vector<TrayItemView> menu;
    RectView rect;
};

struct AutostartView {
    bool enabled = false;
};

}  // namespace
}  // namespace tamsel::platform::sim

namespace tamsel::record {

using namespace platform::sim;

template <>
struct Codec<Points> {
    // Takes whatever the double codec takes and passes its error on unchanged.
    static Result<Points> read(const Value& v)
    {
        auto d = Codec<double>::read(v);
        if (!d) return tl::unexpected(d.error());
        return Points{*d};
    }
    template <typename W>
    static void write(W& w, Points p)
    {
        const double d = p.value;
        // A value must be whole and finite with magnitude under 1e15 to be written as an integer:
        // 400.0 goes out as 400, while 400.5, NaN, infinities and 1e15 itself go out as numbers.
        // The bound keeps the cast within int64_t, and every whole double below it is exact.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            w.integer(static_cast<int64_t>(d));
        else
            w.number(d);
    }
};

template <>
struct Record<RectView> {
    static constexpr std::string_view name = "Rect";
    static constexpr auto fields =
        std::make_tuple(field("x", &RectView::x), field("y", &RectView::y),
                        field("width", &RectView::width), field("height", &RectView::height));
};

template <>
struct Record<WindowView> {
    using S = WindowView;
    static constexpr std::string_view name = "Window";
    static constexpr auto fields = std::make_tuple(
        field("label", &S::label), field("title", &S::title), field("visible", &S::visible),
        field("focused", &S::focused), field("x", &S::x), field("y", &S::y),
        field("width", &S::width), field("height", &S::height),
        field("always_on_top", &S::always_on_top), field("ignore_cursor", &S::ignore_cursor));
};

template <>
struct Record<TrayItemView> {
    static constexpr std::string_view name = "TrayMenuItem";
    static constexpr auto fields =
        std::make_tuple(field("id", &TrayItemView::id), field("text", &TrayItemView::text));
};

template <>
struct Record<TrayView> {
    using S = TrayView;
    static constexpr std::string_view name = "Tray";
    // menu and rect are records themselves, so the menu items and the rectangle nest under these
    // keys.
    static constexpr auto fields = std::make_tuple(
        field("title", &S::title), field("tooltip", &S::tooltip), field("flashing", &S::flashing),
        field("menu", &S::menu), field("rect", &S::rect));
};

template <>
struct Record<AutostartView> {
    static constexpr std::string_view name = "Autostart";
    static constexpr auto fields = std::make_tuple(field("enabled", &AutostartView::enabled));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

namespace {

ControlReply reply_json(std::string text)
{
    ControlReply reply;
    reply.json = std::move(text);
    return reply;
}

std::string windows_json(const std::vector<SimWindowInfo>& windows)
{
    // One view per window, in the order the desktop lists them, with each coordinate wrapped in
    // Points.
    std::vector<WindowView> views;
    for (const auto& w : windows)
        views.push_back(WindowView{w.label,
                                   w.title,
                                   w.visible,
                                   w.focused,
                                   {w.x},
                                   {w.y},
                                   {w.width},
                                   {w.height},
                                   w.always_on_top,
                                   w.ignore_cursor});
    return record::to_compact_text(views);
}

std::string tray_json(const SimTrayInfo& tray)
{
    // The menu and rect start empty and are filled below; the menu keeps the tray's item order.
    TrayView view{tray.title, tray.tooltip, tray.flashing, {}, {}};
    for (const auto& item : tray.menu) view.menu.push_back(TrayItemView{item.id, item.text});
    const Rect& r = tray.rect_points;
    view.rect = RectView{{r.x}, {r.y}, {r.width}, {r.height}};
    return record::to_compact_text(view);
}

std::optional<WindowEvent> window_event_named(std::string_view name)
{
    // Names match exactly: "focus_lost" finds FocusLost, while "Focus_Lost" or "focus-lost" finds
    // nothing.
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
    // Preset to a failure so that outcome holds an error if the action never runs; that case still
    // answers 503 because ran is false.
    Result<void> outcome = fail("stopping", "the desktop is shutting down");
    const bool ran = desktop.main_loop.run_and_wait([&] { outcome = action(); });
    if (!ran) return control_error(503, "the desktop is shutting down");
    // Every failure of the action becomes a 404 carrying its message, whatever kind of error it
    // was.
    if (!outcome) return control_error(404, outcome.error().message);
    return ControlReply{};
}

ControlReply tray_click(SimDesktop& desktop, const ControlRequest& request)
{
    const auto info = desktop.tray.info();
    if (!info) return control_error(404, "the tray icon does not exist");
    const Rect& r = info->rect_points;
    // x and y may each be left out, which falls back to the icon's centre, but a member that is
    // present and not a number is refused with 400.
    auto x = body_number(request, "x");
    auto y = body_number(request, "y");
    if (body_member(request, "x") && !x) return control_error(400, "`x` must be a number");
    if (body_member(request, "y") && !y) return control_error(400, "`y` must be a number");
    // The default is the icon's centre in points: for a rect at (100, 0) sized 24 by 22, the mouse
    // goes to (112, 11).
    const Point mouse{x.value_or(r.x + r.width / 2), y.value_or(r.y + r.height / 2)};
    TrayClick click;
    click.button = MouseButton::Left;
    click.state = ButtonState::Up;
    // The click reports the icon's rectangle in points multiplied by SCREEN_SCALE, while the mouse
    // position above stays in points.
    click.icon_rect = Rect{r.x * SCREEN_SCALE, r.y * SCREEN_SCALE, r.width * SCREEN_SCALE,
                           r.height * SCREEN_SCALE};
    // On the main thread the mouse is moved before the click; the lambda takes mouse and click by
    // value.
    return on_main_thread(desktop, [&desktop, mouse, click] {
        desktop.screens.set_mouse_top_left(mouse);
        return desktop.tray.click(click);
    });
}

ControlReply tray_menu(SimDesktop& desktop, const ControlRequest& request)
{
    // When body_string finds no string id, the request is refused with 400 before anything reaches
    // the main thread.
    auto id = body_string(request, "id");
    if (!id) return control_error(400, "`id` must be a string");
    return on_main_thread(desktop, [&desktop, id = *id] { return desktop.tray.choose(id); });
}

ControlReply window_event(SimDesktop& desktop, const ControlRequest& request)
{
    auto label = body_string(request, "label");
    auto name = body_string(request, "event");
    // label is checked first; a missing event and an unknown event name give the same 400, which
    // lists the accepted names.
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
    // The GET handlers read the desktop directly, without going through on_main_thread.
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
        return reply_json(
            record::to_compact_text(AutostartView{desktop.launch_at_login.enabled()}));
    });
}

}  // namespace tamsel::platform::sim
