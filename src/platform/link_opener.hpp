#pragma once

#include <string>

#include "base/result.hpp"

namespace tamsel::platform {

// Opens a link in the user's default browser and returns without waiting for the
// browser. Any thread may call. Fails only when the opener could not be started;
// the error's message is the system's reason.
class LinkOpener {
public:
    LinkOpener() = default;
    virtual ~LinkOpener() = default;
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;

    [[nodiscard]] virtual Result<void> open_link(const std::string& url) = 0;
};

}  // namespace tamsel::platform
