#pragma once

#include <string_view>

#include "platform/events.hpp"

namespace tamsel::platform::sim {

// The simulated desktop's events: to every page, as the program sends them, and
// to the pages of one window, where the simulated windows send what the program
// emits to a window (Windows::emit_to). Any thread may call.
class PageEventSink : public EventSink {
public:
    // To the pages of one window only (its label: "panel", "banner", ...).
    virtual void emit_to(std::string_view window, std::string_view event,
                         std::string_view payload_json) = 0;
};

}  // namespace tamsel::platform::sim
