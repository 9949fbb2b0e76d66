/*
 * Checks changed_region, which turns a cairo context's clip into the region a window redraws,
 * against hand-built clips on a 640 x 353 image surface. Two helpers flatten the region first into
 * rectangles and then into text, so a mismatch prints both lists readably.
 */
#include "platform/gtk/window_drawing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tamsel::platform::gtk {
namespace {

std::vector<cairo_rectangle_int_t> rectangles_of(const cairo_region_t* region)
{
    // The vector is sized to the region's rectangle count, and each rectangle is copied in by
    // index.
    std::vector<cairo_rectangle_int_t> out(std::size_t(cairo_region_num_rectangles(region)));
    for (int i = 0; i < int(out.size()); ++i) cairo_region_get_rectangle(region, i, &out[std::size_t(i)]);
    return out;
}

std::string text_of(const std::vector<cairo_rectangle_int_t>& rectangles)
{
    std::string out;
    for (const auto& r : rectangles)
        out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height) + "; ";
    return out;
}

// What a window redraws for a clip its page asked for: only the rectangles
// that changed, never the stretch between two of them, and never less than a
// pixel it touched (a pixel left out keeps its old colour on screen).
TEST(WindowDrawing, AWindowDrawsAgainOnlyThePixelsItsPageChanged)
{
    const cairo_rectangle_int_t whole{0, 0, 640, 353};
    struct Case {
        const char* what;
        std::function<void(cairo_t*)> clip;
        std::vector<cairo_rectangle_int_t> expected;
    };
    const std::vector<Case> cases{
        {"two poses far apart",
         [](cairo_t* cr) {
             cairo_rectangle(cr, 25, 124, 32, 40);
             cairo_rectangle(cr, 575, 293, 40, 50);
             cairo_clip(cr);
         },
         {{25, 124, 32, 40}, {575, 293, 40, 50}}},
        {"a rectangle between pixels grows to the pixels it touches",
         [](cairo_t* cr) {
             // The edges 10.5 to 14.75 and 20.25 to 23.75 round outward to 10 to 15 and 20 to 24,
             // which gives 5 x 4.
             cairo_rectangle(cr, 10.5, 20.25, 4.25, 3.5);
             cairo_clip(cr);
         },
         {{10, 20, 5, 4}}},
        {"beyond the window",
         [](cairo_t* cr) {
             // The span 600 to 700 by 340 to 440 is cut to the 640 x 353 extent, which leaves 40 x
             // 13.
             cairo_rectangle(cr, 600, 340, 100, 100);
             cairo_clip(cr);
         },
         {{600, 340, 40, 13}}},
        {"a clip that is no list of rectangles: its bounds",
         [](cairo_t* cr) {
             // An angle of 6.3 is just over 2π, so the clip is a full circle of radius 10 around
             // (100, 100). Its bounds run from 90 to 110 on both axes.
             cairo_arc(cr, 100, 100, 10, 0, 6.3);
             cairo_clip(cr);
         },
         {{90, 90, 20, 20}}},
        {"nothing changed",
         [](cairo_t* cr) {
             // This rectangle lies wholly outside the 640 x 353 area, so the clip is empty.
             cairo_rectangle(cr, 700, 400, 10, 10);
             cairo_clip(cr);
         },
         {}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh surface and context, so no clip carries over from the case
        // before.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, whole.width, whole.height);
        cairo_t* cr = cairo_create(surface);
        c.clip(cr);
        // The caller owns the returned region and destroys it after the comparison.
        cairo_region_t* changed = changed_region(cr, whole);
        EXPECT_EQ(text_of(rectangles_of(changed)), text_of(c.expected)) << c.what;
        cairo_region_destroy(changed);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
}  // namespace tamsel::platform::gtk
