#include "platform/gtk/gtk_windows.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/log.hpp"
#include "base/text_case.hpp"
#include "platform/gtk/main_call.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/page_events.hpp"
#include "platform/gtk/page_policy.hpp"
#include "platform/gtk/page_scheme.hpp"

// Last: Xlib's macros would clash with names above.
#include <gdk/gdkx.h>

namespace tamsel::platform::gtk {
namespace {

Error no_window(std::string_view label)
{
    return Error{"window", fmt::format("window {} not found", label)};
}

Error loop_ended()
{
    return Error{"window", "the desktop's main loop has ended"};
}

struct NativeWindow {
    std::string label;
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    Windows::EventHandler handler;
    bool dragging = false;
    // Without a compositor: the part of the window the page drew, which is all
    // the window shows and all that takes clicks. None while composited.
    cairo_region_t* shape = nullptr;
    // The bottom-left corner (GDK's coordinates) the window keeps as its height
    // changes, when it was placed by it.
    std::optional<GdkPoint> bottom_left;
    // Left to no window manager (override-redirect).
    bool unmanaged = false;
};

// The NativeWindow behind a GtkWindow, for callbacks that may outlive it.
constexpr const char* NATIVE_WINDOW_KEY = "tamsel-native-window";

class GtkWindowsImpl final : public GtkWindows, private PageViews {
public:
    GtkWindowsImpl(MainThread& main, GtkWindowsOptions options)
        : main_(main), options_(options), bridge_(std::make_shared<PageBridge>(main))
    {
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
        context_ = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        // The pages come from memory and are never navigated away from: no
        // page cache and the smallest memory caches.
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        settings_ = page_settings();
        register_page_scheme(context_, options_.pages);
        // A view that no longer shows one of the program's pages (a load that
        // slipped past the policy) gets no answers.
        bridge_->set_page_check([this](const std::string& label) {
            auto found = windows_.find(label);
            if (found == windows_.end()) return false;
            const char* uri = webkit_web_view_get_uri(found->second->view);
            return uri && is_own_page(uri);
        });
        screen_ = gdk_screen_get_default();
        if (screen_)
            composited_changed_ = g_signal_connect(screen_, "composited-changed",
                                                   G_CALLBACK(on_composited_changed), this);
        if (options_.allow_automation) {
            webkit_web_context_set_automation_allowed(context_, TRUE);
            g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started),
                             this);
        }
    }

    ~GtkWindowsImpl() override
    {
        if (screen_) g_signal_handler_disconnect(screen_, composited_changed_);
        // Their handlers would look at windows already destroyed.
        for (auto& [label, native] : windows_)
            g_signal_handlers_disconnect_by_data(native->window, this);
        // A focus loss still waiting for the loop holds the GTK window beyond
        // this: it must not find the window's record there (as in forget).
        for (auto& [label, native] : windows_) {
            g_object_set_data(G_OBJECT(native->window), NATIVE_WINDOW_KEY, nullptr);
            gtk_widget_destroy(native->window);
            if (native->shape) cairo_region_destroy(native->shape);
        }
        windows_.clear();
        if (first_view_) g_object_unref(first_view_);
        g_object_unref(settings_);
        g_object_unref(context_);
    }

    void set_page_handler(PageHandler handler) override
    {
        bridge_->set_handler([this, handler = std::move(handler)](PageCall request,
                                                                    PageAnswerFn answer) {
            events_.page_called(request);
            handler(std::move(request), std::move(answer));
        });
    }

    Result<void> create(const WindowOptions& options) override
    {
        return on_main([this, options]() -> Result<void> {
            if (windows_.count(options.label))
                return fail("window", fmt::format("window {} already exists", options.label));
            windows_.emplace(options.label, build(options));
            std::lock_guard lock(labels_mutex_);
            labels_.insert(options.label);
            return {};
        });
    }

    bool exists(std::string_view label) override
    {
        std::lock_guard lock(labels_mutex_);
        return labels_.count(label) > 0;
    }

    Result<void> close(std::string_view label) override
    {
        return with_window(label, [this](NativeWindow& w) -> Result<void> {
            forget(w.label);
            return {};
        });
    }

    Result<void> show(std::string_view label) override
    {
        return with_window(label, [this](NativeWindow& w) -> Result<void> {
            // A hidden window's page catches up as it is shown (on_shown).
            gtk_widget_show(w.window);
            if (w.options.focus_on_show) present(w.window);
            return {};
        });
    }

