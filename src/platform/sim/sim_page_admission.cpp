// Which requests the page server takes: the Host and Origin it accepts, the
// token in its three forms, the route and its body limit; and the page session
// that a token in a page's address opens.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/percent_encode.hpp"
#include "platform/sim/loopback_peer.hpp"
#include "platform/sim/page_files.hpp"
#include "platform/sim/sim_page_server_impl.hpp"
#include "platform/sim/sim_token.hpp"

namespace tamsel::platform::sim {

namespace {

// The address the browser goes back to after the token: the path alone, on
// this server. A path that begins with two slashes would name another host
// ("//elsewhere/…"), and browsers read a backslash as a slash.
std::string own_path(std::string_view path)
{
    // Every leading slash and backslash is stripped and one slash is put back: "//elsewhere/x"
    // becomes "/elsewhere/x", and a path made only of slashes becomes "/".
    const size_t first = path.find_first_not_of("/\\");
    return "/" + percent_encode(first == std::string_view::npos ? "" : path.substr(first), "/");
}

}  // namespace

bool SimPageServer::Impl::authorized(MHD_Connection* c) const
{
    static constexpr std::string_view BEARER = "Bearer ";
    // Three forms are tried in turn: an Authorization header whose prefix matches "Bearer "
    // exactly, case included, then a token query parameter, then the session cookie.
    if (const char* auth = request_header(c, "Authorization")) {
        std::string_view a(auth);
        if (a.rfind(BEARER, 0) == 0 && token_equals(a.substr(BEARER.size()), config.token))
            return true;
    }
    if (const char* t = request_query(c, "token"); t && token_equals(t, config.token)) return true;
    return session_shown(c);
}

bool SimPageServer::Impl::session_shown(MHD_Connection* c) const
{
    // The cookie alone is not enough: the uid that loopback_peer_uid finds for the socket's peer
    // must equal this process's effective uid. A missing descriptor or an unknown peer refuses.
    const char* s = MHD_lookup_connection_value(c, MHD_COOKIE_KIND, session_cookie.c_str());
    if (!s || !token_equals(s, session)) return false;
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info) return false;
    const std::optional<uid_t> peer = loopback_peer_uid(info->connect_fd);
    return peer && *peer == geteuid();
}

std::optional<HttpReply> SimPageServer::Impl::admit(MHD_Connection* c, std::string_view path,
                                                    std::string_view method,
                                                    RequestState& request) const
{
    const char* host = request_header(c, "Host");
    if (!host || (host != host_ip && host != host_name)) return text_reply(403, "foreign host");
    // The page's origin is the address it was opened at: 127.0.0.1 or localhost
    // with this port, whichever the host names; nothing else.
    if (const char* origin = request_header(c, "Origin");
        origin && std::string_view(origin) != "http://" + std::string(host))
        return text_reply(403, "foreign origin");

    // Computed before any refusal, so on_request can mark the connection as having shown the token
    // even when this request is turned away.
    request.token_shown = authorized(c);
    // HEAD is accepted wherever GET is.
    const bool get = method == "GET" || method == "HEAD";
    if (path == "/invoke") {
        request.route = Route::Invoke;
        if (method != "POST") return text_reply(405, "method not allowed");
        request.body_limit = config.limits.max_invoke_body;
    } else if (path == "/events") {
        request.route = Route::Events;
        if (!get) return text_reply(405, "method not allowed");
    } else if (path == "/control/notifications") {
        request.route = Route::Notifications;
        if (!get) return text_reply(405, "method not allowed");
    } else if (path.rfind("/control/", 0) == 0) {
        // Every other path under /control/ is taken for any method; the method is checked below
        // against the registered routes.
        request.route = Route::Control;
        request.body_limit = config.limits.max_control_body;
    } else {
        // Everything else is a page. Pages are the only route reachable without a token, since a
        // token in a page's address is what opens the session.
        request.route = Route::Page;
        if (!get) return text_reply(405, "method not allowed");
    }
    if (request.route != Route::Page && !request.token_shown)
        return text_reply(401, "missing or wrong token");
    // An unknown method on a known path gets 405 and an unknown path gets 404. With no control
    // routes configured, every control path is a 404.
    if (request.route == Route::Control) {
        const bool found = config.control && config.control->find(method, path);
        if (!found)
            return config.control && config.control->knows_path(path)
                       ? text_reply(405, "method not allowed")
                       : text_reply(404, "no such control route");
    }
    // Only a declared Content-Length is checked here. A value that is not a number, or that
    // overflows so strtoull sets errno, is refused as too large. Events, Notifications and Page
    // keep the body_limit that RequestState starts with.
    if (const char* length = request_header(c, "Content-Length")) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(length, &end, 10);
        if (errno != 0 || end == length || n > request.body_limit)
            return text_reply(413, "the body is too large");
    }
    return std::nullopt;
}

