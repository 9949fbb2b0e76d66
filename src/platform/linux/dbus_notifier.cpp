/*
 * Any thread's notify appends to a mutex-guarded queue and posts a callback to the notifier's own
 * GLib main context; the thread that runs that context's loop drains the queue in order and sends
 * each entry as an asynchronous Notify call on the session bus, which it opens at its first send.
 * Replies come back on the same thread: a success clears the warned flag, a failure logs one
 * warning until the next success. Destruction quits the loop from inside its context, then the
 * thread cancels calls still in flight, waits for each of their replies and drops the bus before
 * join returns.
 */
#include "platform/linux/dbus_notifier.hpp"

#include <pthread.h>

#include <deque>
#include <mutex>
#include <thread>

#include "base/log.hpp"
#include "platform/linux/icon_files.hpp"
#include "platform/linux/notification_daemon.hpp"
#include "platform/linux/session_bus.hpp"
#include "platform/linux/sound_theme.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

constexpr const char* APP_NAME = "Tamsel";
constexpr const char* DESKTOP_ENTRY = "com.tamsel.desktop";
constexpr const char* APP_ICON_NAME = "com.tamsel.desktop";
// How long the daemon may take to answer before the notification counts as lost.
constexpr int NOTIFY_TIMEOUT_MS = 10'000;

// Holds copies of the caller's strings, so they may go away once notify returns.
struct Notification {
    std::string title;
    std::string body;
    std::optional<std::string> sound;
};

// The icon's file as a path, which every daemon reads; else its name.
std::string app_icon()
{
    // A path found in an icon theme directory is preferred; the bare name is the fallback.
    if (auto themes = find_icon_theme_dir(APP_ICON_FILE)) return (*themes / APP_ICON_FILE).string();
    return APP_ICON_NAME;
}

class DbusNotifier final : public Notifier {
public:
    DbusNotifier() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE))
    {
        // Started only in the body, once every member, including cancel_ and app_icon_, is
        // initialised.
        thread_ = std::thread([this] { run(); });
    }

    ~DbusNotifier() override
    {
        // Quitting is posted into the context so that it happens on the notifier's thread, which
        // owns the loop.
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        // After join, run has finished its cleanup, so the loop and context can be released.
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void notify(const std::string& title, const std::string& body,
                const std::optional<std::string>& sound) override
    {
        {
            // The lock covers only the push; sending happens later, on the notifier's thread.
            std::lock_guard guard(queue_mutex_);
            queue_.push_back(Notification{title, body, sound});
        }
        // Each call posts one drain; a drain may find the queue already emptied by an earlier one
        // and then sends nothing.
        g_main_context_invoke(
            context_,
            [](gpointer self) -> gboolean {
                static_cast<DbusNotifier*>(self)->send_queued();
                return G_SOURCE_REMOVE;
            },
            this);
    }

private:
    // On the notifier's thread: sends what is waiting, in order.
    void send_queued()
    {
        std::deque<Notification> waiting;
        {
            std::lock_guard guard(queue_mutex_);
            // Swapping out the queue keeps the lock off during sends; entries pushed meanwhile
            // wait for their own drain.
            waiting.swap(queue_);
        }
        for (const auto& notification : waiting) send(notification);
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "tamsel-notify");
        // Made the thread default so the replies of asynchronous bus calls are dispatched to this
        // context.
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        // Replies still on their way are cancelled; their callbacks run here,
        // before the notifier goes away.
        g_cancellable_cancel(cancel_);
        while (pending_ > 0) g_main_context_iteration(context_, TRUE);
        bus_.reset();
        g_object_unref(cancel_);
        g_main_context_pop_thread_default(context_);
    }

    // On the notifier's thread.
    void send(const Notification& notification)
    {
        // No bus is kept after a failed open, so each later send tries to open it again.
        if (!bus_) {
            auto bus = open_session_bus();
            if (!bus) {
                unavailable(bus.error().message);
                return;
            }
            bus_ = std::move(*bus);
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        // An empty sound, or one the theme lookup does not resolve, adds no sound hint.
        if (notification.sound && !notification.sound->empty()) {
            const auto id = theme_sound_id(*notification.sound);
            if (id)
                g_variant_builder_add(&hints, "{sv}", "sound-name",
                                      g_variant_new_string(std::string(*id).c_str()));
        }
        // The daemon shows the program's icon and finds the program by its
        // desktop entry; without the icon's file installed, its name still
        // reaches daemons that look it up in the icon theme.
        g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(DESKTOP_ENTRY));
        // Notify's arguments: replaces-id 0 asks for a new notification, the null array gives no
        // actions, the hints builder is consumed here, and -1 leaves the expiry to the daemon.
        GVariant* parameters =
            g_variant_new("(susssasa{sv}i)", APP_NAME, 0u, app_icon_.c_str(),
                          notification.title.c_str(), notification.body.c_str(), nullptr, &hints,
                          -1);
        // Counted before the call so that run's shutdown loop waits for this reply.
        ++pending_;
        g_dbus_connection_call(bus_.get(), NOTIFICATIONS_NAME, NOTIFICATIONS_PATH,
                               NOTIFICATIONS_INTERFACE, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, NOTIFY_TIMEOUT_MS, cancel_,
                               &DbusNotifier::on_reply, this);
    }

    static void on_reply(GObject* source, GAsyncResult* result, gpointer data)
    {
        auto* self = static_cast<DbusNotifier*>(data);
        // Decremented before anything else so that every reply, failed or cancelled, ends the wait
        // in run.
        --self->pending_;
        GError* raw = nullptr;
        VariantHandle reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        ErrorHandle error(raw);
        if (reply) {
            self->warned_ = false;
            return;
        }
        // Cancellation only comes from shutdown, so it is not reported as the daemon being
        // unavailable.
        if (!g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            self->unavailable(error_text(raw));
    }

    void unavailable(const std::string& reason)
    {
        // One warning per run of failures: warned_ stays set until a reply succeeds.
        if (warned_) return;
        warned_ = true;
        log::warn(log::TARGET_LIB, "notifications unavailable: {}", reason);
    }

    std::mutex queue_mutex_;
    std::deque<Notification> queue_;
    GMainContext* const context_;
    GMainLoop* const loop_;
    GCancellable* cancel_ = g_cancellable_new();
    const std::string app_icon_ = app_icon();
    // The notifier's thread alone touches these.
    BusHandle bus_;
    bool warned_ = false;
    int pending_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Notifier> make_dbus_notifier()
{
    return std::make_unique<DbusNotifier>();
}

}  // namespace tamsel::platform::linux_desktop
