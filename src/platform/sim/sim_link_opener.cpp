#include "platform/sim/sim_link_opener.hpp"

#include "base/json_writer.hpp"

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
        std::string out;
        json::TextWriter w(out, false);
        w.begin_array();
        for (const auto& url : links.opened()) w.string(url);
        w.end_array();
        ControlReply reply;
        reply.json = std::move(out);
        return reply;
    });
}

}  // namespace tamsel::platform::sim
