#pragma once

// The tray icon "main": its menu (open, quit), the left click that toggles the
// panel, the flash that draws attention, and the engine's view of it (the
// countdown title and the flash).

#include <string>

#include "platform/tray_icon.hpp"
#include "platform/tray_title.hpp"
#include "shell/shell.hpp"

namespace tamsel::shell {

inline constexpr const char* MAIN_TRAY = "main";

// The icon with id "main" exists.
bool main_tray(Shell& shell);

// A menu item chosen (main thread): "open" places the panel; "quit" navigates the
// panel to "blocked" while a block is in force, else ends the process with 0.
void on_tray_menu_event(Shell& shell, const std::string& item_id);

// A click on the icon (main thread): a left-button release hides a visible panel,
// or places it under the mouse unless it was hidden by a focus loss less than
// 300 ms ago (that click itself took the focus away).
void on_tray_icon_event(Shell& shell, const platform::TrayClick& click);

// Makes the icon flash until at least now plus `seconds`; starts the flash loop
// when none runs. Any thread.
void flash_tray(Shell& shell, unsigned seconds);

// One step of the flash loop: answers whether the loop is done. `blank` says
// which frame this step shows while the flash runs.
bool tray_flash_step(Shell& shell, bool blank);

// The engine's tray: puts each title it is given on the icon (the engine sends
// a title only when it changed), and flashes through `flash_tray`.
class ShellTrayTitle final : public platform::TrayTitle {
public:
    explicit ShellTrayTitle(Shell& shell) : shell_(shell) {}
    void set_tray_title(const std::string& title) override;
    void flash_tray(int seconds) override;

private:
    Shell& shell_;
};

}  // namespace tamsel::shell
