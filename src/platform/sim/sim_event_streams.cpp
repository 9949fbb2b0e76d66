#include "platform/sim/sim_event_streams.hpp"

#include <algorithm>

namespace tamsel::platform::sim {

EventStream::EventStream(std::string window, size_t capacity)
    : window_(std::move(window)), capacity_(capacity)
{
}

void EventStream::push(std::string_view frame)
{
    std::shared_ptr<StreamReader> reader;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        reader = reader_.lock();
    }
    // The reader checks again, under its own lock, that nothing is queued: a
    // frame never overtakes one queued before it.
    if (reader && reader->take_now(frame)) return;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        if (frames_.size() >= capacity_) {
            // A reader this far behind has lost track anyway; ending its stream makes
            // the page reconnect and fetch the whole state again.
            closed_ = true;
            frames_.clear();
        } else {
            frames_.emplace_back(frame);
        }
    }
    ready_.notify_one();
    if (reader) reader->wake();
}

void EventStream::close()
{
    std::shared_ptr<StreamReader> reader;
    {
        std::lock_guard lock(mutex_);
        if (!closed_) reader = reader_.lock();
        closed_ = true;
        frames_.clear();
    }
    ready_.notify_all();
    if (reader) reader->wake();
}

void EventStream::set_reader(std::weak_ptr<StreamReader> reader)
{
    std::lock_guard lock(mutex_);
    reader_ = std::move(reader);
}

bool EventStream::closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

bool EventStream::holds_frames() const
{
    std::lock_guard lock(mutex_);
    return !frames_.empty();
}

std::optional<std::vector<std::string>> EventStream::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // A look without waiting needs no timed wait, which costs a system call each.
    if (timeout.count() > 0)
        ready_.wait_for(lock, timeout, [this] { return closed_ || !frames_.empty(); });
    if (closed_) return std::nullopt;
    std::vector<std::string> taken(std::make_move_iterator(frames_.begin()),
                                   std::make_move_iterator(frames_.end()));
    frames_.clear();
    return taken;
}

std::string format_event_frame(std::string_view event, std::string_view payload_json)
{
    std::string frame;
    frame.reserve(event.size() + payload_json.size() + 16);
    frame += "event: ";
    for (char c : event) frame.push_back(c == '\n' || c == '\r' ? ' ' : c);
    frame += "\ndata: ";
    // A line break inside a data line would split the event. Valid JSON has raw
    // line breaks only as white space between tokens, where a blank means the same.
    for (char c : payload_json) frame.push_back(c == '\n' || c == '\r' ? ' ' : c);
    frame += "\n\n";
    return frame;
}

std::shared_ptr<EventStream> SimEventStreams::open(std::string window)
{
    auto stream = std::make_shared<EventStream>(std::move(window), capacity_);
    std::lock_guard order(nudge_order_);
    {
        std::lock_guard lock(mutex_);
        streams_.push_back(stream);
    }
    if (auto nudge = shown_nudges_.shown(stream->window()))
        stream->push(format_event_frame(NUDGE_EVENT, *nudge));
    return stream;
}

void SimEventStreams::close_all()
{
    for (auto& stream : targets(std::nullopt)) stream->close();
}

size_t SimEventStreams::stream_count()
{
    return targets(std::nullopt).size();
}

std::vector<std::shared_ptr<EventStream>> SimEventStreams::targets(
    std::optional<std::string_view> window)
{
    std::vector<std::shared_ptr<EventStream>> live;
    std::lock_guard lock(mutex_);
    std::erase_if(streams_, [&](const std::weak_ptr<EventStream>& weak) {
        auto stream = weak.lock();
        if (!stream || stream->closed()) return true;
        if (!window || stream->window() == *window) live.push_back(std::move(stream));
        return false;
    });
    return live;
}

void SimEventStreams::emit(std::string_view event, std::string_view payload_json)
{
    // Streams are collected under the lock and fed without it, so a slow push
    // never holds up another emitter's collection.
    auto live = targets(std::nullopt);
    if (live.empty()) return;
    std::string frame = format_event_frame(event, payload_json);
    for (auto& stream : live) stream->push(frame);
}

void SimEventStreams::emit_to(std::string_view window, std::string_view event,
                              std::string_view payload_json)
{
    std::unique_lock<std::mutex> order;
    if (ShownNudges::tells_shown(event)) {
        order = std::unique_lock(nudge_order_);
        shown_nudges_.note(window, event, payload_json);
    }
    auto live = targets(window);
    if (live.empty()) return;
    std::string frame = format_event_frame(event, payload_json);
    for (auto& stream : live) stream->push(frame);
}

}  // namespace tamsel::platform::sim