    Result<void> hide(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<void> {
            gtk_widget_hide(w.window);
            return {};
        });
    }

    Result<void> set_focus(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<void> {
            if (!w.options.focus_on_show) return {};
            present(w.window);
            return {};
        });
    }

    Result<void> center(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<void> {
            GdkRectangle area = work_area_of(w.window);
            int width = 0;
            int height = 0;
            gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
            gtk_window_move(GTK_WINDOW(w.window), area.x + (area.width - width) / 2,
                            area.y + (area.height - height) / 2);
            return {};
        });
    }

    Result<void> set_logical_position(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            w.bottom_left.reset();
            GdkRectangle origin = primary_geometry();
            gtk_window_move(GTK_WINDOW(w.window), origin.x + int(std::lround(p.x)),
                            origin.y + int(std::lround(p.y)));
            return {};
        });
    }

    Result<void> set_physical_position(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            w.bottom_left.reset();
            GdkRectangle origin = primary_geometry();
            const double scale = std::max(1, gtk_widget_get_scale_factor(w.window));
            gtk_window_move(GTK_WINDOW(w.window), origin.x + int(std::lround(p.x / scale)),
                            origin.y + int(std::lround(p.y / scale)));
            return {};
        });
    }

    Result<void> set_logical_bottom_left(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            GdkRectangle origin = primary_geometry();
            keep_bottom_left(w, {origin.x + int(std::lround(p.x)), origin.y + int(std::lround(p.y))});
            return {};
        });
    }

    Result<void> set_physical_bottom_left(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            GdkRectangle origin = primary_geometry();
            const double scale = std::max(1, gtk_widget_get_scale_factor(w.window));
            keep_bottom_left(w, {origin.x + int(std::lround(p.x / scale)),
                                 origin.y + int(std::lround(p.y / scale))});
            return {};
        });
    }

    Result<void> set_size(std::string_view label, double width, double height) override
    {
        return with_window(label, [width, height](NativeWindow& w) -> Result<void> {
            const int wd = int(std::lround(width));
            const int ht = int(std::lround(height));
            gtk_widget_set_size_request(GTK_WIDGET(w.view), wd, ht);
            fix_size(GTK_WINDOW(w.window), wd, ht);
            gtk_window_resize(GTK_WINDOW(w.window), wd, ht);
            w.options.width = width;
            w.options.height = height;
            if (w.bottom_left)
                gtk_window_move(GTK_WINDOW(w.window), w.bottom_left->x, w.bottom_left->y - ht);
            return {};
        });
    }

    Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override
    {
        return with_window(label, [ignore](NativeWindow& w) -> Result<void> {
            // An empty input shape lets every pointer event through to what lies below.
            cairo_region_t* empty = cairo_region_create();
            gtk_widget_input_shape_combine_region(w.window, ignore ? empty : nullptr);
            cairo_region_destroy(empty);
            // A window manager frames undecorated windows too, and its frame would
            // still take the clicks: such a window is left to no manager at all.
            if (w.unmanaged == ignore) return {};
            w.unmanaged = ignore;
            gtk_widget_realize(w.window);
            const bool shown = gtk_widget_get_visible(w.window);
            if (shown) gtk_widget_hide(w.window);
            gdk_window_set_override_redirect(gtk_widget_get_window(w.window), ignore);
            if (shown) gtk_widget_show(w.window);
            return {};
        });
    }

    Result<void> start_dragging(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<void> {
            // The press reached the page a moment ago and went through the web
            // process: the move starts from where the pointer is now, and only
            // while the first button is still down.
            GdkWindow* native = gtk_widget_get_window(w.window);
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
            if (!native || !pointer) return {};
            int x = 0;
            int y = 0;
            GdkModifierType buttons{};
            gdk_window_get_device_position(gdk_get_default_root_window(), pointer, &x, &y,
                                           &buttons);
            if (!(buttons & GDK_BUTTON1_MASK)) return {};
            gtk_window_begin_move_drag(GTK_WINDOW(w.window), 1, x, y, gtk_get_current_event_time());
            return {};
        });
    }

    Result<bool> is_visible(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<bool> {
            return bool(gtk_widget_get_visible(w.window));
        });
    }

    Result<bool> is_focused(std::string_view label) override
    {
        return with_window(label, [](NativeWindow& w) -> Result<bool> {
            return gtk_widget_get_visible(w.window) && gtk_window_is_active(GTK_WINDOW(w.window));
        });
    }

    Result<void> emit_to(std::string_view label, std::string_view event,
                         std::string_view payload_json) override
    {
        if (!exists(label)) return tl::unexpected(no_window(label));
        events_.emit_to(label, event, payload_json);
        return {};
    }

    EventSink& events() override { return events_; }

    Result<void> set_event_handler(std::string_view label, EventHandler handler) override
    {
        return with_window(label,
                           [handler = std::move(handler)](NativeWindow& w) mutable -> Result<void> {
                               w.handler = std::move(handler);
                               return {};
                           });
    }

    void set_accessory_activation_policy() override {}

    // The macOS window settings: each X11 hint comes from the window's options
    // as it is built, so these only look the window up.
    Result<void> set_collection_behavior(std::string_view label, uint32_t) override
    {
        return with_window(label, [](NativeWindow&) -> Result<void> { return {}; });
    }

    Result<void> set_level(std::string_view label, int32_t) override
    {
        return with_window(label, [](NativeWindow&) -> Result<void> { return {}; });
    }

    Result<void> set_has_shadow(std::string_view label, bool) override
    {
        // The windows are undecorated: the window manager draws no shadow.
        return with_window(label, [](NativeWindow&) -> Result<void> { return {}; });
    }

    Result<void> apply_vibrancy(std::string_view label, double) override
    {
        return with_window(label, [](NativeWindow&) -> Result<void> {
            return fail("unsupported", "X11 windows have no blurred backdrop");
        });
    }

