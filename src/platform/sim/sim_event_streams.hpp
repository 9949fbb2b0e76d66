#pragma once

// The events of the simulated desktop: every page's server-sent-event stream is
// one EventStream, and SimEventStreams fans each emitted event out to the streams
// it is meant for. Emitting never waits for a reader: each stream has a bounded
// queue, and a stream that falls that far behind is closed (its page reconnects
// and reads the state afresh) instead of holding up the engine or a command.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.hpp"

namespace tamsel::platform::sim {

// One page's stream. Any thread may push; one reader waits.
class EventStream {
public:
    // `any_window`: the reader named no window, so it is no page on screen or off it.
    EventStream(std::string window, size_t capacity, bool any_window = false);
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    const std::string& window() const { return window_; }
    bool any_window() const { return any_window_; }

    // Queues one formatted frame; closes the stream instead when the queue is full.
    void push(std::string frame);
    // Ends the stream; the reader gets none at its next wait.
    void close();
    bool closed() const;

    // Waits up to `timeout` for frames and takes every queued one (empty after a
    // timeout); none once the stream is closed.
    std::optional<std::vector<std::string>> wait(std::chrono::milliseconds timeout);

    // Called after every push and on close, on the pushing or closing thread and
    // without the stream's lock, so a reader that does not wait in `wait` (an
    // event loop) learns of new frames. Empty: none.
    void set_waker(std::function<void()> waker);

private:
    const std::string window_;
    const size_t capacity_;
    const bool any_window_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> frames_;  // Guarded by mutex_.
    bool closed_ = false;             // Guarded by mutex_.
    std::function<void()> waker_;     // Guarded by mutex_.
};

// The text of one event on the wire: "event: <name>", "data: <payload>" on one
// line, then a blank line.
std::string format_event_frame(std::string_view event, std::string_view payload_json);

// The per-second tick matters only to a page on screen, and each one says all the
// last one did: the streams of a window the desktop has hidden get none until it
// is shown, and then the latest at once. Every other event reaches every page.
// A reader that names no window hears every tick.
class SimEventStreams final : public EventSink {
public:
    static constexpr size_t DEFAULT_CAPACITY = 256;

    explicit SimEventStreams(size_t capacity = DEFAULT_CAPACITY) : capacity_(capacity) {}

    // A new stream for a page of `window`; it receives events until it is closed
    // or its last holder lets go of it.
    std::shared_ptr<EventStream> open(std::string window);
    // A stream for a reader that names no window; it is addressed as `window`.
    std::shared_ptr<EventStream> open_unnamed(std::string window);
    // Closes every stream (the server is stopping).
    void close_all();
    // Streams still open.
    size_t stream_count();

    // Whether the desktop hides `window` now; a window it has never heard of, or
    // one that closed, counts as not hidden. As a window stops being hidden its
    // streams get the latest tick.
    void set_window_hidden(std::string_view window, bool hidden);

    void emit(std::string_view event, std::string_view payload_json) override;
    void emit_to(std::string_view window, std::string_view event,
                 std::string_view payload_json) override;

private:
    std::shared_ptr<EventStream> add(std::shared_ptr<EventStream> stream);
    // Live streams for which `wanted` holds; drops the dead ones on the way.
    // Requires: mutex_ held.
    template <typename Wanted>
    std::vector<std::shared_ptr<EventStream>> targets_locked(Wanted wanted);
    // Live streams of the window, or of every window when `window` is none.
    std::vector<std::shared_ptr<EventStream>> targets(std::optional<std::string_view> window);
    bool hears_tick_locked(const EventStream& stream) const;

    const size_t capacity_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<EventStream>> streams_;    // Guarded by mutex_.
    std::set<std::string, std::less<>> hidden_windows_;  // Guarded by mutex_.
    std::optional<std::string> latest_tick_;             // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
