#include "shell/tray_image.hpp"

#include <array>
#include <string_view>

namespace tamsel::shell {

namespace {

constexpr uint32_t ICON_SIZE = 44;
constexpr uint32_t BLANK_SIZE = 32;

// The icon as a mask of 22 x 22 cells, each 2 x 2 pixels: a shield with a slot
// through it. '#' is ink, '.' transparent.
constexpr std::array<std::string_view, 22> ICON_MASK = {
    "......................", "......................", "........######........",
    ".....############.....", "...################...", "...################...",
    "...################...", "...######....######...", "...######....######...",
    "...######....######...", "...################...", "...################...",
    "....##############....", "....##############....", ".....############.....",
    "......##########......", ".......########.......", "........######........",
    ".........####.........", "..........##..........", "......................",
    "......................",
};

}  // namespace

Result<platform::Image> tray_icon_image()
{
    platform::Image image;
    image.width = ICON_SIZE;
    image.height = ICON_SIZE;
    image.rgba.assign(size_t{ICON_SIZE} * ICON_SIZE * 4, 0);
    for (uint32_t row = 0; row < ICON_MASK.size(); ++row) {
        if (ICON_MASK[row].size() * 2 != ICON_SIZE)
            return fail("image", "the tray icon's description is damaged");
        for (uint32_t col = 0; col < ICON_MASK[row].size(); ++col) {
            if (ICON_MASK[row][col] != '#') continue;
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    const size_t at = ((row * 2 + dy) * ICON_SIZE + col * 2 + dx) * 4;
                    image.rgba[at + 3] = 0xff;  // black ink, opaque
                }
        }
    }
    return image;
}

platform::Image blank_tray_frame()
{
    return platform::Image{BLANK_SIZE, BLANK_SIZE,
                           std::vector<uint8_t>(size_t{BLANK_SIZE} * BLANK_SIZE * 4, 0)};
}

}  // namespace tamsel::shell
