#pragma once

// The records the account server sends back. Each is read by the record layer:
// unknown keys are skipped, a listed key given twice makes the reply unreadable, a
// missing required key too, and a present null where a value is required as well.
// Optional members (std::optional) take a missing key or null as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "state/change.hpp"

namespace tamsel::sync {

struct ErrBody {
    std::string code;
    std::string message;
};

// Every reply: `data` holds the record the caller expects, `error` what the server refused.
template <typename T>
struct Envelope {
    std::optional<T> data;
    std::optional<ErrBody> error;
};

struct User {
    std::string id;
    std::string email;
    std::optional<std::string> name;
    int64_t balance_cents = 0;
    int64_t streak = 0;  // read and not used
};

struct AuthResp {
    std::string token;
    User user;
};

struct Rejected {
    std::string kind;
    std::string id;
    std::string code;
    std::string message;
};

struct SyncResp {
    std::string server_time;
    std::vector<state::Change> changes;  // in the order to apply them
    std::vector<Rejected> rejected;
};

struct UrlResp {
    std::string url;
};

// Any JSON value kept as text: a JSON text as itself, anything else (null included)
// as its compact writing with keys in byte order, so the number 42 becomes "42"
// and null becomes "null".
struct ValueText {
    std::string text;
    bool operator==(const ValueText&) const = default;
};

struct AdultList {
    ValueText version;
    std::vector<std::string> domains;
};

struct EndEarlyResp {
    int64_t balance_cents = 0;
    std::string wait_until;
};

struct BalanceEntry {
    std::string id;
    std::string kind;
    int64_t amount_cents = 0;
    std::string note;
    std::string created_at;
};

struct BalanceLedger {
    int64_t balance_cents = 0;
    std::vector<BalanceEntry> ledger;
};

}  // namespace tamsel::sync

namespace tamsel::record {

template <typename T>
struct Record<sync::Envelope<T>> {
    static constexpr std::string_view name = "Envelope";
    static constexpr auto fields = std::make_tuple(field("data", &sync::Envelope<T>::data),
                                                   field("error", &sync::Envelope<T>::error));
};

template <>
struct Record<sync::ErrBody> {
    static constexpr std::string_view name = "ErrBody";
    static constexpr auto fields =
        std::make_tuple(field("code", &sync::ErrBody::code, Rule::Required),
                        field("message", &sync::ErrBody::message, Rule::Required));
};

template <>
struct Record<sync::User> {
    static constexpr std::string_view name = "User";
    static constexpr auto fields = std::make_tuple(
        field("id", &sync::User::id, Rule::Required),
        field("email", &sync::User::email, Rule::Required), field("name", &sync::User::name),
        field("balance_cents", &sync::User::balance_cents), field("streak", &sync::User::streak));
};

template <>
struct Record<sync::AuthResp> {
    static constexpr std::string_view name = "AuthResp";
    static constexpr auto fields =
        std::make_tuple(field("token", &sync::AuthResp::token, Rule::Required),
                        field("user", &sync::AuthResp::user, Rule::Required));
};

template <>
struct Record<sync::Rejected> {
    static constexpr std::string_view name = "Rejected";
    static constexpr auto fields =
        std::make_tuple(field("kind", &sync::Rejected::kind, Rule::Required),
                        field("id", &sync::Rejected::id, Rule::Required),
                        field("code", &sync::Rejected::code, Rule::Required),
                        field("message", &sync::Rejected::message));
};

template <>
struct Record<sync::SyncResp> {
    static constexpr std::string_view name = "SyncResp";
    static constexpr auto fields = std::make_tuple(
        field("server_time", &sync::SyncResp::server_time, Rule::Required),
        field("changes", &sync::SyncResp::changes), field("rejected", &sync::SyncResp::rejected));
};

template <>
struct Record<sync::UrlResp> {
    static constexpr std::string_view name = "UrlResp";
    static constexpr auto fields =
        std::make_tuple(field("url", &sync::UrlResp::url, Rule::Required));
};

template <>
struct Codec<sync::ValueText> {
    static Result<sync::ValueText> read(const Value& v)
    {
        if (v.is_string()) return sync::ValueText{v.as_string()};
        return sync::ValueText{json::to_compact_sorted(v)};
    }
    template <typename W>
    static void write(W& w, const sync::ValueText& t)
    {
        w.string(t.text);
    }
};

template <>
struct Record<sync::AdultList> {
    static constexpr std::string_view name = "AdultList";
    static constexpr auto fields =
        std::make_tuple(field("version", &sync::AdultList::version, Rule::Required),
                        field("domains", &sync::AdultList::domains));
};

template <>
struct Record<sync::EndEarlyResp> {
    static constexpr std::string_view name = "EndEarlyResp";
    static constexpr auto fields =
        std::make_tuple(field("balance_cents", &sync::EndEarlyResp::balance_cents, Rule::Required),
                        field("wait_until", &sync::EndEarlyResp::wait_until, Rule::Required));
};

template <>
struct Record<sync::BalanceEntry> {
    static constexpr std::string_view name = "BalanceEntry";
    static constexpr auto fields =
        std::make_tuple(field("id", &sync::BalanceEntry::id, Rule::Required),
                        field("kind", &sync::BalanceEntry::kind, Rule::Required),
                        field("amount_cents", &sync::BalanceEntry::amount_cents, Rule::Required),
                        field("note", &sync::BalanceEntry::note),
                        field("created_at", &sync::BalanceEntry::created_at, Rule::Required));
};

template <>
struct Record<sync::BalanceLedger> {
    static constexpr std::string_view name = "BalanceLedger";
    static constexpr auto fields =
        std::make_tuple(field("balance_cents", &sync::BalanceLedger::balance_cents, Rule::Required),
                        field("ledger", &sync::BalanceLedger::ledger));
};

}  // namespace tamsel::record
