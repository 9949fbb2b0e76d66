/*
 * Answers the Screens queries from GDK's monitor list, read on the main thread through
 * call_on_main; other threads wait for the answer. Each query lists every monitor with the primary
 * one first, and the first monitor's geometry anchors all coordinates. screens() and
 * mouse_location() answer in points with the origin at that monitor's bottom left and y growing
 * upwards. monitors() answers in physical pixels from its top left. Without a display, or when
 * call_on_main gives no answer, the answer is empty or the zero point.
 */
#include "platform/gtk/gtk_screens.hpp"

#include <gtk/gtk.h>

#include "platform/gtk/main_call.hpp"

namespace tamsel::platform::gtk {
namespace {

// One monitor as GDK gives it: application pixels (points), the origin at the top
// left of the X screen, and an integer scale.
struct GdkMonitorView {
    GdkRectangle geometry;
    GdkRectangle workarea;
    int scale = 1;
};

// Copies out the geometry, work area and scale, so the conversions keep no GdkMonitor.
GdkMonitorView view_of(GdkMonitor* monitor)
{
    GdkMonitorView view{};
    gdk_monitor_get_geometry(monitor, &view.geometry);
    gdk_monitor_get_workarea(monitor, &view.workarea);
    view.scale = gdk_monitor_get_scale_factor(monitor);
    return view;
}

// Every monitor, the primary one first. X servers without a primary output (a
// bare Xvfb) name none: the first monitor stands in.
std::vector<GdkMonitorView> gdk_monitors()
{
    std::vector<GdkMonitorView> views;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return views;
    // With no primary, `primary` is null and no monitor equals it, so the loop pushes every
    // monitor and the first one leads. With a primary, the comparison keeps it from appearing
    // twice.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary) views.push_back(view_of(primary));
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor != primary) views.push_back(view_of(monitor));
    }
    return views;
}

// From GDK's top-left origin to the points of `screens()`: the origin at the
// bottom left of the primary screen, y growing upwards.
Rect flipped(const GdkRectangle& r, const GdkRectangle& primary)
{
    // Example: with the primary at {0, 0, 1920, 1080} and a monitor at {1920, 0, 1280, 1024},
    // bottom is 1080 and the new y is 1080 - 1024 = 56, giving {1920, 56, 1280, 1024}.
    const double bottom = primary.y + primary.height;
    return Rect{double(r.x - primary.x), bottom - (r.y + r.height), double(r.width),
                double(r.height)};
}

// In physical pixels with the origin at the primary monitor's top left.
Rect physical(const GdkRectangle& r, const GdkRectangle& primary, int scale)
{
    // Each monitor's own scale multiplies its offset too: {1920, 0, 1280, 1024} at scale 2 becomes
    // {3840, 0, 2560, 2048}.
    return Rect{double(r.x - primary.x) * scale, double(r.y - primary.y) * scale,
                double(r.width) * scale, double(r.height) * scale};
}

class GdkScreens final : public Screens {
public:
    explicit GdkScreens(MainThread& main) : main_(main) {}

    std::vector<Screen> screens() override
    {
        // When call_on_main gives no answer, the result is an empty list.
        return call_on_main(
                   main_,
                   [] {
                       std::vector<Screen> out;
                       auto views = gdk_monitors();
                       if (views.empty()) return out;
                       const GdkRectangle primary = views.front().geometry;
                       for (const auto& v : views)
                           out.push_back(Screen{flipped(v.geometry, primary),
                                                flipped(v.workarea, primary), double(v.scale)});
                       return out;
                   })
            .value_or(std::vector<Screen>{});
    }

    Point mouse_location() override
    {
        return call_on_main(
                   main_,
                   [] {
                       GdkDisplay* display = gdk_display_get_default();
                       auto views = gdk_monitors();
                       if (!display || views.empty()) return Point{};
                       GdkDevice* pointer =
                           gdk_seat_get_pointer(gdk_display_get_default_seat(display));
                       int x = 0;
                       int y = 0;
                       // Without a pointer, x and y stay 0 and are converted like any other
                       // position.
                       if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
                       const GdkRectangle primary = views.front().geometry;
                       // The same flip as `flipped`: with the primary at {0, 0, 1920, 1080}, the
                       // GDK position (100, 80) becomes (100, 1000).
                       return Point{double(x - primary.x), double(primary.y + primary.height - y)};
                   })
            .value_or(Point{});
    }

    std::vector<Monitor> monitors() override
    {
        return call_on_main(main_,
                            [] {
                                std::vector<Monitor> out;
                                auto views = gdk_monitors();
                                if (views.empty()) return out;
                                const GdkRectangle primary = views.front().geometry;
                                for (const auto& v : views)
                                    out.push_back(Monitor{physical(v.geometry, primary, v.scale),
                                                          physical(v.workarea, primary, v.scale),
                                                          double(v.scale)});
                                return out;
                            })
            .value_or(std::vector<Monitor>{});
    }

    std::optional<Monitor> primary_monitor() override
    {
        // The first entry is the primary, or the first monitor when the display names none.
        auto all = monitors();
        if (all.empty()) return std::nullopt;
        return all.front();
    }

private:
    MainThread& main_;
};

}  // namespace

std::unique_ptr<Screens> make_gtk_screens(MainThread& main)
{
    return std::make_unique<GdkScreens>(main);
}

}  // namespace tamsel::platform::gtk
