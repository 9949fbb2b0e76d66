#pragma once

// The simulated tray icon in the menu bar: what it shows (title, tooltip, menu,
// the image last set) and where it is; clicks and menu choices come in through
// the control API and reach the handlers on the main thread.

#include <functional>
#include <mutex>
#include <optional>

#include "platform/tray_icon.hpp"

namespace tamsel::platform::sim {

// The icon's place in the menu bar, in points, top-left origin of the primary
// screen: near the right end, the height of the bar.
inline constexpr Rect TRAY_ICON_RECT_POINTS{1320, 0, 24, 24};

struct SimTrayInfo {
    std::string id;
    std::string title;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
    bool flashing = false;
    Rect rect_points;
    // The icon is blanked: the off step of a flash.
    bool icon_blank = false;
    bool icon_is_template = false;
};

class SimTray final : public TrayIcon {
public:
    Result<void> create(TrayOptions options) override;
    bool exists(const std::string& id) override;
    Result<void> set_title(const std::string& title) override;
    Result<void> set_icon(const Image& image) override;
    Result<void> set_attention(bool attention) override;
    Result<void> set_icon_as_template(bool is_template) override;
    Result<Rect> rect() override;

    // Whether a flash runs, as the shell knows it; without it, never.
    void set_flashing_probe(std::function<bool()> probe);

    // None before the icon exists.
    std::optional<SimTrayInfo> info();

    // The user's actions; they call the handlers, so they run on the main thread.
    // Fail when there is no icon.
    [[nodiscard]] Result<void> click(const TrayClick& click);
    [[nodiscard]] Result<void> choose(const std::string& item_id);

private:
    std::mutex mutex_;
    std::optional<TrayOptions> options_;  // Guarded by mutex_.
    std::string title_;                   // Guarded by mutex_.
    bool icon_blank_ = false;             // Guarded by mutex_.
    bool icon_is_template_ = false;       // Guarded by mutex_.
    std::function<bool()> flashing_;      // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
