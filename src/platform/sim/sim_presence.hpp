#pragma once

// The simulated desktop's quiet signals, set by tests through the control API.
// Presenting shows a slide show window, sharing a screen-sharing window, a call
// takes the microphone, and Do Not Disturb writes its assertion, as the real
// desktop would show them.

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/automation.hpp"
#include "platform/presence.hpp"

namespace tamsel::platform::sim {

struct QuietFlags {
    bool presenting = false;
    bool sharing = false;
    bool in_call = false;
    bool dnd = false;
};

class SimPresence final : public PresenceSignals {
public:
    void set(QuietFlags flags);

    bool microphone_in_use() override;
    bool camera_in_use() override;
    std::vector<OnScreenWindow> on_screen_windows() override;
    std::optional<std::string> dnd_assertions() override;
    std::optional<std::string> dnd_default() override;

private:
    std::mutex mutex_;
    QuietFlags flags_;  // Guarded by mutex_.
};

// Automation grants: one answer for every target, set by tests or by the person
// answering the system's question; every question and every prompt is counted.
class SimAutomation final : public AutomationGrants {
public:
    // Puts a prompt to the person and waits: true for "Allow"; none when nobody
    // answered (the answer then stays undecided).
    using Prompt = std::function<std::optional<bool>(std::string_view bundle_id)>;

    // Without a prompt, a question that would prompt leaves the answer undecided.
    explicit SimAutomation(Prompt prompt = {}) : prompt_(std::move(prompt)) {}

    void set_answer(AutomationAnswer answer);
    AutomationAnswer answer() const;
    AutomationAnswer automation_permission(std::string_view bundle_id, bool ask) override;
    void request_notification_permission() override;

    int prompts() const;

private:
    const Prompt prompt_;
    mutable std::mutex mutex_;
    AutomationAnswer answer_ = AutomationAnswer::Undetermined;  // Guarded by mutex_.
    int prompts_ = 0;                                           // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
