#include "shell/tray_image.hpp"

#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "base/try.hpp"

namespace tamsel::shell {

namespace {

constexpr uint32_t CELLS = 22;
constexpr uint32_t CELL_SIZE = 2;
constexpr uint32_t ICON_SIZE = CELLS * CELL_SIZE;

// The shape as a mask of 22 x 22 cells, each 2 x 2 pixels: a shield with a slot
// through it. '#' is ink, '.' transparent. The outer cells stay empty, room for
// the rim.
constexpr std::array<std::string_view, CELLS> ICON_MASK = {
    "......................", "......................", "........######........",
    ".....############.....", "...################...", "...################...",
    "...################...", "...######....######...", "...######....######...",
    "...######....######...", "...################...", "...################...",
    "....##############....", "....##############....", ".....############.....",
    "......##########......", ".......########.......", "........######........",
    ".........####.........", "..........##..........", "......................",
    "......................",
};

// The pixmap's two tones: a near-white shape stands out on dark bars, its
// near-black rim, one cell wide around it, on light ones.
constexpr uint8_t FILL = 0xf2;
constexpr uint8_t RIM = 0x1e;

Result<void> check_mask()
{
    for (std::string_view row : ICON_MASK)
        if (row.size() != CELLS) return fail("image", "the tray icon's description is damaged");
    return {};
}

bool ink(int row, int col)
{
    if (row < 0 || col < 0 || row >= int(CELLS) || col >= int(CELLS)) return false;
    return ICON_MASK[row][col] == '#';
}

bool rim(int row, int col)
{
    if (ink(row, col)) return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (ink(row + dy, col + dx)) return true;
    return false;
}

// Paints every pixel of each cell with the colour `paint` gives it (or none).
template <typename Paint>
platform::Image draw_cells(Paint paint)
{
    platform::Image image{ICON_SIZE, ICON_SIZE, std::vector<uint8_t>(size_t{ICON_SIZE} * ICON_SIZE * 4, 0)};
    for (uint32_t row = 0; row < CELLS; ++row)
        for (uint32_t col = 0; col < CELLS; ++col) {
            const std::optional<uint8_t> grey = paint(int(row), int(col));
            if (!grey) continue;
            for (uint32_t dy = 0; dy < CELL_SIZE; ++dy)
                for (uint32_t dx = 0; dx < CELL_SIZE; ++dx) {
                    const size_t at =
                        ((row * CELL_SIZE + dy) * ICON_SIZE + col * CELL_SIZE + dx) * 4;
                    image.rgba[at] = image.rgba[at + 1] = image.rgba[at + 2] = *grey;
                    image.rgba[at + 3] = 0xff;
                }
        }
    return image;
}

}  // namespace

Result<platform::Image> tray_icon_image()
{
    TAMSEL_TRY(check_mask());
    return draw_cells([](int row, int col) -> std::optional<uint8_t> {
        if (ink(row, col)) return FILL;
        if (rim(row, col)) return RIM;
        return std::nullopt;
    });
}

Result<platform::Image> tray_icon_shape()
{
    TAMSEL_TRY(check_mask());
    return draw_cells([](int row, int col) -> std::optional<uint8_t> {
        if (ink(row, col)) return 0;
        return std::nullopt;
    });
}

Result<std::string> tray_icon_svg()
{
    TAMSEL_TRY(check_mask());
    // One rectangle per run of ink in a row, all in one path; a cell is one unit.
    std::string path;
    for (uint32_t row = 0; row < CELLS; ++row)
        for (uint32_t col = 0; col < CELLS;) {
            if (!ink(int(row), int(col))) {
                ++col;
                continue;
            }
            uint32_t end = col;
            while (end < CELLS && ink(int(row), int(end))) ++end;
            path += fmt::format("M{} {}h{}v1h-{}z", col, row, end - col, end - col);
            col = end;
        }
    return fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
        "viewBox=\"2 2 18 18\">\n  <path fill=\"#bebebe\" d=\"{}\"/>\n</svg>\n",
        path);
}

}  // namespace tamsel::shell
