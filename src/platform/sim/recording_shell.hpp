#pragma once

// Recording implementations of the shell-facing ports, for tests and the simulated
// desktop: everything emitted, notified or shown is kept in order and can be read
// back from any thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/page_event_sink.hpp"
#include "platform/notifier.hpp"
#include "platform/tray_title.hpp"

namespace tamsel::platform::sim {

struct RecordedEvent {
    std::string window;  // empty: sent to every page
    std::string event;
    std::string payload;
};

struct RecordedNotification {
    std::string title;
    std::string body;
    std::optional<std::string> sound;  // none when absent or empty
};

class RecordingEvents final : public PageEventSink {
public:
    void emit(std::string_view event, std::string_view payload_json) override;
    void emit_to(std::string_view window, std::string_view event,
                 std::string_view payload_json) override;

    std::vector<RecordedEvent> events() const;
    // Calls `listener` for every later event, on the emitting thread.
    void set_listener(std::function<void(const RecordedEvent&)> listener);

private:
    void record(RecordedEvent e);

    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;                   // Guarded by mutex_.
    std::function<void(const RecordedEvent&)> listener_;  // Guarded by mutex_.
};

class RecordingNotifier final : public Notifier {
public:
    void notify(const std::string& title, const std::string& body,
                const std::optional<std::string>& sound) override;
    std::vector<RecordedNotification> notifications() const;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedNotification> notifications_;  // Guarded by mutex_.
};

class RecordingTray final : public TrayTitle {
public:
    void set_tray_title(const std::string& title) override;
    void flash_tray(int seconds) override;

    // Every title set, in order.
    std::vector<std::string> titles() const;
    std::vector<int> flashes() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> titles_;  // Guarded by mutex_.
    std::vector<int> flashes_;         // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
