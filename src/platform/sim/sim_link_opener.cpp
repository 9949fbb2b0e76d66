/*
 * Records each link the program asks to open, in call order under one mutex, and serves the list
 * as a JSON array on GET /control/opened so a test can read it back.
 */
#include "platform/sim/sim_link_opener.hpp"

#include "base/record.hpp"

namespace tamsel::platform::sim {

Result<void> SimLinkOpener::open_link(const std::string& url)
{
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return {};
}

std::vector<std::string> SimLinkOpener::opened() const
{
    std::lock_guard lock(mutex_);
    return opened_;
}

void add_link_routes(ControlRoutes& routes, SimLinkOpener& links)
{
    routes.add("GET", "/control/opened", [&links](const ControlRequest&) {
        ControlReply reply;
        reply.json = record::to_compact_text(links.opened());
        return reply;
    });
}

}  // namespace tamsel::platform::sim