HttpReply SimPageServer::Impl::session_redirect(MHD_Connection* c, std::string_view path) const
{
    // The redirect keeps every query parameter except token, percent-encoded again:
    // "/app?token=T&tab=2" leads to "/app?tab=2".
    std::string location = own_path(path);
    std::vector<std::pair<std::string, std::string>> rest;
    MHD_get_connection_values(
        c, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            if (key && std::string_view(key) != "token")
                static_cast<std::vector<std::pair<std::string, std::string>>*>(cls)->emplace_back(
                    key, value ? value : "");
            return MHD_YES;
        },
        &rest);
    char sep = '?';
    for (const auto& [k, v] : rest) {
        location += sep + percent_encode(k) + "=" + percent_encode(v);
        sep = '&';
    }
    HttpReply reply = text_reply(302, "signed in");
    reply.headers.emplace_back("Location", location);
    // The cookie carries the session value made at start, not the token. Its name includes the
    // port, so servers on different ports keep separate cookies. HttpOnly hides it from page
    // scripts, and SameSite=Strict keeps it off other sites' requests.
    reply.headers.emplace_back("Set-Cookie",
                               session_cookie + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
    return reply;
}

HttpReply SimPageServer::Impl::page_reply(MHD_Connection* c, std::string_view path) const
{
    // admit lets a page through without checking its token; it is checked here. A wrong token gets
    // 401, and a right one is traded for the session cookie.
    if (const char* t = request_query(c, "token")) {
        if (!token_equals(t, config.token)) return text_reply(401, "missing or wrong token");
        return session_redirect(c, path);
    }
    const EmbeddedAsset* asset = nullptr;
    if (path == "/") {
        asset = find_embedded_asset(config.desktop, "/");
    } else {
        // The path is looked up as given, then with .html added, so "/settings" finds
        // "/settings.html".
        asset = find_embedded_asset(config.pages, path);
        if (!asset) asset = find_embedded_asset(config.pages, std::string(path) + ".html");
    }
    if (!asset) return text_reply(404, "not found");
    HttpReply reply;
    // "/" names no file; the desktop page it stands for is HTML.
    reply.type =
        path == "/" ? "text/html; charset=utf-8" : std::string(content_type_for(asset->path));
    reply.headers.emplace_back("Vary", "Accept-Encoding");
    reply.headers.emplace_back("Cache-Control", "no-cache");
    // The desktop page frames the windows' pages itself, from this origin.
    add_frame_headers(reply, path != "/");
    const char* accept = request_header(c, "Accept-Encoding");
    // A client that accepts br gets the stored brotli bytes as they are; any other client gets
    // them decompressed, and a failed decompression is answered with a 500.
    if (accept && accepts_brotli(accept)) {
        reply.body = std::string(asset->brotli);
        reply.headers.emplace_back("Content-Encoding", "br");
        return reply;
    }
    auto bytes = decompress_asset(*asset);
    if (!bytes) return text_reply(500, bytes.error().text());
    reply.body = std::move(*bytes);
    return reply;
}

}  // namespace tamsel::platform::sim
