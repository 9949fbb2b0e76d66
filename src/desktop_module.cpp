// tamsel-desktop.so: the ports of the Linux desktop program that need GTK.

#include "desktop_module.hpp"

#include <gtk/gtk.h>

#include "base/log.hpp"
#include "base/try.hpp"

#include "platform/gtk/gtk_screens.hpp"
#include "platform/gtk/tray_popup.hpp"
#include "platform/linux/xdg_link_opener.hpp"

namespace {

using namespace tamsel;

Result<DesktopModulePorts> make_ports(platform::MainThread& main,
                                      const DesktopModuleOptions& options)
{
    // Windows are placed at screen coordinates and kept above others, which
    // only X11 lets a program do; a Wayland session runs it through XWayland.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return fail(NO_DISPLAY, "no X11 display to open");

    DesktopModulePorts ports;
    ports.session = TAMSEL_TRY(make_linux_session_ports(options.session));
    ports.browser = platform::linux_desktop::make_xdg_link_opener(*ports.session.runner);
    ports.screens = platform::gtk::make_gtk_screens(main);
    ports.tray = platform::gtk::make_gtk_tray_desktop();
    // A web link clicked in a page opens in the user's browser, never in the page's window.
    ports.windows = platform::gtk::make_gtk_windows(
        main, platform::gtk::GtkWindowsOptions{
                  options.pages, options.allow_automation,
                  [&browser = *ports.browser](const std::string& url) {
                      if (auto opened = browser.open_link(url); !opened)
                          log::warn(log::TARGET_SHELL, "can't open a link: {}",
                                    opened.error().text());
                  }});
    return ports;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void tamsel_make_desktop_ports(
    platform::MainThread& main, const DesktopModuleOptions& options,
    Result<DesktopModulePorts>& out)
{
    // The module's log lines go where the program's do; it keeps its own
    // copy of the logger.
    log::install_stderr_logger();
    out = make_ports(main, options);
}
