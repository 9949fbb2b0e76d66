#pragma once

// The system's own questions on the simulated desktop: the administrator prompt
// that installing the hosts rule raises and the Automation question. While a
// desktop page is open it shows each question as a dialog ("Allow" / "Don't
// Allow") and the asking thread waits for the answer, as it would on a real
// desktop. With no desktop page looking (a test that drives the program alone),
// nobody could answer, so nothing is asked.
//
//   GET  /control/prompt   the question shown, {"id","kind","title","text"}, or null;
//                          each read tells that a desktop page is looking
//   POST /control/prompt   {"id", "allow": bool}: the person's answer

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sim/control_routes.hpp"

namespace tamsel::platform::sim {

struct SystemPrompt {
    uint64_t id = 0;
    std::string kind;  // "administrator" or "automation"
    std::string title;
    std::string text;
};

class SimSystemPrompts {
public:
    // A desktop page that has not looked for this long is gone.
    static constexpr std::chrono::milliseconds LOOKING_WINDOW{3000};

    SimSystemPrompts() = default;
    SimSystemPrompts(const SimSystemPrompts&) = delete;
    SimSystemPrompts& operator=(const SimSystemPrompts&) = delete;

    // Shows the question and waits for its answer: true for "Allow". None when no
    // desktop page is looking, or when it goes away before answering. One question
    // at a time; a second asker waits for the first to be answered. Any thread but
    // the control server's may call.
    std::optional<bool> ask(std::string kind, std::string title, std::string text);

    // The question shown, and a note that a desktop page is looking.
    std::optional<SystemPrompt> look();
    // Answers the shown question; false when `id` is not the one shown.
    bool answer(uint64_t id, bool allow);

private:
    bool looking_locked(std::chrono::steady_clock::time_point now) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<SystemPrompt> shown_;             // Guarded by mutex_.
    std::optional<bool> answer_;                    // Guarded by mutex_.
    uint64_t last_id_ = 0;                          // Guarded by mutex_.
    std::chrono::steady_clock::time_point seen_{};  // Guarded by mutex_: the last look.
};

void add_prompt_routes(ControlRoutes& routes, SimSystemPrompts& prompts);

}  // namespace tamsel::platform::sim
