#pragma once

// The half of `tamsel` that stands on GTK and WebKitGTK, in a module of its
// own (tamsel-desktop.so) that the program loads once its tray icon is on the
// session bus: loading GTK, WebKit and the objects they need and opening the
// display take most of a second, and the icon need not wait for them. The
// module makes every port the program has not made by then: the windows with
// their pages, the screens, the tray's windowing side, and the session's
// services (notifications, the autostart entry, the front app, sounds, the
// hosts file's privileged path, the shortcuts, the browser).
//
// The program and its module are built together: the module is found beside
// the program, or for the installed program where it was installed. The module
// has its own copies of the program's objects it uses, kept to itself: only its
// entry point is exported (src/app/CMakeLists.txt).

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/embedded_asset.hpp"
#include "base/result.hpp"
#include "linux_session_ports.hpp"
#include "platform/gtk/gtk_tray.hpp"
#include "platform/gtk/gtk_windows.hpp"
#include "platform/link_opener.hpp"
#include "platform/main_thread.hpp"
#include "platform/screens.hpp"

namespace tamsel {

struct DesktopModuleOptions {
    LinuxSessionOptions session;
    // The embedded pages; they outlive the module's ports.
    std::span<const EmbeddedAsset> pages;
    // WebKitWebDriver may drive the windows' views (tests only).
    bool allow_automation = false;
};

// What the module makes, on the main thread.
struct DesktopModulePorts {
    LinuxSessionPorts session;
    std::unique_ptr<platform::LinkOpener> browser;
    std::unique_ptr<platform::Screens> screens;
    std::unique_ptr<platform::gtk::GtkWindows> windows;
    std::unique_ptr<platform::gtk::TrayDesktop> tray;
};

// The error code when GTK finds no display to open.
inline constexpr const char* NO_DISPLAY = "no_display";

// The module's one entry point, by this name: opens the display (GTK on X11)
// and makes the ports. Fails with NO_DISPLAY without a display, else as the
// session's ports do. Main thread, before its main loop runs.
using MakeDesktopPortsFn = void (*)(platform::MainThread& main, const DesktopModuleOptions& options,
                                    Result<DesktopModulePorts>& out);
inline constexpr const char* MAKE_DESKTOP_PORTS = "tamsel_make_desktop_ports";

// Where this program's module is: for the installed program the path it was
// installed to, else beside the running program.
std::filesystem::path desktop_module_path();

// Loads the module at `path` and finds its entry point. The objects are loaded
// on a thread of their own while this thread's GLib main context keeps
// running, so the bus's calls to what is already served (the tray icon) are
// answered meanwhile. Fails naming the path and what is wrong: missing, not a
// module, no entry point. Main thread; the module stays loaded for good.
[[nodiscard]] Result<MakeDesktopPortsFn> load_desktop_module(const std::filesystem::path& path);

}  // namespace tamsel
