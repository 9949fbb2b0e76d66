/*
 * Maps three global key combinations to panel and focus actions: register_shortcuts installs the
 * handler and the table's combinations, and on_shortcut finds the row for a pressed key and acts
 * through the PanelControl. Focus toggles run in a state transaction, and every action except
 * hiding the visible menu tells the panel page which action ran, through a shortcut event.
 */
#include "shell/shortcuts.hpp"

#include "base/log.hpp"
#include "base/record.hpp"
#include "commands/command_error.hpp"
#include "commands/focus_commands.hpp"
#include "commands/frame.hpp"
#include "shell/nudge_event.hpp"
#include "state/focus.hpp"

namespace tamsel::shell {

namespace {

using platform::KeyState;
using platform::Shortcut;

constexpr std::string_view EVENT_SHORTCUT = "shortcut";

// The payload of `shortcut`.
struct ShortcutPayload {
    std::string action;
};

}  // namespace
}  // namespace tamsel::shell

namespace tamsel::record {

template <>
struct Record<shell::ShortcutPayload> {
    static constexpr std::string_view name = "ShortcutPayload";
    // Serialises the payload as one field named action, for example the action focus.
    static constexpr auto fields =
        std::make_tuple(field("action", &shell::ShortcutPayload::action));
};

}  // namespace tamsel::record

namespace tamsel::shell {
namespace {

std::string action_payload(std::string_view action)
{
    return record::to_compact_text(ShortcutPayload{std::string(action)});
}

Result<void> toggle_focus(state::Data& data, state::Instant now)
{
    // A running focus ends as notdone, so the same key both starts and stops a session.
    if (data.focus) {
        state::end_focus(data, now, "notdone");
        return {};
    }
    const state::Task* task = next_task(data);
    if (task == nullptr) return tl::unexpected(commands::err_invalid("Add a task first."));
    // The session starts on the next task with that task's estimate.
    return commands::try_start_focus(data, now, task->id, task->est_minutes, false);
}

void emit_action(PanelControl& panel, std::string_view action)
{
    panel.emit_to_window(WINDOW_PANEL, EVENT_SHORTCUT, action_payload(action));
}

}  // namespace

const std::array<ShortcutRow, 3>& shortcut_table()
{
    // Built once on the first call; on_shortcut matches rows by key alone, so each key appears
    // once.
    static const std::array<ShortcutRow, 3> rows{{
        {{SHORTCUT_MODIFIERS, "KeyN"}, ShortcutAction::OpenMenu, "OpenMenu", "open"},
        {{SHORTCUT_MODIFIERS, "KeyF"}, ShortcutAction::ToggleFocus, "ToggleFocus", "focus"},
        {{SHORTCUT_MODIFIERS, "KeyT"}, ShortcutAction::AddTask, "AddTask", "add_task"},
    }};
    return rows;
}

void register_shortcuts(platform::GlobalShortcuts& shortcuts,
                        std::function<void(const Shortcut&, KeyState)> handler)
{
    // If the handler cannot be installed, no combination is registered.
    if (auto started = shortcuts.start(std::move(handler)); !started) {
        log::warn(log::TARGET_SHELL, "global shortcuts unavailable: {}", started.error().message);
        return;
    }
    for (const auto& row : shortcut_table()) {
        // One failed combination is logged and the others are still registered.
        if (auto registered = shortcuts.register_shortcut(row.shortcut); !registered)
            log::warn(log::TARGET_SHORTCUTS, "couldn't register the {} shortcut: {}",
                      row.debug_name, registered.error().message);
    }
}

// Open tasks with sort orders 2 "b", 1 "z" and 1 "a" give 1 "a": the lowest order first, then the
// smaller title.
const state::Task* next_task(const state::Data& data)
{
    const state::Task* best = nullptr;
    for (const auto& task : data.tasks) {
        if (!state::is_open(task)) continue;
        // Strictly better only: a full tie keeps the earlier task.
        if (best == nullptr || task.sort_order < best->sort_order ||
            (task.sort_order == best->sort_order && task.title < best->title))
            best = &task;
    }
    return best;
}

void on_shortcut(ShortcutContext& context, const Shortcut& shortcut, KeyState state)
{
    // Releases and other modifier sets are ignored.
    if (state != KeyState::Pressed || shortcut.modifiers != SHORTCUT_MODIFIERS) return;
    const ShortcutRow* row = nullptr;
    for (const auto& r : shortcut_table())
        if (r.shortcut.key == shortcut.key) row = &r;
    if (row == nullptr) return;

    PanelControl& panel = context.panel;
    bool visible = panel.panel_visible();
    switch (row->action) {
    case ShortcutAction::OpenMenu:
        // The open shortcut toggles: a visible panel is hidden, with no event sent.
        if (visible) {
            panel.hide_panel_window();
            return;
        }
        emit_action(panel, row->event_action);
        panel.place_panel();
        return;
    case ShortcutAction::AddTask:
        emit_action(panel, row->event_action);
        panel.navigate_panel("today");
        return;
    case ShortcutAction::ToggleFocus: {
        // The page hears focus and moves even when the toggle fails: to active on success, to
        // today otherwise.
        auto toggled = commands::run_in_transaction(context.commands, toggle_focus);
        if (!toggled)
            log::warn(log::TARGET_STATE, "couldn't start focus from the shortcut: {}",
                      toggled.error().text());
        emit_action(panel, row->event_action);
        panel.navigate_panel(toggled ? "active" : "today");
        return;
    }
    }
}

}  // namespace tamsel::shell
