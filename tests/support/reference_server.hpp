#pragma once

// A reference account server for tests: in memory, on 127.0.0.1, speaking every
// endpoint the program calls well enough for two devices to share one account.
// Accounts with tokens; /v1/sync keeps the latest change per record and user and
// answers each device the changes of other devices since its cursor; rejections
// on cue; /v1/me; heartbeats; a balance with its ledger, checkout links and
// end-early charges; the adult-site list with versions. A test fixture, not a
// product: passwords are kept as given and nothing is persisted.

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/json_value.hpp"

namespace tamsel::testing {

class ReferenceServer {
public:
    // One stored record change.
    struct StoredChange {
        int64_t stamp_ms = 0;  // when the server stored it; orders the cursor
        std::string device_id;
        json::Value change;  // {kind, id, data, updated_at, deleted}
    };
    struct Account {
        std::string id;
        std::string email;
        std::string name;
        std::string password;
        int64_t balance_cents = 0;
        json::Value::Array ledger;
        // The latest per (kind, id), at the place of the record's first change.
        std::vector<StoredChange> changes;
        // Every (kind, id, updated_at) accepted, once each, in order of arrival.
        std::vector<std::string> accepted;
        // Lookups into the two above, so that a large pass stays linear.
        std::unordered_set<std::string> accepted_keys;
        std::map<std::pair<std::string, std::string>, size_t> change_at;
        // The first reply of each end-early charge, by its Idempotency-Key: the
        // same key again is answered this reply and charges nothing.
        std::map<std::string, std::string> end_early_replies;
    };

    ReferenceServer();
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    std::string base_url() const;

    // An account made directly (no request); answers its id.
    std::string add_account(const std::string& email, const std::string& password,
                            int64_t balance_cents = 0);
    // Adds an entry of this kind to the account's ledger and its amount to the balance;
    // false when there is no such account.
    bool credit(const std::string& email, const std::string& kind, int64_t amount_cents,
                const std::string& note);
    // The next sync refuses any change for this record.
    void refuse(const std::string& kind, const std::string& id, const std::string& code,
                const std::string& message);
    // Every token stops working: authenticated calls answer 401.
    void expire_tokens();
    // Requests to this path wait until release() or the server stops.
    void hang(const std::string& path);
    // Requests to this path are answered in full, but the reply waits to be sent
    // until release() or the server stops: the server has done its part.
    void hold_replies(const std::string& path);
    // Requests to this path are answered in full, but the connection is cut before
    // the reply's body reaches the client: the server has done its part, the
    // client sees a failure. Until release().
    void drop_replies(const std::string& path);
    void release();
    // The adult list served, and its version (any JSON value).
    void set_adult_list(json::Value version, std::vector<std::string> domains);
    // The link /v1/balance/checkout answers.
    void set_checkout_url(std::string url);

    std::optional<Account> account(const std::string& email) const;
    // Paths (with query) of every request received, in order.
    std::vector<std::string> paths() const;
    // How many requests reached this path (without query).
    size_t count(const std::string& path) const;
    // The last body answered on this path.
    std::string last_body(const std::string& path) const;
    // Every body answered on this path, in order.
    std::vector<std::string> bodies(const std::string& path) const;
    // The last heartbeat body, as JSON text.
    std::string last_heartbeat() const;

private:
    struct Refusal {
        std::string code;
        std::string message;
    };

    void route();
    Account* account_of(const httplib::Request& req);  // Requires: mutex_ held.
    int64_t next_stamp();                              // Requires: mutex_ held.
    void answer_sync(const httplib::Request& req, httplib::Response& res);
    void answer_end_early(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_cv_;
    std::map<std::string, Account> accounts_;    // by email. Guarded by mutex_.
    std::map<std::string, std::string> tokens_;  // token -> email. Guarded by mutex_.
    std::map<std::pair<std::string, std::string>, Refusal> refusals_;  // Guarded by mutex_.
    std::set<std::string> hung_paths_;                                 // Guarded by mutex_.
    std::set<std::string> held_paths_;                                 // Guarded by mutex_.
    std::set<std::string> dropped_paths_;                              // Guarded by mutex_.
    bool released_ = false;                                            // Guarded by mutex_.
    bool stopping_ = false;                                            // Guarded by mutex_.
    json::Value adult_version_;                                        // Guarded by mutex_.
    std::vector<std::string> adult_domains_;                           // Guarded by mutex_.
    std::string checkout_url_ = "https://pay.example.test/checkout";   // Guarded by mutex_.
    std::vector<std::pair<std::string, std::string>> received_;        // path. Guarded by mutex_.
    std::map<std::string, std::vector<std::string>> bodies_;  // by path. Guarded by mutex_.
    int64_t last_stamp_ms_ = 0;                               // Guarded by mutex_.
    int next_id_ = 1;                                         // Guarded by mutex_.
};

}  // namespace tamsel::testing
