#pragma once

// What a program run through pkexec came to. pkexec answers 126 when the user
// dismissed its dialog and 127 when the user was not authorised, when the
// authorisation could not be obtained, or when there was nobody to ask: no
// authentication agent in the session, and none of its own on a terminal. Only
// its standard error tells these apart.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/process_runner.hpp"

namespace tamsel::platform::linux_desktop {

inline constexpr const char* PKEXEC_PROGRAM = "/usr/bin/pkexec";
// Keeps pkexec from asking for the password on the terminal the program was
// started from, where nobody looks and the write would wait for ever: the
// prompt is the session's authentication agent or none.
inline constexpr const char* PKEXEC_NO_TERMINAL_AGENT = "--disable-internal-agent";

inline constexpr int PKEXEC_DISMISSED = 126;
inline constexpr int PKEXEC_NOT_AUTHORISED = 127;

// The message of a prompt that could not be shown because no authentication
// agent runs in the session.
inline constexpr std::string_view NO_PROMPT_AGENT_MESSAGE =
    "No administrator prompt can be shown: no polkit authentication agent is running in this "
    "session. Start your desktop's authentication agent (or log in to a desktop session that "
    "has one) and try again";
// The message of a prompt that could not be shown because polkit's service,
// which decides who may do what, does not answer.
inline constexpr std::string_view NO_POLKIT_SERVICE_MESSAGE =
    "No administrator prompt can be shown: the polkit service (polkitd) is not running on this "
    "machine. Install or start polkitd and try again";
// The message of a prompt that could not be shown because pkexec is missing.
inline constexpr std::string_view NO_PKEXEC_MESSAGE =
    "No administrator prompt can be shown: pkexec is not installed. Install the pkexec package "
    "and try again";

// Success when the program ran and succeeded. Otherwise an error whose code is
// PROMPT_UNAVAILABLE (pkexec could not be started, polkit's service does not
// answer, or no agent could ask; the message is one of the three above), PROMPT_CANCELLED (dismissed or refused), or
// "io" when the program itself failed; `what` and the program's own standard
// error, trimmed, make up the message of the last two, which go to the log only.
[[nodiscard]] Result<void> pkexec_outcome(const Result<ProcessOutcome>& outcome,
                                          std::string_view what);

}  // namespace tamsel::platform::linux_desktop
