#include "platform/gtk/gtk_windows.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>
#include <set>

#include "base/log.hpp"
#include "platform/gtk/main_call.hpp"
#include "platform/gtk/native_window.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/page_context.hpp"
#include "platform/gtk/page_events.hpp"
#include "platform/gtk/page_policy.hpp"
#include "platform/gtk/page_scheme.hpp"
#include "platform/gtk/view_loads.hpp"
#include "platform/gtk/window_drawing.hpp"
#include "platform/gtk/window_events.hpp"
#include "platform/gtk/window_placement.hpp"
#include "platform/linux/file_pages.hpp"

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

// How long every window stays hidden before the program drops its mappings of
// the library pages that drawing them used (see file_pages.hpp).
constexpr guint DROP_PAGES_AFTER_S = 10;

class GtkWindowsImpl final : public GtkWindows, private PageViews {
public:
    GtkWindowsImpl(MainThread& main, GtkWindowsOptions options)
        : main_(main), options_(options), bridge_(std::make_shared<PageBridge>(main))
    {
        context_ = make_page_context();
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
        if (drop_pages_source_) g_source_remove(drop_pages_source_);
        if (screen_) g_signal_handler_disconnect(screen_, composited_changed_);
        // Their handlers would look at windows already destroyed.
        for (auto& [label, native] : windows_)
            g_signal_handlers_disconnect_by_data(native->window, this);
        // A focus loss still waiting for the loop holds the GTK window beyond
        // this: it must not find the window's record there (as in forget).
        for (auto& [label, native] : windows_) {
            g_object_set_data(G_OBJECT(native->window), NATIVE_WINDOW_KEY, nullptr);
            gtk_widget_destroy(native->window);
            free_shape(*native);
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
            note_shown();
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
            gtk::center(w);
            return {};
        });
    }

    Result<void> set_logical_position(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            move_to(w, screen_point(w, p, Pixels::Logical));
            return {};
        });
    }

    Result<void> set_physical_position(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            move_to(w, screen_point(w, p, Pixels::Physical));
            return {};
        });
    }

    Result<void> set_logical_bottom_left(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            keep_bottom_left(w, screen_point(w, p, Pixels::Logical));
            return {};
        });
    }

    Result<void> set_physical_bottom_left(std::string_view label, Point p) override
    {
        return with_window(label, [p](NativeWindow& w) -> Result<void> {
            keep_bottom_left(w, screen_point(w, p, Pixels::Physical));
            return {};
        });
    }

    Result<void> set_size(std::string_view label, double width, double height) override
    {
        return with_window(label, [width, height](NativeWindow& w) -> Result<void> {
            gtk::set_size(w, width, height);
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
        make_transparent(window);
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
        const int width = int(std::lround(options.width));
        const int height = int(std::lround(options.height));
        gtk_widget_set_size_request(GTK_WIDGET(native->view), width, height);
        gtk_window_set_default_size(gtk_window, width, height);
        fix_size(gtk_window, width, height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native->view));
        gtk_widget_show(GTK_WIDGET(native->view));

        NativeWindow* raw = native.get();
        g_object_set_data(G_OBJECT(window), NATIVE_WINDOW_KEY, raw);
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect_after(window, "show", G_CALLBACK(on_shown), this);
        g_signal_connect_after(window, "hide", G_CALLBACK(on_hidden), this);
        forward_window_events(*raw);
        draw_window(*raw);
        guard_view_loads(*raw, options_.open_link);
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
        free_shape(*native);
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
        if (!any && !drop_pages_source_) {
            drop_pages_source_ = g_timeout_add_seconds(DROP_PAGES_AFTER_S, on_hidden_a_while, this);
        } else if (any && drop_pages_source_) {
            g_source_remove(drop_pages_source_);
            drop_pages_source_ = 0;
        }
    }

    // Every window has stayed hidden: the pages that drawing them mapped go
    // until they are drawn again. A page still loading looks again later.
    static gboolean on_hidden_a_while(gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        for (const auto& [name, native] : self->windows_)
            if (webkit_web_view_is_loading(native->view)) return G_SOURCE_CONTINUE;
        self->drop_pages_source_ = 0;
        const auto dropped = linux_desktop::drop_file_pages();
        if (!dropped)
            log::warn(log::TARGET_WINDOW, "can't drop the windows' file pages: {}",
                      dropped.error().message);
        else
            log::debug(log::TARGET_WINDOW, "dropped {} KiB of file pages in {} mappings",
                       dropped->resident_kb, dropped->mappings);
        return G_SOURCE_REMOVE;
    }

    // Every way a window is shown or hidden (a close hides it too) ends here.
    static void on_shown(GtkWidget* window, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        self->note_shown();
        if (NativeWindow* native = native_window_of(window)) self->events_.catch_up(native->view);
    }

    static void on_hidden(GtkWidget*, gpointer data)
    {
        static_cast<GtkWindowsImpl*>(data)->note_shown();
    }

    // A compositor that starts or stops changes how every window must draw.
    static void on_composited_changed(GdkScreen*, gpointer data)
    {
        auto* self = static_cast<GtkWindowsImpl*>(data);
        follow_compositing(self->settings_);
        for (auto& [label, native] : self->windows_) drop_shape(*native);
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

    MainThread& main_;
    const GtkWindowsOptions options_;
    PageEvents events_{main_, *this};
    std::shared_ptr<PageBridge> bridge_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* first_view_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    GdkScreen* screen_ = nullptr;
    gulong composited_changed_ = 0;
    // Drops the file pages once every window has been hidden a while; main thread.
    guint drop_pages_source_ = 0;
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
