/*
 * Plays the backend for client tests: an HTTP server on a loopback port that keeps accounts,
 * tokens, ledgers and synced changes in memory and answers the client's routes with JSON wrapped
 * in a data or error envelope. Handlers and test-side calls share one mutex_, and tests read back
 * what arrived through paths, count and bodies. A pre-routing handler records each request and can
 * park it before its route runs; a post-routing handler records the body and can park or cut the
 * reply. hang, hold_replies and drop_replies arm those paths, and release or destruction lets
 * every waiting request go.
 */
#include "support/reference_server.hpp"

#include <algorithm>
#include <chrono>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "state/corrected_clock.hpp"

namespace tamsel::testing {

namespace {

using json::Value;

// Wraps `data` under a "data" key and writes it as compact sorted JSON; the status defaults to
// 200, and register passes 201.
void send_data(httplib::Response& res, Value data, int status = 200)
{
    Value envelope = Value::object();
    envelope.push("data", std::move(data));
    res.status = status;
    res.set_content(json::to_compact_sorted(envelope), "application/json");
}

// Error replies carry an "error" object with code and message, in the same envelope shape
// send_data uses for success.
void send_error(httplib::Response& res, int status, const std::string& code,
                const std::string& message)
{
    Value error = Value::object();
    error.push("code", code);
    error.push("message", message);
    Value envelope = Value::object();
    envelope.push("error", std::move(error));
    res.status = status;
    res.set_content(json::to_compact_sorted(envelope), "application/json");
}

// A missing key and a non-string value both read as the empty string, so handlers treat an absent
// email or password like an empty one.
std::string text_of(const Value& object, std::string_view key)
{
    const Value* v = object.find(key);
    return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// The user object sent by register, login and /v1/me; an empty name goes out as JSON null and
// streak is always 0.
Value user_value(const ReferenceServer::Account& a)
{
    Value user = Value::object();
    user.push("id", a.id);
    user.push("email", a.email);
    user.push("name", a.name.empty() ? Value() : Value(a.name));
    user.push("balance_cents", a.balance_cents);
    user.push("streak", 0);
    return user;
}

std::string instant_text(int64_t ms)
{
    return state::to_rfc3339(state::Instant(std::chrono::milliseconds(ms)));
}

// Identity of one edit: kind, id and updated_at joined, so kind "block", id "b1" and updated_at
// "T" give "block/b1@T", and resending the same edit gives the same key.
std::string change_key(const Value& change)
{
    return text_of(change, "kind") + "/" + text_of(change, "id") + "@" +
           text_of(change, "updated_at");
}

}  // namespace

ReferenceServer::ReferenceServer()
{
    route();
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the accept loop runs.
    while (!server_.is_running()) std::this_thread::yield();
}

ReferenceServer::~ReferenceServer()
{
    {
        std::lock_guard lock(mutex_);
        // stopping_ is set under the mutex and the condition variable woken before stop(), so
        // handlers parked on hung or held paths return and join does not wait on them forever.
        stopping_ = true;
    }
    released_cv_.notify_all();
    server_.stop();
    thread_.join();
}

std::string ReferenceServer::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Adds an account directly, with no token; a second call with the same email replaces the earlier
// account, ledger and changes included. Ids share next_id_ with tokens and ledger entries.
std::string ReferenceServer::add_account(const std::string& email, const std::string& password,
                                         int64_t balance_cents)
{
    std::lock_guard lock(mutex_);
    Account a;
    a.id = "user-" + std::to_string(next_id_++);
    a.email = email;
    a.password = password;
    a.balance_cents = balance_cents;
    accounts_[email] = a;
    return a.id;
}

// Appends a ledger entry and moves the balance by amount_cents, which may be negative; answers
// false and changes nothing when no account has that email.
bool ReferenceServer::credit(const std::string& email, const std::string& kind,
                             int64_t amount_cents, const std::string& note)
{
    std::lock_guard lock(mutex_);
    auto found = accounts_.find(email);
    if (found == accounts_.end()) return false;
    Value entry = Value::object();
    entry.push("id", "entry-" + std::to_string(next_id_++));
    entry.push("kind", kind);
    entry.push("amount_cents", amount_cents);
    entry.push("note", note);
    entry.push("created_at", instant_text(state::system_now().time_since_epoch().count()));
    found->second.balance_cents += amount_cents;
    found->second.ledger.push_back(std::move(entry));
    return true;
}

// Later sync changes with this kind and id are answered in "rejected" with this code and message
// instead of being stored; a second call for the same pair replaces the refusal.
void ReferenceServer::refuse(const std::string& kind, const std::string& id,
                             const std::string& code, const std::string& message)
{
    std::lock_guard lock(mutex_);
    refusals_[{kind, id}] = Refusal{code, message};
}

// Drops every issued token, so each signed-in route answers 401 until the client registers or logs
// in again.
void ReferenceServer::expire_tokens()
{
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

// Requests to `path` wait in the pre-routing handler, before any route runs, until release() or
// destruction; released_ is reset so an earlier release does not let them through.
void ReferenceServer::hang(const std::string& path)
{
    std::lock_guard lock(mutex_);
    hung_paths_.insert(path);
    released_ = false;
}

// Unlike hang, the route runs and its effects are recorded; only the reply waits, in the
// post-routing handler.
void ReferenceServer::hold_replies(const std::string& path)
{
    std::lock_guard lock(mutex_);
    held_paths_.insert(path);
    released_ = false;
}

// Takes effect at once and needs no release: replies for `path` send their headers and then the
// connection is cut, until release() clears the set.
void ReferenceServer::drop_replies(const std::string& path)
{
    std::lock_guard lock(mutex_);
    dropped_paths_.insert(path);
}

void ReferenceServer::release()
{
    {
        std::lock_guard lock(mutex_);
        hung_paths_.clear();
        held_paths_.clear();
        dropped_paths_.clear();
        // released_ wakes requests already waiting even if a new hang or hold arrives before they
        // run; the next hang or hold_replies resets it.
        released_ = true;
    }
    released_cv_.notify_all();
}

void ReferenceServer::set_adult_list(Value version, std::vector<std::string> domains)
{
    std::lock_guard lock(mutex_);
    adult_version_ = std::move(version);
    adult_domains_ = std::move(domains);
}

void ReferenceServer::set_checkout_url(std::string url)
{
    std::lock_guard lock(mutex_);
    checkout_url_ = std::move(url);
}

// A copy taken under the lock, so a test can inspect it while handlers keep running.
std::optional<ReferenceServer::Account> ReferenceServer::account(const std::string& email) const
{
    std::lock_guard lock(mutex_);
    auto found = accounts_.find(email);
    if (found == accounts_.end()) return std::nullopt;
    return found->second;
}

// Every received request in arrival order, with the query string kept when there were parameters.
std::vector<std::string> ReferenceServer::paths() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [path, body] : received_) out.push_back(path);
    return out;
}

size_t ReferenceServer::count(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return std::count_if(received_.begin(), received_.end(), [&](const auto& r) {
        // The query is cut off before comparing, so "/v1/blocklist/adult?since=3" counts for
        // "/v1/blocklist/adult".
        return r.first.substr(0, r.first.find('?')) == path;
    });
}

std::string ReferenceServer::last_body(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    // bodies_ is keyed by the bare path and filled only in the post-routing handler, so a request
    // still hung before its route has no body here yet.
    auto found = bodies_.find(path);
    return found == bodies_.end() ? std::string() : found->second.back();
}

std::vector<std::string> ReferenceServer::bodies(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto found = bodies_.find(path);
    return found == bodies_.end() ? std::vector<std::string>() : found->second;
}

std::string ReferenceServer::last_heartbeat() const
{
    return last_body("/v1/devices/heartbeat");
}

// Callers hold mutex_. Answers null for a missing scheme or unknown token; a token maps to an
// email, and at() looks that email up in accounts_.
ReferenceServer::Account* ReferenceServer::account_of(const httplib::Request& req)
{
    std::string auth = req.get_header_value("Authorization");
    if (!auth.starts_with("Bearer ")) return nullptr;
    auto token = tokens_.find(auth.substr(7));
    if (token == tokens_.end()) return nullptr;
    return &accounts_.at(token->second);
}

// Strictly increasing: two syncs in the same millisecond t get stamps t and t+1, so a client
// passing the first back as since still sees changes stored with the second. Callers hold mutex_.
int64_t ReferenceServer::next_stamp()
{
    int64_t now = state::system_now().time_since_epoch().count();
    last_stamp_ms_ = std::max(now, last_stamp_ms_ + 1);
    return last_stamp_ms_;
}

void ReferenceServer::route()
{
    // Records every request, then holds it while its path is hung.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::unique_lock lock(mutex_);
        std::string path = req.path;
        // The full target is recorded when there are parameters, which is what count() trims back
        // to the path.
        if (!req.params.empty()) path = req.target;
        // The body is read only after this handler: see the post-routing handler.
        received_.emplace_back(path, std::string());
        // The wait keys on req.path without query, so a hung path holds every request to it
        // whatever its parameters; Unhandled passes the request on to the normal routes.
        released_cv_.wait(
            lock, [&] { return stopping_ || released_ || hung_paths_.count(req.path) == 0; });
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Runs once the handler has answered, before the reply is written.
    server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // Bodies are filed under the bare path before any hold, so a test can read a held
        // request's body while its reply waits.
        bodies_[req.path].push_back(req.body);
        released_cv_.wait(
            lock, [&] { return stopping_ || released_ || held_paths_.count(req.path) == 0; });
        if (dropped_paths_.count(req.path) == 0) return;
        // The status line and headers go out, then the connection ends.
        const size_t length = res.body.size();
        const std::string type = res.get_header_value("Content-Type");
        res.body.clear();
        res.set_content_provider(length, type,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
    });

