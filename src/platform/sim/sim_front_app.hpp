#pragma once

// The simulated desktop's applications: which one is in front and the address
// its browser shows (set by tests through the control API), the scripts the
// program ran, and the applications it brought to the front.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_actions.hpp"
#include "platform/front_app.hpp"

namespace tamsel::platform::sim {

class SimFrontApp final : public FrontAppProbe, public ScriptRunner, public AppActivation {
public:
    // The app in front and, for a browser, the address it shows (none: no page).
    // Remembered by name, so that bringing it back later restores both.
    void set_front_app(FrontApp app, std::optional<std::string> browser_url);
    // No application in front.
    void clear_front_app();

    std::optional<FrontApp> frontmost_app(std::chrono::milliseconds wait) override;
    // Answers an address script addressed to the app in front ("tell application
    // \"<name>\"" and "URL of") with its address, or with nothing when it shows no
    // page; every other script ends successfully with no output.
    std::optional<std::string> run_script(std::string_view script,
                                          std::chrono::milliseconds timeout) override;
    // Records the app and brings it to the front when the desktop knows it by name
    // (the app of an earlier set_front_app); an unknown name is recorded with no
    // bundle id and pid 0 and changes nothing.
    Result<void> activate_app(std::string_view name) override;

    // The scripts run (the newest 256), oldest first.
    std::vector<std::string> scripts() const;
    // Every application brought to the front, oldest first.
    std::vector<FrontApp> activated() const;

private:
    struct KnownApp {
        FrontApp app;
        std::optional<std::string> url;
    };

    mutable std::mutex mutex_;
    std::optional<KnownApp> front_;     // Guarded by mutex_.
    std::vector<KnownApp> known_;       // Guarded by mutex_.
    std::vector<std::string> scripts_;  // Guarded by mutex_.
    std::vector<FrontApp> activated_;   // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
