#pragma once

// An account server on 127.0.0.1 for tests: answers every request with the reply
// the test set, records what it received, and hands out a client pointed at itself.

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sync/api_client.hpp"

namespace tamsel::sync::testing {

struct Received {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
};

class FakeServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FakeServer()
    {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(Received{req.method, req.path, req.body, req.headers});
                handler = handler_;
            }
            handler(req, res);
        };
        // One request per connection: a kept-alive connection would hold the
        // server's stop() for its whole keep-alive time.
        server_.set_keep_alive_max_count(1);
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from here on; connections wait in its backlog until
        // the accept loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing until the accept loop runs, and a loop started after
        // it would never end: wait for it before the test can finish.
        while (!server_.is_running()) std::this_thread::yield();
        client_ = std::make_unique<ApiClient>(base_url());
    }

    ~FakeServer()
    {
        server_.stop();
        thread_.join();
    }

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // A client of this server with the default limits.
    const ApiClient& client() const { return *client_; }

    void on_request(Handler handler)
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Replies with this status and body (content type JSON) to every request.
    void reply(int status, std::string body)
    {
        on_request([status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }

    std::vector<Received> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Handler handler_ = [](const httplib::Request&, httplib::Response& res) { res.status = 204; };
    std::vector<Received> received_;  // Guarded by mutex_.
    std::unique_ptr<ApiClient> client_;
};

}  // namespace tamsel::sync::testing
