/*
 * Keeps the simulated tray icon's state under one mutex. create stores the options once. The
 * setters change the title and the blank and template flags, and fail before create. info copies
 * everything out for the control API. click and choose copy the handler from the stored options
 * under the lock and call it after releasing it, and info calls the flashing probe the same way. A
 * handler or probe can therefore call back into the tray without deadlock.
 */
#include "platform/sim/sim_tray.hpp"

#include "platform/sim/sim_screens.hpp"

namespace tamsel::platform::sim {

namespace {

Error no_icon()
{
    return Error{"tray", "the tray icon does not exist"};
}

}  // namespace

Result<void> SimTray::create(TrayOptions options)
{
    std::lock_guard lock(mutex_);
    // A second create fails and keeps the first icon's options.
    if (options_) return fail("tray", "the tray icon exists already");
    icon_is_template_ = options.icon_is_template;
    options_ = std::move(options);
    return {};
}

bool SimTray::exists(const std::string& id)
{
    std::lock_guard lock(mutex_);
    return options_ && options_->id == id;
}

Result<void> SimTray::set_title(const std::string& title)
{
    std::lock_guard lock(mutex_);
    if (!options_) return tl::unexpected(no_icon());
    title_ = title;
    return {};
}

Result<void> SimTray::set_icon(const Image&)
{
    std::lock_guard lock(mutex_);
    if (!options_) return tl::unexpected(no_icon());
    // A new image drops the template mode until it is set again.
    icon_is_template_ = false;
    return {};
}

Result<void> SimTray::set_attention(bool attention)
{
    std::lock_guard lock(mutex_);
    if (!options_) return tl::unexpected(no_icon());
    icon_blank_ = attention;
    return {};
}

Result<void> SimTray::set_icon_as_template(bool is_template)
{
    std::lock_guard lock(mutex_);
    if (!options_) return tl::unexpected(no_icon());
    icon_is_template_ = is_template;
    return {};
}

Result<Rect> SimTray::rect()
{
    std::lock_guard lock(mutex_);
    if (!options_) return tl::unexpected(no_icon());
    // Scaled to pixels: the 24-point icon at x = 1320 becomes 48 pixels wide at x = 2640.
    const Rect& r = TRAY_ICON_RECT_POINTS;
    return Rect{r.x * SCREEN_SCALE, r.y * SCREEN_SCALE, r.width * SCREEN_SCALE,
                r.height * SCREEN_SCALE};
}

void SimTray::set_flashing_probe(std::function<bool()> probe)
{
    std::lock_guard lock(mutex_);
    flashing_ = std::move(probe);
}

std::optional<SimTrayInfo> SimTray::info()
{
    std::function<bool()> flashing;
    SimTrayInfo out;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return std::nullopt;
        out.id = options_->id;
        out.title = title_;
        out.tooltip = options_->tooltip;
        out.menu = options_->menu;
        out.rect_points = TRAY_ICON_RECT_POINTS;
        out.icon_blank = icon_blank_;
        out.icon_is_template = icon_is_template_;
        flashing = flashing_;
    }
    // Asked without the tray's lock: the probe takes the shell's.
    out.flashing = flashing && flashing();
    return out;
}

Result<void> SimTray::click(const TrayClick& click)
{
    std::function<void(const TrayClick&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return tl::unexpected(no_icon());
        handler = options_->on_click;
    }
    // With no on_click handler the click still succeeds, with no effect.
    if (handler) handler(click);
    return {};
}

Result<void> SimTray::choose(const std::string& item_id)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return tl::unexpected(no_icon());
        handler = options_->on_menu;
    }
    // The item id is passed on as given; it is not checked against the menu.
    if (handler) handler(item_id);
    return {};
}

}  // namespace tamsel::platform::sim