    server_.Post("/v1/auth/register", [this](const httplib::Request& req, httplib::Response& res) {
        // The body is parsed before the lock is taken.
        auto body = json::parse_json(req.body);
        if (!body || !body->is_object()) return send_error(res, 400, "invalid", "Bad body.");
        std::lock_guard lock(mutex_);
        std::string email = text_of(*body, "email");
        // A taken email gets 409 and leaves the existing account untouched.
        if (accounts_.count(email) != 0)
            return send_error(res, 409, "email_taken", "That email has an account.");
        Account a;
        a.id = "user-" + std::to_string(next_id_++);
        a.email = email;
        a.name = text_of(*body, "name");
        a.password = text_of(*body, "password");
        accounts_[email] = a;
        // Registration signs the new account in at once with its own fresh token.
        std::string token = "tok-" + std::to_string(next_id_++);
        tokens_[token] = email;
        Value data = Value::object();
        data.push("token", token);
        data.push("user", user_value(a));
        send_data(res, std::move(data), 201);
    });

    server_.Post("/v1/auth/login", [this](const httplib::Request& req, httplib::Response& res) {
        auto body = json::parse_json(req.body);
        if (!body || !body->is_object()) return send_error(res, 400, "invalid", "Bad body.");
        std::lock_guard lock(mutex_);
        auto found = accounts_.find(text_of(*body, "email"));
        if (found == accounts_.end() || found->second.password != text_of(*body, "password"))
            return send_error(res, 401, "bad_credentials", "Wrong email or password.");
        // Each login issues a new token and leaves earlier ones valid, so two clients of one
        // account can hold different tokens.
        std::string token = "tok-" + std::to_string(next_id_++);
        tokens_[token] = found->first;
        Value data = Value::object();
        data.push("token", token);
        data.push("user", user_value(found->second));
        send_data(res, std::move(data));
    });

