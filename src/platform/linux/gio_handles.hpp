#pragma once

// Owning handles for the GLib objects the session services hold.

#include <gio/gio.h>

#include <memory>
#include <string>

namespace tamsel::platform::linux_desktop {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using BusHandle = std::unique_ptr<GDBusConnection, GObjectUnref>;
using VariantHandle = std::unique_ptr<GVariant, GVariantUnref>;
using ErrorHandle = std::unique_ptr<GError, GErrorFree>;

// The message of a GError, or `fallback` for none.
inline std::string error_text(const GError* error, const char* fallback = "unknown error")
{
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

}  // namespace tamsel::platform::linux_desktop
