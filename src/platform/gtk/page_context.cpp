#include "platform/gtk/page_context.hpp"

namespace tamsel::platform::gtk {

WebKitWebContext* make_page_context()
{
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, PAGE_MEMORY_POLL_SECONDS);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                    data, "memory-pressure-settings", memory,
                                                    nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data);
    // The pages come from memory and are never navigated away from: no
    // page cache and the smallest memory caches.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

}  // namespace tamsel::platform::gtk
