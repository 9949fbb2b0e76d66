#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "shell/panel_control.hpp"

namespace tamsel::shell::testing {

// Records every panel operation as one line: "place", "navigate today",
// "emit panel shortcut {...}", "hide", "close onboarding", "hide unless focused".
class FakePanel final : public PanelControl {
public:
    bool visible = false;

    bool panel_visible() override { return visible; }
    void emit_to_window(std::string_view label, std::string_view event,
                        std::string_view payload) override
    {
        // The emitted line joins the label, the event and the payload with single spaces, and
        // keeps the payload text as given.
        record("emit " + std::string(label) + " " + std::string(event) + " " +
               std::string(payload));
    }
    void place_panel() override { record("place"); }
    void navigate_panel(std::string_view route) override
    {
        record("navigate " + std::string(route));
    }
    void hide_panel_window() override { record("hide"); }
    void close_onboarding() override { record("close onboarding"); }
    void hide_panel_unless_focused() override { record("hide unless focused"); }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    void record(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace tamsel::shell::testing
