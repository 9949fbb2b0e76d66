#pragma once

// Reads a server-sent-event stream on a thread of its own, for tests that drive
// the page server over real HTTP. Header-only; the includer links cpp-httplib.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamsel::testing {

struct SseEvent {
    std::string event;
    std::string data;
};

// The complete events in `text` ("event:" and "data:" lines, blank-line ended);
// comment lines are skipped.
inline std::vector<SseEvent> parse_sse(const std::string& text)
{
    std::vector<SseEvent> events;
    size_t start = 0;
    while (true) {
        size_t end = text.find("\n\n", start);
        if (end == std::string::npos) break;
        SseEvent e;
        bool any = false;
        size_t line_start = start;
        while (line_start < end) {
            size_t line_end = text.find('\n', line_start);
            if (line_end == std::string::npos || line_end > end) line_end = end;
            std::string line = text.substr(line_start, line_end - line_start);
            if (line.rfind("event: ", 0) == 0) {
                e.event = line.substr(7);
                any = true;
            } else if (line.rfind("data: ", 0) == 0) {
                e.data = line.substr(6);
                any = true;
            }
            line_start = line_end + 1;
        }
        if (any) events.push_back(std::move(e));
        start = end + 2;
    }
    return events;
}

class SseReader {
public:
    SseReader(const std::string& host, int port, std::string path) : client_(host, port)
    {
        thread_ = std::thread([this, path = std::move(path)] {
            auto res = client_.Get(path.c_str(), [this](const char* data, size_t len) {
                {
                    std::lock_guard lock(mutex_);
                    text_.append(data, len);
                }
                changed_.notify_all();
                return !stopping_.load();
            });
            std::lock_guard lock(mutex_);
            status_ = res ? res->status : -1;
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~SseReader()
    {
        stopping_ = true;
        client_.stop();
        thread_.join();
    }

    // Polls the received text until `done` holds or the deadline passes.
    bool wait_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return done(text_) || ended_; }) &&
               done(text_);
    }
    bool wait_connected(std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        return wait_until(
            [](const std::string& t) { return t.find(": connected") != std::string::npos; },
            deadline);
    }
    bool wait_for_event(const std::string& name,
                        std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        return wait_until(
            [&](const std::string& t) {
                for (const auto& e : parse_sse(t))
                    if (e.event == name) return true;
                return false;
            },
            deadline);
    }
    std::vector<SseEvent> events()
    {
        std::lock_guard lock(mutex_);
        return parse_sse(text_);
    }
    // The HTTP status once the request has ended (-1: no response).
    std::optional<int> ended_status()
    {
        std::lock_guard lock(mutex_);
        return ended_ ? std::optional<int>(status_) : std::nullopt;
    }
    bool wait_ended(std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return ended_; });
    }

private:
    httplib::Client client_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;  // Guarded by mutex_.
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace tamsel::testing
