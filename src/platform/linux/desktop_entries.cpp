/*
 * Each public function reads GIO's full list of installed applications afresh, keeps the visible
 * desktop entries with their name, id, StartupWMClass and executable file name lowercased, and
 * matches against that list. Nothing is cached, so a newly installed entry shows up on the next
 * call.
 */
#include "platform/linux/desktop_entries.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "base/text_case.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// Deleter that drops the reference the Entry holds.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, Unref>;

struct Entry {
    AppInfo info;
    std::string name;
    std::string id;          // without ".desktop"
    std::string wm_class;    // lower case
    std::string executable;  // the file name, lower case
};

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

std::vector<Entry> entries()
{
    std::vector<Entry> out;
    GList* all = g_app_info_get_all();
    for (GList* it = all; it; it = it->next) {
        // App infos that are not desktop entries are skipped, as are hidden entries.
        auto* info = G_IS_DESKTOP_APP_INFO(it->data) ? G_DESKTOP_APP_INFO(it->data) : nullptr;
        if (!info || g_desktop_app_info_get_is_hidden(info)) continue;
        Entry entry;
        // An own reference is taken because the list and its references are freed when the loop
        // ends.
        entry.info.reset(G_DESKTOP_APP_INFO(g_object_ref(info)));
        entry.name = text(g_app_info_get_name(G_APP_INFO(info)));
        entry.id = text(g_app_info_get_id(G_APP_INFO(info)));
        // "firefox.desktop" becomes "firefox"; 8 is the suffix's length.
        if (entry.id.ends_with(".desktop")) entry.id.resize(entry.id.size() - 8);
        entry.wm_class = to_lower(text(g_desktop_app_info_get_startup_wm_class(info)));
        const std::string exe = text(g_app_info_get_executable(G_APP_INFO(info)));
        // "/usr/bin/Firefox" gives "firefox"; an executable without a slash is taken whole.
        entry.executable = to_lower(exe.substr(exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/') + 1));
        out.push_back(std::move(entry));
    }
    g_list_free_full(all, g_object_unref);
    return out;
}

const Entry* entry_of(const std::vector<Entry>& all, const WindowOwner& owner)
{
    const std::string klass = to_lower(owner.klass);
    const std::string instance = to_lower(owner.instance);
    const std::string process = to_lower(owner.process);
    for (const Entry& e : all)
        if (!e.wm_class.empty() && (e.wm_class == klass || e.wm_class == instance)) return &e;
    // Tried in this order, so an entry matched by the process name wins over one matched by the
    // instance or class.
    for (const std::string& wanted : {process, instance, klass}) {
        if (wanted.empty()) continue;
        for (const Entry& e : all)
            if (e.executable == wanted) return &e;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> desktop_app_name(const WindowOwner& owner)
{
    const auto all = entries();
    const Entry* entry = entry_of(all, owner);
    if (!entry || entry->name.empty()) return std::nullopt;
    return entry->name;
}

std::vector<std::string> window_names_of(std::string_view name)
{
    const std::string wanted = to_lower(name);
    // The name itself comes first, so the list is never empty even when no entry matches; every
    // entry carrying that name adds its aliases, and duplicates may occur.
    std::vector<std::string> out{wanted};
    for (const Entry& e : entries()) {
        if (to_lower(e.name) != wanted) continue;
        for (const std::string& alias : {e.wm_class, to_lower(e.id), e.executable})
            if (!alias.empty()) out.push_back(alias);
    }
    return out;
}

Result<void> launch_desktop_app(std::string_view name)
{
    const std::string wanted = to_lower(name);
    const auto all = entries();
    const Entry* found = nullptr;
    for (const Entry& e : all)
        if (to_lower(e.name) == wanted) found = found ? found : &e;
    // Aliases are looked at only when no displayed name matched; the first alias match wins.
    for (const Entry& e : all)
        if (!found && (e.wm_class == wanted || to_lower(e.id) == wanted || e.executable == wanted))
            found = &e;
    if (!found) return fail("not_found", "no application named " + std::string(name));
    GError* error = nullptr;
    // Launched with no files and no launch context.
    if (!g_app_info_launch(G_APP_INFO(found->info.get()), nullptr, nullptr, &error)) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return fail("io", "could not start " + found->name + ": " + message);
    }
    return {};
}

}  // namespace tamsel::platform::linux_desktop
