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
// create() runs on the main thread, whose GLib main context serves the bus.

#include <functional>
#include <memory>

#include "platform/tray_icon.hpp"

namespace tamsel::platform::gtk {

class StatusNotifierTray : public TrayIcon {
public:
    // Whether a tray host shows the icon now. False: nobody shows it (a warning
    // was logged), so the program must show its panel as an ordinary window to
    // stay usable.
    virtual bool shown_by_host() const = 0;
    // Called on the main thread each time that answer changes: a host that
    // starts after the program (at login, or a panel restarting) took the icon,
    // or the host went away.
    virtual void on_host_change(std::function<void(bool shown)> handler) = 0;
};

std::unique_ptr<StatusNotifierTray> make_status_notifier_tray();

}  // namespace tamsel::platform::gtk
