#pragma once

// The three system-wide shortcuts: Command+Option+N toggles the panel,
// Command+Option+F starts or stops a focus session on the next task,
// Command+Option+T opens the panel ready for a new task.

#include <array>
#include <string_view>

#include "base/result.hpp"
#include "commands/command.hpp"
#include "platform/global_shortcuts.hpp"
#include "shell/panel_control.hpp"
#include "state/data.hpp"

namespace tamsel::shell {

enum class ShortcutAction { OpenMenu, ToggleFocus, AddTask };

struct ShortcutRow {
    platform::Shortcut shortcut;
    ShortcutAction action;
    std::string_view debug_name;    // as log lines name the action
    std::string_view event_action;  // the `action` of the `shortcut` event
};

inline constexpr uint8_t SHORTCUT_MODIFIERS = platform::MOD_SUPER | platform::MOD_ALT;

const std::array<ShortcutRow, 3>& shortcut_table();

// Adds the shortcuts' handler and registers the table, row by row. Failures are
// logged ("global shortcuts unavailable: {}", "couldn't register the {:?}
// shortcut: {}") and leave the program working without them.
void register_shortcuts(platform::GlobalShortcuts& shortcuts,
                        std::function<void(const platform::Shortcut&, platform::KeyState)> handler);

struct ShortcutContext {
    commands::CommandContext& commands;
    PanelControl& panel;
};

// Runs a shortcut's action on a key press; releases, other modifiers and other
// keys are ignored.
void on_shortcut(ShortcutContext& context, const platform::Shortcut& shortcut,
                 platform::KeyState state);

// The task the focus shortcut starts: the open task with the smallest sort_order,
// then the smaller title, then the earlier in the list; none when all are done.
const state::Task* next_task(const state::Data& data);

}  // namespace tamsel::shell
