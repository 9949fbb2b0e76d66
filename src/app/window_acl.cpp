/*
 * Holds the fixed permission table for framework commands called from the pages. It lists the
 * window labels that may call framework commands and the command keys that any of them may use.
 * The dispatcher can list both sets, test a window and key pair, recognise a framework command by
 * its prefix, and build the refusal text. Every check is a linear scan of constant arrays, so the
 * tables carry no ordering requirement.
 */
#include "app/window_acl.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tamsel::app {

namespace {

// The labels of the windows the table covers. A window not listed here is refused every key,
// whatever the key list holds.
constexpr std::array<std::string_view, 4> WINDOWS = {"banner", "marquee", "onboarding", "panel"};

// The resolved table: the default sets of the core families and of the plugins,
// plus seven window permissions (close, hide, show, set focus, set size, set
// ignore cursor events, start dragging).
constexpr std::array<std::string_view, 136> KEYS = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:app|framework_version",
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    "plugin:deep-link|get_current",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:process|exit",
    "plugin:process|restart",
    "plugin:resources|close",
    "plugin:shell|open",
    "plugin:store|clear",
    "plugin:store|delete",
    "plugin:store|entries",
    "plugin:store|get",
    "plugin:store|get_store",
    "plugin:store|has",
    "plugin:store|keys",
    "plugin:store|length",
    "plugin:store|load",
    "plugin:store|reload",
    "plugin:store|reset",
    "plugin:store|save",
    "plugin:store|set",
    "plugin:store|values",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|set_ignore_cursor_events",
    "plugin:window|set_size",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
};

}  // namespace

std::span<const std::string_view> permitted_windows()
{
    // Returns a view over the constant array, valid for the whole process.
    return WINDOWS;
}

std::span<const std::string_view> allowed_command_keys()
{
    // The keys in their declared order, which is not sorted. For example,
    // "plugin:app|framework_version" follows "plugin:app|version". Callers must not binary-search
    // this view.
    return KEYS;
}

bool acl_allows(std::string_view window, std::string_view key)
{
    // Both lookups use std::find, so a new key or window can go anywhere in its array. There is no
    // per-window table: any listed window may call any listed key. For example, ("panel",
    // "plugin:window|hide") is allowed, while ("settings", "plugin:window|hide") is refused
    // because of the window alone. The name is not checked for the framework prefix here.
    return std::find(WINDOWS.begin(), WINDOWS.end(), window) != WINDOWS.end() &&
           std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end();
}

bool is_framework_command(std::string_view name)
{
    // rfind with position 0 only tests a match at the very start. "plugin:window|show" is a
    // framework command; "xplugin:a" and "get_state" are not.
    return name.rfind("plugin:", 0) == 0;
}

std::string not_allowed_by_acl(std::string_view name)
{
    // The text is the refusal a page receives. For "plugin:fs|read" it reads "Command
    // plugin:fs|read not allowed by ACL".
    return fmt::format("Command {} not allowed by ACL", name);
}

}  // namespace tamsel::app
