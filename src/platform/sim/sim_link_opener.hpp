#pragma once

// The simulated desktop's browser: it records the links the program opens instead
// of opening them, and a test reads them back:
//
//   GET /control/opened   ["https://...", ...] in the order opened

#include <mutex>
#include <string>
#include <vector>

#include "platform/link_opener.hpp"
#include "platform/sim/control_routes.hpp"

namespace tamsel::platform::sim {

class SimLinkOpener final : public LinkOpener {
public:
    Result<void> open_link(const std::string& url) override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;  // Guarded by mutex_.
};

void add_link_routes(ControlRoutes& routes, SimLinkOpener& links);

}  // namespace tamsel::platform::sim
