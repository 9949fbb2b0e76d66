#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/global_shortcuts.hpp"

namespace tamsel::platform::gtk {

// System-wide shortcuts: key grabs on the X11 root window, taken through GDK's
// display. Command is Super and Option is Alt. X11 reports presses only: the
// handler gets KeyState::Pressed. Must be used on the GTK main thread after GTK
// is initialised; start fails where there is no X11 display (as under Wayland),
// register_shortcut where the keys are taken or unknown.
//
// The grabs follow the keyboard: when its keys or modifiers move, a shortcut is
// grabbed on its new keys before its old ones are let go, and a change that
// leaves its keys where they were leaves its grabs alone, so no press of a
// shortcut ever finds it ungrabbed.
std::unique_ptr<GlobalShortcuts> make_x11_shortcuts();

// The shortcut as GTK names accelerators: "<Super><Alt>N" for Super+Alt+KeyN;
// an error for a key name that is not "Key<letter>" or "Digit<digit>".
[[nodiscard]] Result<std::string> shortcut_accelerator(const Shortcut& shortcut);

}  // namespace tamsel::platform::gtk
