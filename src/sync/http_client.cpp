/*
 * Sends one HTTP request through libcurl and gathers the whole reply in memory. Each send_http
 * call makes its own easy handle. When the ConnectionCache has a share handle, the call joins it,
 * so connections, DNS answers and TLS sessions are reused across calls and threads; curl locks
 * that shared data through Impl's static callbacks. The body and header callbacks fill the
 * HttpReply that is returned. Transport failures and unusable header values become offline errors
 * built by cant_reach.
 */
#include "sync/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/json_writer.hpp"

namespace tamsel::sync {

namespace {

// Lets unique_ptr release curl handles and header lists on every return path of send_http.
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Appends each chunk to the std::string passed as user data and reports the whole chunk as taken;
// a smaller count would make curl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Keeps the header lines of the last reply only: a "100 Continue" or any other
// interim reply starts a new block with its own status line.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    // curl passes each header line whole, CR LF included. The blank line that ends a block has no
    // colon, so it is dropped below.
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    // Blanks around the value are trimmed while the name stays as sent: "Content-Type:  text/plain
    // " is stored as ("Content-Type", "text/plain").
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return size * count;
}

ApiError cant_reach(std::string_view why)
{
    return ApiError{"offline", fmt::format("Can't reach Tamsel ({}).", why), std::nullopt};
}

// A header value may hold no control character other than a tab; anything else
// would end the header line early and let the rest pass as headers of its own.
bool is_header_value(std::string_view text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}

// Folds only ASCII A to Z, which is enough for header names; every other byte must match exactly.
bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

struct ConnectionCache::Impl {
    CURLSH* share = nullptr;
    // Keeps one mutex per curl_lock_data value; the modulo keeps any value curl passes inside the
    // array.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;

    // Every lock is taken exclusively, whatever access curl asks for, so even shared readers of
    // the same data take turns.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Impl*>(self)->mutexes[data % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Impl*>(self)->mutexes[data % CURL_LOCK_DATA_LAST].unlock();
    }
};

ConnectionCache::ConnectionCache() : impl_(std::make_unique<Impl>())
{
    // curl's global set-up is not thread-safe in older releases: once per process.
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Not expected to fail; without sharing every request would still work.
    CURLSH* share = curl_share_init();
    if (share == nullptr) return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    // The callbacks get impl_ as their user data. Impl is held by a unique_ptr, so its address
    // stays fixed for as long as the share handle uses it.
    curl_share_setopt(share, CURLSHOPT_USERDATA, impl_.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    impl_->share = share;
}

ConnectionCache::~ConnectionCache()
{
    // Requires: no request through this cache is still running.
    if (impl_->share != nullptr) curl_share_cleanup(impl_->share);
}

std::optional<std::string_view> HttpReply::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

tl::expected<HttpReply, ApiError> send_http(const ConnectionCache& connections,
                                            const std::string& url, const ApiTimeouts& limits,
                                            const ApiRequest& request)
{
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return tl::unexpected(cant_reach("the HTTP client could not start"));
    CURL* h = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto add_header = [&](const std::string& line) {
        // curl_slist_append returns the new list head, so ownership leaves the unique_ptr and
        // comes back around each append.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    if (request.token) {
        // Say what is wrong without quoting the token.
        if (!is_header_value(*request.token))
            return tl::unexpected(cant_reach("the session token is not a valid header value"));
        add_header(fmt::format("Authorization: Bearer {}", *request.token));
    }
    if (request.idempotency_key) {
        if (!is_header_value(*request.idempotency_key))
            return tl::unexpected(cant_reach("the idempotency key is not a valid header value"));
        add_header(fmt::format("Idempotency-Key: {}", *request.idempotency_key));
    }
    std::string body;
    if (request.body) {
        // The serialized body lives in a local string until curl_easy_perform returns, because
        // CURLOPT_POSTFIELDS points at the data without copying it.
        body = json::to_compact_sorted(*request.body);
        add_header("Content-Type: application/json");
        // curl would otherwise wait for "100 Continue" before sending a large body.
        add_header("Expect:");
    }

    // curl writes its detailed message here on failure. The buffer is zero-filled, so an empty
    // first byte means curl wrote none.
    std::array<char, CURL_ERROR_SIZE> error_text{};
    HttpReply reply;
    if (connections.impl().share != nullptr)
        curl_easy_setopt(h, CURLOPT_SHARE, connections.impl().share);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT.data());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Timeouts in a threaded program must not use signals.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text.data());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    if (request.method == Method::Post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The size is given explicitly so curl does not measure the body with strlen; a Post
        // without a body sends zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // Prefers curl's detailed message and falls back to the generic text for the code.
        std::string_view why = error_text[0] != '\0' ? std::string_view(error_text.data())
                                                     : std::string_view(curl_easy_strerror(code));
        return tl::unexpected(cant_reach(why));
    }
    // Any status, 4xx and 5xx included, counts as a completed transfer here; the caller judges it.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<uint16_t>(status);
    return reply;
}

}  // namespace tamsel::sync
