#pragma once

// The events of the simulated desktop: every page's server-sent-event stream is
// one EventStream, and SimEventStreams fans each emitted event out to the streams
// it is meant for. Emitting never waits for a reader: a reader that can take a
// frame at once (a parked connection whose socket has room) takes it on the
// emitting thread; otherwise the frame waits in the stream's bounded queue, and a
// stream that falls that far behind is closed (its page reconnects and reads the
// state afresh) instead of holding up the engine or a command.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/page_event_sink.hpp"
#include "platform/shown_nudges.hpp"

namespace tamsel::platform::sim {

// A reader of a stream that does not wait in EventStream::wait (an event loop's
// connection). Both calls come on the pushing or closing thread, without the
// stream's lock, so they may look at the stream.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    // Takes `frame` at once, ahead of the queue, if the reader can: only while
    // nothing is queued, and the stream is not closed. Answers false to have the
    // frame queued instead.
    virtual bool take_now(std::string_view frame) = 0;
    // Frames were queued, or the stream was closed.
    virtual void wake() = 0;
};

// One page's stream. Any thread may push; one reader waits.
class EventStream {
public:
    EventStream(std::string window, size_t capacity);
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    const std::string& window() const { return window_; }

    // Hands one formatted frame to the reader, or queues it; closes the stream
    // instead when the queue is full.
    void push(std::string_view frame);
    // Ends the stream; the reader gets none at its next wait.
    void close();
    bool closed() const;
    // Whether frames wait in the queue.
    bool holds_frames() const;

    // Waits up to `timeout` for frames and takes every queued one (empty after a
    // timeout); none once the stream is closed.
    std::optional<std::vector<std::string>> wait(std::chrono::milliseconds timeout);

    // The reader told of every push and of the close; none once it is gone.
    void set_reader(std::weak_ptr<StreamReader> reader);

private:
    const std::string window_;
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> frames_;      // Guarded by mutex_.
    bool closed_ = false;                 // Guarded by mutex_.
    std::weak_ptr<StreamReader> reader_;  // Guarded by mutex_.
};

// The text of one event on the wire: "event: <name>", "data: <payload>" on one
// line, then a blank line.
std::string format_event_frame(std::string_view event, std::string_view payload_json);

class SimEventStreams final : public PageEventSink {
public:
    static constexpr size_t DEFAULT_CAPACITY = 256;

    explicit SimEventStreams(size_t capacity = DEFAULT_CAPACITY) : capacity_(capacity) {}

    // A new stream for a page of `window`; it receives events until it is closed
    // or its last holder lets go of it. It starts with the nudge the window
    // shows, if any: the page may have connected after it was sent.
    std::shared_ptr<EventStream> open(std::string window);
    // Closes every stream (the server is stopping).
    void close_all();
    // Streams still open.
    size_t stream_count();

    void emit(std::string_view event, std::string_view payload_json) override;
    void emit_to(std::string_view window, std::string_view event,
                 std::string_view payload_json) override;

private:
    // Live streams of the window, or of every window when `window` is none;
    // drops the dead ones on the way.
    std::vector<std::shared_ptr<EventStream>> targets(std::optional<std::string_view> window);

    const size_t capacity_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<EventStream>> streams_;  // Guarded by mutex_.
    ShownNudges shown_nudges_;
    // Held while a nudge event is noted and sent, and while a stream is opened
    // and handed the shown nudge: a page gets a nudge once, and never after its hide.
    std::mutex nudge_order_;
};

}  // namespace tamsel::platform::sim
