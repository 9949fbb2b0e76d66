#pragma once

#include <optional>
#include <string>

namespace tamsel::platform {

// Desktop notifications. Returns at once: the notification is handed to the system
// asynchronously and a failure to show it is not reported. Any thread may call.
class Notifier {
public:
    virtual ~Notifier() = default;
    // `sound` is a system sound name; absent or empty means no sound.
    virtual void notify(const std::string& title, const std::string& body,
                        const std::optional<std::string>& sound) = 0;
};

}  // namespace tamsel::platform
