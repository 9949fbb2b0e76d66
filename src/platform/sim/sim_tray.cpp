#include "platform/sim/sim_tray.hpp"

#include <algorithm>

#include "platform/sim/sim_screens.hpp"

namespace tamsel::platform::sim {

namespace {

Error no_icon()
{
    return Error{"tray", "the tray icon does not exist"};
}

bool is_blank(const Image& image)
{
    return std::all_of(image.rgba.begin(), image.rgba.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

Result<void> SimTray::create(TraySpec spec)
{
    std::lock_guard lock(mutex_);
    if (spec_) return fail("tray", "the tray icon exists already");
    icon_blank_ = is_blank(spec.icon);
    icon_is_template_ = spec.icon_is_template;
    spec_ = std::move(spec);
    return {};
}

bool SimTray::exists(const std::string& id)
{
    std::lock_guard lock(mutex_);
    return spec_ && spec_->id == id;
}

Result<void> SimTray::set_title(const std::string& title)
{
    std::lock_guard lock(mutex_);
    if (!spec_) return tl::unexpected(no_icon());
    title_ = title;
    return {};
}

Result<void> SimTray::set_icon(const Image& image)
{
    std::lock_guard lock(mutex_);
    if (!spec_) return tl::unexpected(no_icon());
    icon_blank_ = is_blank(image);
    // A new image drops the template mode until it is set again.
    icon_is_template_ = false;
    return {};
}

Result<void> SimTray::set_icon_as_template(bool is_template)
{
    std::lock_guard lock(mutex_);
    if (!spec_) return tl::unexpected(no_icon());
    icon_is_template_ = is_template;
    return {};
}

Result<Rect> SimTray::rect()
{
    std::lock_guard lock(mutex_);
    if (!spec_) return tl::unexpected(no_icon());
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
        if (!spec_) return std::nullopt;
        out.id = spec_->id;
        out.title = title_;
        out.tooltip = spec_->tooltip;
        out.menu = spec_->menu;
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
        if (!spec_) return tl::unexpected(no_icon());
        handler = spec_->on_click;
    }
    if (handler) handler(click);
    return {};
}

Result<void> SimTray::choose(const std::string& item_id)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!spec_) return tl::unexpected(no_icon());
        handler = spec_->on_menu;
    }
    if (handler) handler(item_id);
    return {};
}

}  // namespace tamsel::platform::sim
