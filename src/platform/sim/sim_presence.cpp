/*
 * Answers the desktop's presence and automation questions from values that tests set. The quiet
 * flags become a fixed window list, the microphone state and a Do Not Disturb assertion document.
 * The automation answer stays undecided until it is set or a prompt decides it. Every reader takes
 * the setter's mutex, so it sees one whole set of flags.
 */
#include "platform/sim/sim_presence.hpp"

namespace tamsel::platform::sim {

void SimPresence::set(QuietFlags flags)
{
    std::lock_guard lock(mutex_);
    flags_ = flags;
}

bool SimPresence::microphone_in_use()
{
    std::lock_guard lock(mutex_);
    return flags_.in_call;
}

bool SimPresence::camera_in_use()
{
    return false;
}

std::vector<OnScreenWindow> SimPresence::on_screen_windows()
{
    std::lock_guard lock(mutex_);
    // The first window is always listed, so the list is never empty; presenting and sharing each
    // add one window after it, in that order.
    std::vector<OnScreenWindow> windows{{"Finder", ""}};
    if (flags_.presenting) windows.push_back({"Microsoft PowerPoint", "PowerPoint Slide Show"});
    if (flags_.sharing) windows.push_back({"CptHost", ""});
    return windows;
}

std::optional<std::string> SimPresence::dnd_assertions()
{
    std::lock_guard lock(mutex_);
    // With Do Not Disturb on, the store holds one assertion record with empty details; off, its
    // record list is empty.
    if (flags_.dnd) return R"({"data":[{"storeAssertionRecords":[{"assertionDetails":{}}]}]})";
    return R"({"data":[{"storeAssertionRecords":[]}]})";
}

std::optional<std::string> SimPresence::dnd_default()
{
    return std::nullopt;
}

void SimAutomation::set_answer(AutomationAnswer answer)
{
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

AutomationAnswer SimAutomation::answer() const
{
    std::lock_guard lock(mutex_);
    return answer_;
}

AutomationAnswer SimAutomation::automation_permission(std::string_view bundle_id, bool ask)
{
    {
        std::lock_guard lock(mutex_);
        // A call that would prompt is counted even when no prompt is set; it then returns
        // Undetermined.
        if (!ask || answer_ != AutomationAnswer::Undetermined) return answer_;
        ++prompts_;
        if (!prompt_) return answer_;
    }
    // The person may take their time: the lock is not held while they decide.
    std::optional<bool> allowed = prompt_(bundle_id);
    std::lock_guard lock(mutex_);
    // Checked again after relocking: an answer set while the prompt was open wins, and a none
    // reply leaves it undecided.
    if (allowed && answer_ == AutomationAnswer::Undetermined)
        answer_ = *allowed ? AutomationAnswer::Granted : AutomationAnswer::Denied;
    return answer_;
}

void SimAutomation::request_notification_permission() {}

int SimAutomation::prompts() const
{
    std::lock_guard lock(mutex_);
    return prompts_;
}

}  // namespace tamsel::platform::sim
