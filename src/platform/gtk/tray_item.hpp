#pragma once

// The StatusNotifierItem behind the tray port of gtk_tray.hpp: its state, and
// which file beside it does what with it:
//   gtk_tray.cpp         the port's calls: the look, a click and a menu entry
//                        handed to the program, the item put on the bus
//   tray_item_bus.cpp    the item's description on the bus, its object and
//                        name, its signals and the answers to the host's calls
//   tray_held_calls.cpp  what waits: calls before the program took the item
//                        over, property reads until the menu is on the bus
//   tray_host_watch.cpp  the tray host: registering with it, whether one shows
//                        the item
//   tray_pixmap.hpp      the icon's pixmaps; tray_menu.hpp the exported menu
// Main thread, but for the members guarded by mutex_ (the port's calls may come
// from other threads).

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/gtk/gtk_tray.hpp"
#include "platform/gtk/tray_menu.hpp"
#include "platform/gtk/tray_pixmap.hpp"

namespace tamsel::platform::gtk {

inline constexpr const char* ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* MENU_PATH = "/MenuBar";
inline constexpr const char* STATUS_ACTIVE = "Active";
inline constexpr const char* STATUS_ATTENTION = "NeedsAttention";
inline constexpr int BUS_CALL_TIMEOUT_MS = 2000;

// The error of a GLib call, which it frees.
Error glib_error(GError* error, const char* what);

// A host's call or a menu entry chosen before the program took the icon over.
struct HeldCall {
    std::string method;  // "Activate", "ContextMenu", or "chose" for a menu entry
    int x = 0;
    int y = 0;
    std::string id;
};

class TrayItem final : public StatusNotifierTray {
public:
    TrayItem() = default;
    ~TrayItem() override;

    Result<void> announce(TrayOptions look) override;
    void use_desktop(TrayDesktop& desktop) override;
    Result<void> create(TrayOptions options) override;
    bool exists(const std::string& id) override;
    Result<void> set_title(const std::string& title) override;
    Result<void> set_icon(const Image& image) override;
    Result<void> set_icon_as_template(bool is_template) override;
    Result<void> set_attention(bool attention) override;
    Result<Rect> rect() override;
    bool shown_by_host() const override;
    void on_host_change(std::function<void(bool shown)> handler) override;
    void flush() override;

    void chose(const std::string& id);

private:
    // gtk_tray.cpp
    Result<void> go_on_bus();
    void export_menu(const std::vector<TrayMenuItem>& items);
    bool created() const;
    void clicked(int x, int y);
    void pop_up_menu(int x, int y);

    // tray_item_bus.cpp
    Result<void> export_item();
    void emit(const char* signal, GVariant* params = nullptr);
    GVariant* property(const char* name);
    void method(const char* name, GVariant* params, GDBusMethodInvocation* invocation);
    void answer_properties(GDBusMethodInvocation* invocation);
    std::string tooltip_title() const;  // mutex_ held.
    static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* name, GVariant* params, GDBusMethodInvocation* invocation,
                          gpointer self);

    // tray_held_calls.cpp
    void hand_over_held_calls();
    static gboolean on_held_calls(gpointer self);
    void properties_call(GDBusMethodInvocation* invocation);
    static gboolean on_menu_look(gpointer self);

    // tray_host_watch.cpp
    void watch_for_host();
    void host_changed(bool shown);
    void register_with(const std::string& owner);
    static void on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_host_vanished(GDBusConnection*, const gchar*, gpointer self);
    static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

    // Set by create() on the main thread, then only read.
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    guint object_id_ = 0;
    guint host_watch_ = 0;
    GCancellable* cancel_ = g_cancellable_new();
    DbusmenuServer* menu_server_ = nullptr;
    TrayDesktop* desktop_ = nullptr;    // Main thread only.
    std::vector<HeldCall> held_calls_;  // Main thread only: calls before create().
    guint held_source_ = 0;             // Main thread only: the hand-over, when due.
    std::string bus_name_;        // Ours when the bus gave it; else empty.
    // The icon by name for hosts that recolour it to suit their bar, from the
    // theme directory installed with the program; empty when none was found.
    std::string icon_name_;
    std::string icon_theme_path_;
    std::function<void(bool)> on_host_change_;  // Main thread only.
    std::string registered_with_;  // Main thread only: the host's unique name, or empty.
    // The menu exported now is the last; one it replaced stays, as the bus's
    // items of it may still be in use. Main thread only.
    std::list<TrayMenu> menus_;
    // Main thread only: whether property calls wait for the menu (until it is on
    // the bus, or waiting gave up), those held, the source that looks for the
    // menu, and since when it looks.
    bool properties_wait_ = true;
    std::vector<GDBusMethodInvocation*> held_;
    guint menu_look_ = 0;
    gint64 menu_look_since_ = 0;

    mutable std::mutex mutex_;
    std::optional<TrayOptions> options_;  // Guarded by mutex_: the look, announced or created.
    bool created_ = false;                // Guarded by mutex_.
    std::optional<Pixmap> icon_;          // Guarded by mutex_.
    std::optional<Pixmap> attention_;     // Guarded by mutex_.
    std::string status_ = STATUS_ACTIVE;  // Guarded by mutex_.
    bool blanked_ = false;                // Guarded by mutex_: the off step of a flash.
    std::string label_;                   // Guarded by mutex_.
    std::optional<Rect> host_point_;      // Guarded by mutex_.
    bool shown_by_host_ = false;          // Guarded by mutex_.
};

}  // namespace tamsel::platform::gtk
