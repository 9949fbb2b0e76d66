#include <dlfcn.h>
#include <glib.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "desktop_module.hpp"

namespace tamsel {

std::filesystem::path desktop_module_path()
{
    std::error_code error;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    // An upgrade may have replaced the file the program runs from.
    constexpr std::string_view deleted = " (deleted)";
    if (self.ends_with(deleted)) self.resize(self.size() - deleted.size());
    if (!error && self == TAMSEL_INSTALLED_PROGRAM_PATH) return TAMSEL_INSTALLED_DESKTOP_MODULE;
    return std::filesystem::path(self).parent_path() /
           std::filesystem::path(TAMSEL_INSTALLED_DESKTOP_MODULE).filename();
}

Result<MakeDesktopPortsFn> load_desktop_module(const std::filesystem::path& path)
{
    void* handle = nullptr;
    std::string why;
    std::atomic<bool> loaded{false};
    GMainContext* context = g_main_context_default();
    std::thread loader([&] {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) why = dlerror();
        loaded.store(true);
        g_main_context_wakeup(context);
    });
    // The wakeup is kept until the next poll, so one sent between the check and
    // the iteration is not lost.
    while (!loaded.load()) g_main_context_iteration(context, TRUE);
    loader.join();
    if (!handle) return fail("desktop_module", "can't load " + path.string() + ": " + why);
    dlerror();
    void* entry = dlsym(handle, MAKE_DESKTOP_PORTS);
    if (!entry)
        return fail("desktop_module",
                    path.string() + " is not this program's desktop module: it has no " +
                        MAKE_DESKTOP_PORTS);
    return reinterpret_cast<MakeDesktopPortsFn>(entry);
}

}  // namespace tamsel
