#pragma once

// The simulated desktop beyond the program's own windows: the applications the
// user works in, whether they present or share, the system's grants, the
// keyboard, links opened elsewhere and the sounds played; and the control routes
// through which a test acts as the user and the system would:
//
//   POST /control/front-app  {"name","bundle_id","pid","browser_url"}: the app in
//                            front (browser_url null: no browser or no page)
//   POST /control/quiet      {"presenting","sharing","in_call","dnd"} booleans
//   POST /control/grants     {"automation": "granted"|"denied"|"undetermined"|"error",
//                             "rule": bool}: what the probes and prompts will find
//   GET  /control/grants     the same, as the system has them now (after a person's
//                            answer to a prompt too)
//   POST /control/shortcut   {"keys": "Command+Option+N"}: a key press
//   POST /control/link       {"url": "tamsel://open?..."}: a link opened
//   GET  /control/sounds     [{"name"}] the sounds played, newest last
//   GET  /control/activated  [{"name","bundle_id","pid"}] apps brought to the front,
//                            newest last

#include "platform/sim/control_routes.hpp"
#include "platform/sim/sim_desktop_input.hpp"
#include "platform/sim/sim_front_app.hpp"
#include "platform/sim/sim_hosts_access.hpp"
#include "platform/sim/sim_main_loop.hpp"
#include "platform/sim/sim_presence.hpp"
#include "platform/sim/sim_system_prompts.hpp"

namespace tamsel::platform::sim {

struct SimActivity {
    SimActivity() = default;
    SimActivity(const SimActivity&) = delete;
    SimActivity& operator=(const SimActivity&) = delete;

    SimFrontApp apps;
    SimPresence presence;
    SimSystemPrompts prompts;
    // Automation questions that would prompt are put to the person on the desktop page.
    SimAutomation automation{[this](std::string_view bundle_id) {
        return prompts.ask("automation", "Tamsel wants to control " + std::string(bundle_id),
                           "Allowing this lets Tamsel see which page is open in the browser.");
    }};
    SimShortcuts shortcuts;
    SimLinks links;
    SimSounds sounds;
};

// Key presses reach the shortcut handler on `main_loop`; the rule's presence is
// that of `hosts`, and installing it puts the administrator's prompt to the person.
void add_activity_routes(ControlRoutes& routes, SimActivity& activity, SimMainLoop& main_loop,
                         SimHostsAccess& hosts);

}  // namespace tamsel::platform::sim
