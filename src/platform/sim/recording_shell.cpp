/*
 * Keeps everything emitted, notified or shown, with one mutex per object. Events from emit and
 * emit_to both go through record, which appends and then calls the listener outside the lock; the
 * notifier and the tray only append.
 */
#include "platform/sim/recording_shell.hpp"

namespace tamsel::platform::sim {

void RecordingEvents::record(RecordedEvent e)
{
    std::function<void(const RecordedEvent&)> listener;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
        // The listener is copied in the same locked step as the append, so a listener set after
        // this point is not called for this event.
        listener = listener_;
    }
    // Called without the lock so a listener may read the record back.
    if (listener) listener(e);
}

void RecordingEvents::emit(std::string_view event, std::string_view payload_json)
{
    record(RecordedEvent{"", std::string(event), std::string(payload_json)});
}

void RecordingEvents::emit_to(std::string_view window, std::string_view event,
                              std::string_view payload_json)
{
    record(RecordedEvent{std::string(window), std::string(event), std::string(payload_json)});
}

std::vector<RecordedEvent> RecordingEvents::events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

// Replaces any earlier listener; events already recorded are not replayed to it.
void RecordingEvents::set_listener(std::function<void(const RecordedEvent&)> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void RecordingNotifier::notify(const std::string& title, const std::string& body,
                               const std::optional<std::string>& sound)
{
    std::lock_guard lock(mutex_);
    std::optional<std::string> kept;
    if (sound && !sound->empty()) kept = sound;
    notifications_.push_back(RecordedNotification{title, body, kept});
}

std::vector<RecordedNotification> RecordingNotifier::notifications() const
{
    std::lock_guard lock(mutex_);
    return notifications_;
}

void RecordingTray::set_tray_title(const std::string& title)
{
    std::lock_guard lock(mutex_);
    titles_.push_back(title);
}

void RecordingTray::flash_tray(int seconds)
{
    std::lock_guard lock(mutex_);
    // Each flash is kept with its seconds as given, in call order.
    flashes_.push_back(seconds);
}

std::vector<std::string> RecordingTray::titles() const
{
    std::lock_guard lock(mutex_);
    return titles_;
}

std::vector<int> RecordingTray::flashes() const
{
    std::lock_guard lock(mutex_);
    return flashes_;
}

}  // namespace tamsel::platform::sim
