#pragma once

// The tray icon in the menu bar: its image, title, tooltip and menu, and what the
// user does with it. Any thread may call; the handlers run on the main thread.
// Failures are the toolkit's own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/geometry.hpp"

namespace tamsel::platform {

// An RGBA image, 4 bytes a pixel, rows top first.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// One entry of the menu; a separator has neither id nor text.
struct TrayMenuItem {
    std::optional<std::string> id;
    std::optional<std::string> text;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

// A click on the icon, with the icon's rectangle in physical pixels (top-left
// origin of the primary screen); none when the desktop does not tell where the
// icon is.
struct TrayClick {
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
    std::optional<Rect> icon_rect;
};

struct TrayOptions {
    std::string id;
    Image icon;
    bool icon_is_template = false;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
    // False: a left click goes to the click handler and does not open the menu.
    bool menu_on_left_click = true;
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayClick&)> on_click;
};

class TrayIcon {
public:
    TrayIcon() = default;
    virtual ~TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Builds the icon; there is at most one. Fails when the menu bar has no room
    // or one exists already.
    [[nodiscard]] virtual Result<void> create(TrayOptions options) = 0;
    // Whether the icon with this id exists.
    virtual bool exists(const std::string& id) = 0;
    [[nodiscard]] virtual Result<void> set_title(const std::string& title) = 0;
    [[nodiscard]] virtual Result<void> set_icon(const Image& image) = 0;
    [[nodiscard]] virtual Result<void> set_icon_as_template(bool is_template) = 0;
    // The off step of a flash: the icon is blanked (it keeps its place) and asks
    // for the user's attention, until this is called with false.
    [[nodiscard]] virtual Result<void> set_attention(bool attention) = 0;
    // The icon's rectangle in physical pixels, top-left origin of the primary screen.
    [[nodiscard]] virtual Result<Rect> rect() = 0;
};

}  // namespace tamsel::platform