    server_.Get("/v1/me", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        Account* a = account_of(req);
        if (!a) return send_error(res, 401, "not_signed_in", "Session expired.");
        send_data(res, user_value(*a));
    });

    server_.Post("/v1/sync", [this](const httplib::Request& req, httplib::Response& res) {
        answer_sync(req, res);
    });

    server_.Post("/v1/devices/heartbeat",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     std::lock_guard lock(mutex_);
                     if (!account_of(req))
                         return send_error(res, 401, "not_signed_in", "Session expired.");
                     Value ok = Value::object();
                     ok.push("ok", true);
                     send_data(res, std::move(ok));
                 });

    server_.Get("/v1/balance", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        Account* a = account_of(req);
        if (!a) return send_error(res, 401, "not_signed_in", "Session expired.");
        Value data = Value::object();
        data.push("balance_cents", a->balance_cents);
        // The ledger goes out in entry order, credits and end-early charges mixed.
        data.push("ledger", Value(a->ledger));
        send_data(res, std::move(data));
    });

    server_.Post("/v1/balance/checkout",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     std::lock_guard lock(mutex_);
                     if (!account_of(req))
                         return send_error(res, 401, "not_signed_in", "Session expired.");
                     Value data = Value::object();
                     // Answers whatever set_checkout_url last stored, to any signed-in account.
                     data.push("url", checkout_url_);
                     send_data(res, std::move(data));
                 });

    server_.Post("/v1/blocks/end-early",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     answer_end_early(req, res);
                 });

    // Needs no token.
    server_.Get("/v1/blocklist/adult", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        Value data = Value::object();
        data.push("version", adult_version_);
        Value::Array domains;
        // A client that has this version already gets no domains.
        bool current = req.has_param("since") &&
                       req.get_param_value("since") ==
                           (adult_version_.is_string() ? adult_version_.as_string()
                                                       : json::to_compact_sorted(adult_version_));
        if (!current)
            for (const auto& d : adult_domains_) domains.emplace_back(d);
        data.push("domains", Value(std::move(domains)));
        send_data(res, std::move(data));
    });

    // Plain text outside the JSON envelope, and it takes no lock.
    server_.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content("ok", "text/plain");
    });
}

