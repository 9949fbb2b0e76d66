#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/global_shortcuts.hpp"

namespace tamsel::platform::gtk {

// System-wide shortcuts grabbed on the X11 root window through keybinder-3.0.
// Command is Super and Option is Alt. X11 reports presses only: the handler gets
// KeyState::Pressed. Must be used on the GTK main thread after GTK is
// initialised; start fails where keybinder cannot grab (no X11 display, as
// under Wayland), register_shortcut where the keys are taken or unknown.
std::unique_ptr<GlobalShortcuts> make_keybinder_shortcuts();

// The keybinder accelerator for a shortcut: "<Super><Alt>N" for Super+Alt+KeyN;
// an error for a key name that is not "Key<letter>" or "Digit<digit>".
[[nodiscard]] Result<std::string> keybinder_accelerator(const Shortcut& shortcut);

}  // namespace tamsel::platform::gtk
