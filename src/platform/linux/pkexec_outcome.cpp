#include "platform/linux/pkexec_outcome.hpp"

#include "base/text_case.hpp"
#include "platform/hosts_access.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// pkexec's own words when it found nobody to ask: no agent registered for the
// session, or (without the option above) none it could start on a terminal.
constexpr std::string_view NO_AGENT_TEXTS[] = {
    "No authentication agent found",
    "Error creating textual authentication agent",
    "Error registering local authentication agent",
};

// pkexec's words when polkit's service did not answer at all.
constexpr std::string_view NO_SERVICE_TEXT = "Error getting authority";

bool names_no_agent(std::string_view error_text)
{
    for (std::string_view text : NO_AGENT_TEXTS)
        if (error_text.find(text) != std::string_view::npos) return true;
    return false;
}

}  // namespace

Result<void> pkexec_outcome(const Result<ProcessOutcome>& outcome, std::string_view what)
{
    if (!outcome) return fail(std::string(PROMPT_UNAVAILABLE), std::string(NO_PKEXEC_MESSAGE));
    if (outcome->success()) return {};
    const std::string detail = std::string(what) + ": " + std::string(trim_space(outcome->error_text));
    if (outcome->exit_code == PKEXEC_NOT_AUTHORISED &&
        outcome->error_text.find(NO_SERVICE_TEXT) != std::string::npos)
        return fail(std::string(PROMPT_UNAVAILABLE), std::string(NO_POLKIT_SERVICE_MESSAGE));
    if (outcome->exit_code == PKEXEC_NOT_AUTHORISED && names_no_agent(outcome->error_text))
        return fail(std::string(PROMPT_UNAVAILABLE), std::string(NO_PROMPT_AGENT_MESSAGE));
    if (outcome->exit_code == PKEXEC_DISMISSED || outcome->exit_code == PKEXEC_NOT_AUTHORISED)
        return fail(std::string(PROMPT_CANCELLED), detail);
    return fail("io", detail);
}

}  // namespace tamsel::platform::linux_desktop