void ReferenceServer::answer_sync(const httplib::Request& req, httplib::Response& res)
{
    // The body is parsed before the lock and checked after the token, so a bad body from a
    // signed-out client reads as 401, not 400.
    auto body = json::parse_json(req.body);
    std::lock_guard lock(mutex_);
    Account* a = account_of(req);
    if (!a) return send_error(res, 401, "not_signed_in", "Session expired.");
    if (!body || !body->is_object()) return send_error(res, 400, "invalid", "Bad body.");
    std::string device = text_of(*body, "device_id");
    const Value* since_value = body->find("since");
    int64_t since_ms = 0;
    // A since that is missing, not a string or not an instant counts as 0, which sends every
    // stored change from other devices.
    if (since_value && since_value->is_string())
        if (auto since = state::parse_instant(since_value->as_string()))
            since_ms = since->time_since_epoch().count();

    // One stamp for the whole pass: each change stored now carries it and it comes back as
    // server_time, and since only stamps strictly greater than since are sent, a later sync
    // passing it skips them.
    int64_t stamp = next_stamp();
    Value::Array rejected;
    const Value* changes = body->find("changes");
    if (changes && changes->is_array()) {
        for (const Value& change : changes->as_array()) {
            std::string kind = text_of(change, "kind");
            std::string id = text_of(change, "id");
            auto refusal = refusals_.find({kind, id});
            // Refusals are checked before the key is recorded, so a refused change never enters
            // accepted_keys.
            if (refusal != refusals_.end()) {
                Value r = Value::object();
                r.push("kind", kind);
                r.push("id", id);
                r.push("code", refusal->second.code);
                r.push("message", refusal->second.message);
                rejected.push_back(std::move(r));
                continue;
            }
            // The same change sent again (a pass cut short) is stored once.
            std::string key = change_key(change);
            // accepted_keys rejects repeats while accepted keeps the order of first acceptance; an
            // edit that later loses on updated_at still stays in both.
            if (!a->accepted_keys.insert(key).second) continue;
            a->accepted.push_back(key);
            // change_at maps kind and id to an index in changes, so a later edit of the same item
            // overwrites its slot instead of adding one.
            auto [same, is_new] = a->change_at.try_emplace({kind, id}, a->changes.size());
            if (is_new) {
                a->changes.push_back(StoredChange{stamp, device, change});
                continue;
            }
            StoredChange& stored = a->changes[same->second];
            // An older edit than the one stored loses.
            if (text_of(stored.change, "updated_at") > text_of(change, "updated_at")) continue;
            // The winner takes the new stamp and sending device, so that device no longer receives
            // it and every other device gets it again.
            stored = StoredChange{stamp, device, change};
        }
    }
    Value::Array out;
    for (const auto& stored : a->changes)
        if (stored.stamp_ms > since_ms && stored.device_id != device) out.push_back(stored.change);
    Value data = Value::object();
    data.push("server_time", instant_text(stamp));
    data.push("changes", Value(std::move(out)));
    data.push("rejected", Value(std::move(rejected)));
    send_data(res, std::move(data));
}

// Charges 100 cents to end a block early, once per Idempotency-Key: a repeated key gets the first
// reply's body again with status 200 and no second charge; without a key each call charges.
void ReferenceServer::answer_end_early(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(mutex_);
    Account* a = account_of(req);
    if (!a) return send_error(res, 401, "not_signed_in", "Session expired.");
    const std::string key = req.get_header_value("Idempotency-Key");
    if (auto first = a->end_early_replies.find(key);
        !key.empty() && first != a->end_early_replies.end()) {
        res.status = 200;
        res.set_content(first->second, "application/json");
        return;
    }
    // A 402 is not stored under the key, so retrying the same key after a top-up charges then.
    if (a->balance_cents < 100)
        return send_error(res, 402, "insufficient_balance",
                          "Ending early costs $1. Top up your balance first.");
    a->balance_cents -= 100;
    Value entry = Value::object();
    entry.push("id", "entry-" + std::to_string(next_id_++));
    entry.push("kind", "END_EARLY");
    entry.push("amount_cents", -100);
    entry.push("note", "");
    entry.push("created_at", instant_text(state::system_now().time_since_epoch().count()));
    a->ledger.push_back(std::move(entry));
    Value data = Value::object();
    data.push("balance_cents", a->balance_cents);
    data.push(
        "wait_until",
        instant_text((state::system_now() + std::chrono::minutes(5)).time_since_epoch().count()));
    send_data(res, std::move(data));
    // The stored body is the one send_data just wrote, so a replay repeats the old balance and
    // wait_until exactly.
    if (!key.empty()) a->end_early_replies.emplace(key, res.body);
}

}  // namespace tamsel::testing
