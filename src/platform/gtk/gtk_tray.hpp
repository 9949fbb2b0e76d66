#pragma once

// The tray icon on a Linux desktop: a StatusNotifierItem on the session bus with
// its menu exported over com.canonical.dbusmenu. The desktop's tray host (a
// StatusNotifierWatcher) draws it; a left click arrives as Activate(x, y) and
// reaches the click handler, the menu's entries reach the menu handler, both on
// the main thread. The title is the label hosts draw beside the icon and the
// title of its tooltip (most hosts draw no label). The icon is given by name, a
// symbolic icon hosts recolour for their bar, and as a pixmap for hosts that
// read only pixmaps; attention (the off step of a flash) blanks both and sets
// the item's status to NeedsAttention.
//
// Hosts never tell where the icon is, only where a click was: a click's
// rectangle is the host's point (physical pixels, no size), and rect() answers
// the last point a host gave. A host that gives 0, 0 knows no point: that click's
// rectangle is the pointer's position (the click was there), and rect() keeps
// the last point a host gave.
//
// The item needs GLib and the session bus only, no GTK: the program puts it on
// the bus before it loads its windows (announce), and the windowing side that
// comes later answers where the pointer is and pops up the menu (use_desktop).
//
// announce() and create() run on the main thread, whose GLib main context
// serves the bus.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tray_icon.hpp"

namespace tamsel::platform::gtk {

// What the tray asks of the windowing side. Main thread.
class TrayDesktop {
public:
    virtual ~TrayDesktop() = default;
    // Where the pointer is on the root window; none without a display or a pointer.
    virtual std::optional<std::pair<int, int>> pointer_position() = 0;
    // Pops up a menu of these entries at the point (x, y) of the root window;
    // the entry chosen reaches `chose` with its id.
    virtual void pop_up_menu(const std::vector<TrayMenuItem>& entries, int x, int y,
                             std::function<void(const std::string& id)> chose) = 0;
};

class StatusNotifierTray : public TrayIcon {
public:
    // Puts the item on the bus at once with the look it will have (`look`'s id,
    // icon, tooltip and menu; its handlers are not used), so that the host
    // draws the icon while the rest of the program is made. create() takes it
    // over later: its options replace the look (a host is told of what
    // differs), and a click or a menu entry chosen before is handed to its
    // handlers once the main loop runs again. Until then the icon does not
    // exist for the port's other calls. Fails only when the item cannot be
    // described on the bus; without a session bus it warns and does nothing.
    [[nodiscard]] virtual Result<void> announce(TrayOptions look) = 0;
    // The windowing side, which outlives the tray. Without it a click without
    // the host's point has no rectangle and ContextMenu pops up nothing.
    virtual void use_desktop(TrayDesktop& desktop) = 0;
    // Whether a tray host shows the icon now. False: nobody shows it (a warning
    // was logged), so the program must show its panel as an ordinary window to
    // stay usable.
    virtual bool shown_by_host() const = 0;
    // Called on the main thread each time that answer changes: a host that
    // starts after the program (at login, or a panel restarting) took the icon,
    // or the host went away.
    virtual void on_host_change(std::function<void(bool shown)> handler) = 0;
    // Writes out what waits to go on the item's bus connection (the answer to
    // the host's last call among it) and comes back once it is out: the
    // process may end right after, and GDBus's own thread writes the answers,
    // at times after the main thread went on. Main thread; without a bus it
    // does nothing.
    virtual void flush() = 0;
};

std::unique_ptr<StatusNotifierTray> make_status_notifier_tray();

}  // namespace tamsel::platform::gtk
