#pragma once

// Reads a server-sent-event stream on a thread of its own, for tests that drive
// the page server over real HTTP. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/testing.hpp"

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

// Reads the stream over a plain socket, so that the destructor can end the read
// at once by shutting the socket down.
class SseReader {
public:
    SseReader(const std::string& host, int port, std::string path)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ended_ = true;
            status_ = -1;
            return;
        }
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" +
                              std::to_string(port) + "\r\n\r\n";
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            ended_ = true;
            status_ = -1;
            return;
        }
        thread_ = std::thread([this] { read_loop(); });
    }
    ~SseReader()
    {
        if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    SseReader(const SseReader&) = delete;
    SseReader& operator=(const SseReader&) = delete;

    // Waits until `done` holds for the received body or the deadline passes.
    bool wait_until(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return done(text_) || ended_; }) &&
               done(text_);
    }
    bool wait_connected(std::chrono::milliseconds deadline = tamsel::testing::WAIT_DEADLINE)
    {
        return wait_until(
            [](const std::string& t) { return t.find(": connected") != std::string::npos; },
            deadline);
    }
    bool wait_for_event(const std::string& name,
                        std::chrono::milliseconds deadline = tamsel::testing::WAIT_DEADLINE)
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
    // The response's status code once its head has arrived (-1: no response).
    std::optional<int> status()
    {
        std::lock_guard lock(mutex_);
        return status_ ? std::optional<int>(status_) : std::nullopt;
    }

private:
    // Takes the head off the front of `raw`, then decodes whole chunks into text_.
    void read_loop()
    {
        std::string raw;
        bool head_done = false;
        char buf[4096];
        while (true) {
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            raw.append(buf, static_cast<size_t>(n));
            std::lock_guard lock(mutex_);
            if (!head_done) {
                size_t end = raw.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                status_ = raw.size() > 12 ? std::atoi(raw.substr(9, 3).c_str()) : -1;
                raw.erase(0, end + 4);
                head_done = true;
            }
            while (true) {
                size_t line_end = raw.find("\r\n");
                if (line_end == std::string::npos) break;
                size_t size = std::strtoul(raw.substr(0, line_end).c_str(), nullptr, 16);
                if (raw.size() < line_end + 2 + size + 2) break;
                text_.append(raw, line_end + 2, size);
                raw.erase(0, line_end + 2 + size + 2);
            }
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        if (!status_) status_ = -1;
        ended_ = true;
        changed_.notify_all();
    }

    int fd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;    // Guarded by mutex_.
    bool ended_ = false;  // Guarded by mutex_.
    int status_ = 0;      // Guarded by mutex_.
};

}  // namespace tamsel::testing