private:
    // Runs `f` on the main thread; an ended loop is an error.
    template <class F>
    auto on_main(F f) -> std::invoke_result_t<F&>
    {
        auto answer = call_on_main(main_, std::move(f));
        if (!answer) return tl::unexpected(loop_ended());
        return std::move(*answer);
    }

    template <class F>
    auto with_window(std::string_view label, F f) -> std::invoke_result_t<F&, NativeWindow&>
    {
        using R = std::invoke_result_t<F&, NativeWindow&>;
        return on_main([this, label = std::string(label), f = std::move(f)]() mutable -> R {
            auto found = windows_.find(label);
            if (found == windows_.end()) return tl::unexpected(no_window(label));
            return f(*found->second);
        });
    }

    static WebKitSettings* page_settings()
    {
        WebKitSettings* settings = webkit_settings_new();
        follow_compositing(settings);
        return settings;
    }

    // On a composited screen the pages are composited by the web process (on the
    // GPU, or by Mesa on the processor): drawn without that, a transparent view
    // paints each change over what it drew before, so translucent backgrounds
    // whiten where anything moves (a square around the mascot) and old screens
    // show through. On a screen without a compositor the windows are drawn over
    // white and cut to what the page drew (draw_shaped), which needs the page
    // drawn by the processor into any surface.
    static void follow_compositing(WebKitSettings* settings)
    {
        GdkScreen* screen = gdk_screen_get_default();
        const bool composited = screen && gdk_screen_is_composited(screen);
        webkit_settings_set_hardware_acceleration_policy(
            settings, composited ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    std::unique_ptr<NativeWindow> build(const WindowOptions& options)
    {
        auto native = std::make_unique<NativeWindow>();
        native->label = options.label;
        native->options = options;
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        native->window = window;
        GtkWindow* gtk_window = GTK_WINDOW(window);
        gtk_window_set_title(gtk_window, options.title.c_str());
        gtk_window_set_decorated(gtk_window, FALSE);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
            gtk_widget_set_visual(window, rgba);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_window_set_keep_above(gtk_window, options.always_on_top);
        if (options.visible_on_all_workspaces) gtk_window_stick(gtk_window);
        gtk_window_set_skip_taskbar_hint(gtk_window, options.skip_taskbar);
        gtk_window_set_skip_pager_hint(gtk_window, options.skip_taskbar);
        if (!options.focus_on_show) {
            gtk_window_set_accept_focus(gtk_window, FALSE);
            gtk_window_set_focus_on_map(gtk_window, FALSE);
            // An overlay that never takes the focus is left to no window manager:
            // a manager's frame around it would neither let clicks through nor
            // take the window's shape.
            gtk_widget_realize(window);
            gdk_window_set_override_redirect(gtk_widget_get_window(window), TRUE);
            native->unmanaged = true;
        }

        WebKitUserContentManager* content = bridge_->content_manager_for(options.label);
        // Every view after the first shares its web process (and is driven by
        // automation when the first is).
        native->view = WEBKIT_WEB_VIEW(
            first_view_
                ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                               "user-content-manager", content, "settings", settings_, nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                               "user-content-manager", content, "settings", settings_,
                               "is-controlled-by-automation", gboolean(options_.allow_automation),
                               nullptr));
        g_object_unref(content);
        if (!first_view_) first_view_ = WEBKIT_WEB_VIEW(g_object_ref(native->view));
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(native->view, &clear);
        const int width = int(std::lround(options.width));
        const int height = int(std::lround(options.height));
        gtk_widget_set_size_request(GTK_WIDGET(native->view), width, height);
        gtk_window_set_default_size(gtk_window, width, height);
        fix_size(gtk_window, width, height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native->view));
        gtk_widget_show(GTK_WIDGET(native->view));

        NativeWindow* raw = native.get();
        g_object_set_data(G_OBJECT(window), NATIVE_WINDOW_KEY, raw);
        g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), raw);
        g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), raw);
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect_after(window, "show", G_CALLBACK(on_shown), this);
        g_signal_connect_after(window, "hide", G_CALLBACK(on_hidden), this);
        g_signal_connect(window, "draw", G_CALLBACK(on_draw), raw);
        g_signal_connect(native->view, "drag-motion", G_CALLBACK(on_drag_motion), raw);
        g_signal_connect(native->view, "drag-leave", G_CALLBACK(on_drag_leave), raw);
        g_signal_connect(native->view, "drag-drop", G_CALLBACK(on_drag_drop), raw);
        g_signal_connect(native->view, "close", G_CALLBACK(on_view_close), raw);
        g_signal_connect(native->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(native->view, "web-process-terminated",
                         G_CALLBACK(on_web_process_terminated), raw);
        events_.follow_loads(options.label, native->view);
        webkit_web_view_load_uri(native->view, page_url(options.page).c_str());
        return native;
    }

    // Main thread.
    void forget(const std::string& label)
    {
        auto found = windows_.find(label);
        if (found == windows_.end()) return;
        auto native = std::move(found->second);
        windows_.erase(found);
        {
            std::lock_guard lock(labels_mutex_);
            labels_.erase(label);
        }
        g_object_set_data(G_OBJECT(native->window), NATIVE_WINDOW_KEY, nullptr);
        gtk_widget_destroy(native->window);
        if (native->shape) cairo_region_destroy(native->shape);
    }

    // The user cannot resize the window: its smallest and largest sizes are the
    // one given. GTK keeps a window that is not resizable at least as large as
    // it ever was (it never shrinks to a smaller page), so the window stays
    // resizable for the program and fixed for the user.
    static void fix_size(GtkWindow* window, int width, int height)
    {
        GdkGeometry size{};
        size.min_width = size.max_width = width;
        size.min_height = size.max_height = height;
        gtk_window_set_geometry_hints(window, nullptr, &size,
                                      GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }

    static void keep_bottom_left(NativeWindow& w, GdkPoint corner)
    {
        w.bottom_left = corner;
        gtk_window_move(GTK_WINDOW(w.window), corner.x,
                        corner.y - int(std::lround(w.options.height)));
    }

    // Raises the window and gives it the keyboard focus. The request carries
    // the server's time of now: an X server ignores a focus request older than
    // the last focus change, and GTK's own choice of time is the last input
    // event, which may be older than that.
    static void present(GtkWidget* window)
    {
        GdkWindow* native = gtk_widget_get_window(window);
        if (native && GDK_IS_X11_WINDOW(native))
            gtk_window_present_with_time(GTK_WINDOW(window), gdk_x11_get_server_time(native));
        else
            gtk_window_present(GTK_WINDOW(window));
    }

    void each_view(const Visit& visit) override
    {
        for (const auto& [label, native] : windows_)
            visit(label, native->view, gtk_widget_get_visible(native->window));
    }

    // Whether any window is shown, for the threads that emit. Main thread.
    void note_shown()
    {
        bool any = false;
        for (const auto& [name, native] : windows_)
            any = any || gtk_widget_get_visible(native->window);
        events_.note_shown(any);
    }

    // Every way a window is shown or hidden (a close hides it too) ends here.
    static void on_shown(GtkWidget* window, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        self->note_shown();
        if (auto* native =
                static_cast<NativeWindow*>(g_object_get_data(G_OBJECT(window), NATIVE_WINDOW_KEY)))
            self->events_.catch_up(native->view);
    }

    static void on_hidden(GtkWidget*, gpointer data)
    {
        static_cast<GtkWindowsImpl*>(data)->note_shown();
    }

    static void deliver(NativeWindow* w, WindowEvent event)
    {
        if (w->handler) w->handler(event);
    }

    // The window's surface keeps the last frame, and the page draws translucent
    // parts over whatever is there: each frame starts from a cleared surface, or
    // old screens show through and translucent backgrounds whiten frame by frame.
    static gboolean on_draw(GtkWidget* window, cairo_t* cr, gpointer data)
    {
        if (gdk_screen_is_composited(gtk_widget_get_screen(window))) {
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            return FALSE;
        }
        draw_shaped(*static_cast<NativeWindow*>(data), cr);
        return TRUE;
    }

    // Without a compositor a transparent pixel shows black. The page is drawn
    // aside, the window takes the shape of what it drew (more than half opaque),
    // and that is painted over an opaque white, so the window is its cards and
    // nothing else: no black around them, and clicks beside them reach the
    // window below.
    static void draw_shaped(NativeWindow& w, cairo_t* cr)
    {
        const int width = gtk_widget_get_allocated_width(w.window);
        const int height = gtk_widget_get_allocated_height(w.window);
        cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* page_cr = cairo_create(page);
        gtk_container_propagate_draw(GTK_CONTAINER(w.window), GTK_WIDGET(w.view), page_cr);
        cairo_destroy(page_cr);
        cairo_surface_flush(page);

        cairo_region_t* drawn = gdk_cairo_region_create_from_surface(page);
        // A window cut to nothing counts as hidden, and the page stops drawing
        // into it: one pixel of it stays.
        if (cairo_region_is_empty(drawn)) {
            const cairo_rectangle_int_t pixel{0, 0, 1, 1};
            cairo_region_union_rectangle(drawn, &pixel);
        }
        if (w.shape && cairo_region_equal(w.shape, drawn)) {
            cairo_region_destroy(drawn);
        } else {
            gtk_widget_shape_combine_region(w.window, drawn);
            if (w.shape) cairo_region_destroy(w.shape);
            w.shape = drawn;
        }

        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, page, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(page);
    }

    // A compositor that starts or stops changes how every window must draw.
    static void on_composited_changed(GdkScreen*, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        follow_compositing(self->settings_);
        for (auto& [label, native] : self->windows_) {
            if (native->shape) {
                gtk_widget_shape_combine_region(native->window, nullptr);
                cairo_region_destroy(native->shape);
                native->shape = nullptr;
            }
            gtk_widget_queue_draw(native->window);
        }
    }

    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
    {
        deliver(static_cast<NativeWindow*>(data), WindowEvent::FocusGained);
        return FALSE;
    }

    // A focus change may leave the window and come straight back: without a
    // window manager, X moves the focus a window had from the pointer to the
    // window itself when it asks for it, an out and an in that a loaded machine
    // may deliver well after the window was shown. Only a loss that still
    // stands once the events already queued are handled counts.
    // A keyboard grab is told to the window as a focus loss too, though X keeps
    // the focus on it: a global shortcut's key held down is one (the grab lasts
    // till its release), and the window the shortcut showed would hide under the
    // hand that is still pressing it. The window that X still focuses has lost
    // nothing.
    static gboolean on_focus_out(GtkWidget* window, GdkEvent*, gpointer)
    {
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, deliver_lasting_focus_loss, g_object_ref(window),
                        g_object_unref);
        return FALSE;
    }

    static gboolean deliver_lasting_focus_loss(gpointer window)
    {
        auto* native =
            static_cast<NativeWindow*>(g_object_get_data(G_OBJECT(window), NATIVE_WINDOW_KEY));
        if (native && !gtk_window_is_active(GTK_WINDOW(window)) && !holds_x_focus(GTK_WIDGET(window)))
            deliver(native, WindowEvent::FocusLost);
        return G_SOURCE_REMOVE;
    }

    // Whether X has the keyboard focus on `window`. Main thread.
    static bool holds_x_focus(GtkWidget* window)
    {
        GdkWindow* native = gtk_widget_get_window(window);
        if (!native || !GDK_IS_X11_WINDOW(native)) return false;
        Window focus = None;
        int revert_to = 0;
        XGetInputFocus(GDK_WINDOW_XDISPLAY(native), &focus, &revert_to);
        return focus == GDK_WINDOW_XID(native);
    }

    // A window with a handler stays: the handler decides. Without one it closes.
    static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        for (auto& [label, native] : self->windows_) {
            if (native->window != widget) continue;
            if (native->handler) {
                native->handler(WindowEvent::CloseRequested);
            } else {
                const std::string name = label;
                self->forget(name);
            }
            break;
        }
        return TRUE;
    }

    static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data)
    {
        auto* w = static_cast<NativeWindow*>(data);
        deliver(w, w->dragging ? WindowEvent::DragOver : WindowEvent::DragEnter);
        w->dragging = true;
        return FALSE;
    }

    static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data)
    {
        auto* w = static_cast<NativeWindow*>(data);
        w->dragging = false;
        deliver(w, WindowEvent::DragLeave);
    }

    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data)
    {
        auto* w = static_cast<NativeWindow*>(data);
        w->dragging = false;
        deliver(w, WindowEvent::DragDrop);
        return FALSE;
    }

    // A page (or a WebDriver session) closing its view only hides the window:
    // the windows live as long as the program.
    static void on_view_close(WebKitWebView*, gpointer data)
    {
        gtk_widget_hide(static_cast<NativeWindow*>(data)->window);
    }

    // Every load of a view or of a frame in it, every window a page asks for and
    // every response passes here: only the program's pages are shown.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            WebKitURIResponse* response =
                webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            const char* uri = webkit_uri_response_get_uri(response);
            if (uri && is_own_page(uri)) return FALSE;  // Shown as usual.
            refuse(decision, uri);
            return TRUE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool clicked =
            webkit_navigation_action_get_navigation_type(action) ==
                WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_is_user_gesture(action);
        switch (judge_navigation(uri ? uri : "", clicked,
                                 type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
        case PageNavigation::Load:
            webkit_policy_decision_use(decision);
            break;
        case PageNavigation::OpenInBrowser:
            webkit_policy_decision_ignore(decision);
            if (self->options_.open_link) self->options_.open_link(uri);
            break;
        case PageNavigation::Refuse:
            refuse(decision, uri);
            break;
        }
        return TRUE;
    }

    static void refuse(WebKitPolicyDecision* decision, const char* uri)
    {
        webkit_policy_decision_ignore(decision);
        log::warn(log::TARGET_WINDOW, "a view refused to load {}", excerpt(uri ? uri : "", 200));
    }

    // The views share one web process: when it ends (a crash, the system
    // killing it) every view is blank and deaf, and each loads its page again
    // in the process that takes its place.
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer data)
    {
        auto* w = static_cast<NativeWindow*>(data);
        log::warn(log::TARGET_WINDOW, "the web process of the {} window ended ({}); reloading",
                  w->label, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                            : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "ended by the program"
                                                                              : "crashed");
        webkit_web_view_load_uri(view, page_url(w->options.page).c_str());
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data)
    {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "tamsel");
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
    }

    // A session drives the program's own views: it gets the one in front (the
    // onboarding window on a first start, else the panel).
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        for (const char* label : {"onboarding", "panel"}) {
            auto found = self->windows_.find(label);
            if (found != self->windows_.end()) return found->second->view;
        }
        return self->windows_.empty() ? nullptr : self->windows_.begin()->second->view;
    }

    static GdkRectangle primary_geometry()
    {
        GdkRectangle area{0, 0, 0, 0};
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor) gdk_monitor_get_geometry(monitor, &area);
        return area;
    }

    // The work area of the monitor the window is on, else of the primary one.
    static GdkRectangle work_area_of(GtkWidget* window)
    {
        GdkRectangle area = primary_geometry();
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = nullptr;
        if (GdkWindow* native = gtk_widget_get_window(window))
            monitor = gdk_display_get_monitor_at_window(display, native);
        if (!monitor) monitor = gdk_display_get_primary_monitor(display);
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor) gdk_monitor_get_workarea(monitor, &area);
        return area;
    }

    MainThread& main_;
    const GtkWindowsOptions options_;
    PageEvents events_{main_, *this};
    std::shared_ptr<PageBridge> bridge_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* first_view_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    GdkScreen* screen_ = nullptr;
    gulong composited_changed_ = 0;
    // Main thread only.
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
    std::mutex labels_mutex_;
    std::set<std::string, std::less<>> labels_;  // Guarded by labels_mutex_.
};

}  // namespace

std::unique_ptr<GtkWindows> make_gtk_windows(MainThread& main, GtkWindowsOptions options)
{
    return std::make_unique<GtkWindowsImpl>(main, options);
}

}  // namespace tamsel::platform::gtk
