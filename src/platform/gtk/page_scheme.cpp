/*
 * Serves the embedded pages under the program's own scheme. register_page_scheme gives WebKit the
 * answer_request callback along with a heap-held table of the asset span, which is deleted when
 * the context drops the scheme. It also marks the scheme secure and CORS-enabled. Each request's
 * path is looked up, decompressed, and answered with status 200, the file's content type and the
 * content policy header. A missing file or a failed decompression finishes the request with a GIO
 * error instead.
 */
#include "platform/gtk/page_scheme.hpp"

#include <gio/gio.h>

#include <memory>

#include "base/asset_files.hpp"

namespace tamsel::platform::gtk {
namespace {

struct SchemeTable {
    std::span<const EmbeddedAsset> pages;
};

// A path not in the table is tried again with ".html", as the pages' own links
// name them without it.
const EmbeddedAsset* find_page_file(std::span<const EmbeddedAsset> pages, std::string_view path)
{
    // For example, "/panel" misses in the table and is then found as "/panel.html".
    if (const EmbeddedAsset* asset = find_embedded_asset(pages, path)) return asset;
    return find_embedded_asset(pages, std::string(path) + ".html");
}

void answer_request(WebKitURISchemeRequest* request, gpointer data)
{
    const auto* table = static_cast<const SchemeTable*>(data);
    const std::string path = webkit_uri_scheme_request_get_path(request);
    // An empty request path is looked up as "/".
    const EmbeddedAsset* asset = find_page_file(table->pages, path.empty() ? "/" : path);
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto bytes = decompress_asset(*asset);
    if (!bytes) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s", bytes.error().text().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The decompressed text moves to the heap so that GBytes can point at it without a copy. The
    // free function deletes the string when the last reference to body goes, which can be after
    // this function has returned.
    auto* held = new std::string(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    const std::string type(content_type_for(asset->path));
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", PAGE_CONTENT_POLICY);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // Takes them.
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only this function's own references are dropped here. The memory stream holds its own
    // reference to body.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}  // namespace

std::string page_url(std::string_view page)
{
    return std::string(PAGE_SCHEME) + "://pages/" + std::string(page);
}

void register_page_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> pages)
{
    webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, answer_request,
                                           new SchemeTable{pages},
                                           [](gpointer p) { delete static_cast<SchemeTable*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
}

}  // namespace tamsel::platform::gtk
