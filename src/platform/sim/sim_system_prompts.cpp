/*
 * Runs one system question at a time between an asking thread and a desktop page that polls the
 * control API. ask publishes the question and blocks, look returns it and stamps when a page last
 * looked, and answer stores the reply and wakes the asker. Each wait lasts at most RECHECK, so the
 * asker notices through looking_locked when no look came within LOOKING_WINDOW and gives up with
 * no answer. Ids grow by one per question, so a reply to an earlier one is refused.
 */
#include "platform/sim/sim_system_prompts.hpp"

#include "base/json_writer.hpp"
#include "base/record.hpp"

namespace tamsel::record {

template <>
struct Record<platform::sim::SystemPrompt> {
    static constexpr std::string_view name = "SystemPrompt";
    static constexpr auto fields =
        std::make_tuple(field("id", &platform::sim::SystemPrompt::id),
                        field("kind", &platform::sim::SystemPrompt::kind),
                        field("title", &platform::sim::SystemPrompt::title),
                        field("text", &platform::sim::SystemPrompt::text));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

namespace {

// How often a waiting asker checks that the desktop page is still there.
constexpr std::chrono::milliseconds RECHECK{250};

}  // namespace

bool SimSystemPrompts::looking_locked(std::chrono::steady_clock::time_point now) const
{
    // A zero seen_ means no page has ever looked; otherwise a look 2.9 s ago counts and one 3 s
    // ago does not.
    return seen_ != std::chrono::steady_clock::time_point{} && now - seen_ < LOOKING_WINDOW;
}

std::optional<bool> SimSystemPrompts::ask(std::string kind, std::string title, std::string text)
{
    std::unique_lock lock(mutex_);
    // Waits for an earlier question to clear, giving up if the page stops looking meanwhile.
    for (;;) {
        if (!looking_locked(std::chrono::steady_clock::now())) return std::nullopt;
        if (!shown_) break;
        changed_.wait_for(lock, RECHECK);
    }
    const uint64_t id = ++last_id_;
    shown_ = SystemPrompt{id, std::move(kind), std::move(title), std::move(text)};
    answer_.reset();
    std::optional<bool> answer;
    for (;;) {
        if (answer_) {
            answer = answer_;
            break;
        }
        if (!looking_locked(std::chrono::steady_clock::now())) break;
        changed_.wait_for(lock, RECHECK);
    }
    // Clearing and notifying on every exit, answered or not, lets an asker waiting in the first
    // loop take its turn.
    shown_.reset();
    answer_.reset();
    changed_.notify_all();
    return answer;
}

std::optional<SystemPrompt> SimSystemPrompts::look()
{
    std::lock_guard lock(mutex_);
    seen_ = std::chrono::steady_clock::now();
    return shown_;
}

bool SimSystemPrompts::answer(uint64_t id, bool allow)
{
    std::lock_guard lock(mutex_);
    // Refuses a stale id or a second answer to the same question; the route reports either as 409.
    if (!shown_ || shown_->id != id || answer_) return false;
    answer_ = allow;
    changed_.notify_all();
    return true;
}

void add_prompt_routes(ControlRoutes& routes, SimSystemPrompts& prompts)
{
    routes.add("GET", "/control/prompt", [&prompts](const ControlRequest&) {
        ControlReply reply;
        reply.json.clear();
        json::TextWriter w(reply.json, false);
        record::Codec<std::optional<SystemPrompt>>::write(w, prompts.look());
        return reply;
    });
    routes.add("POST", "/control/prompt", [&prompts](const ControlRequest& request) {
        auto id = body_number(request, "id");
        const json::Value* allow = body_member(request, "allow");
        if (!id || *id < 0 || !allow || !allow->is_bool())
            return control_error(400, "`id` must be a number and `allow` a boolean");
        if (!prompts.answer(static_cast<uint64_t>(*id), allow->as_bool()))
            return control_error(409, "that question is not shown");
        return ControlReply{};
    });
}

}  // namespace tamsel::platform::sim
