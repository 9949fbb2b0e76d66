#pragma once

#include <string>
#include <string_view>

namespace tamsel::platform {

// Pushes events to the pages: `state_changed`, `tick`, `navigate`, `nudge` ...
// The payload is one JSON value as text. Any thread may call; a failure to deliver
// is not reported (pages that are not listening simply miss the event).
class EventSink {
public:
    virtual ~EventSink() = default;
    // To every page and listener. (The pages of one window: Windows::emit_to.)
    virtual void emit(std::string_view event, std::string_view payload_json) = 0;
};

}  // namespace tamsel::platform
