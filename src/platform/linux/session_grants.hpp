#pragma once

#include <memory>

#include "platform/automation.hpp"
#include "platform/front_app.hpp"

namespace tamsel::platform::linux_desktop {

// A Linux session has no per-application grants for automation or
// accessibility: every target answers granted, and there is nothing to ask.
// Notifications are allowed when a notification daemon answers on the session
// bus within a second.
std::unique_ptr<AutomationGrants> make_session_grants();

// Linux has no automation scripts for applications: every script answers none.
std::unique_ptr<ScriptRunner> make_no_script_runner();

}  // namespace tamsel::platform::linux_desktop
