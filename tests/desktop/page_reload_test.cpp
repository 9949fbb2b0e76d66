#include "platform/gtk/page_reload.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::platform::gtk {
namespace {

// The steps of a view's load in the order WebKit tells them: "L"/"S" the view
// starts/stops loading, "F" the load finished or failed, "I" the main loop
// idle (the look at the last stop), "N" a new load started right away (as on
// a crash notice). How often the page is loaded again.
int reloads(const std::string& steps)
{
    PageReload reload;
    bool loading = false;
    int count = 0;
    for (char step : steps) {
        switch (step) {
        case 'L':
        case 'N':
            loading = true;
            reload.loading(true);
            break;
        case 'S':
            loading = false;
            reload.loading(false);
            break;
        case 'F':
            reload.ended();
            break;
        case 'I':
            if (reload.abandoned(loading)) {
                ++count;
                loading = true;
                reload.loading(true);
            }
            break;
        }
    }
    return count;
}

TEST(PageReload, OnlyALoadThatStopsUnfinishedIsLoadedAgainAndOnlyOnce)
{
    const struct {
        const char* steps;
        int want;
        const char* what;
    } cases[] = {
        // WebKit tells of the stop before the end of the load.
        {"LSFI", 0, "a load that finished"},
        {"LFSFI", 0, "a load that failed (a refused page), its end told twice"},
        {"LSI", 1, "a load whose web process went without a word"},
        {"LSISI", 2, "the load after that one is lost again: once more"},
        {"LSIFSI", 1, "the load after it finishes"},
        {"LSNI", 0, "a crash notice already loaded the page again"},
        {"LSFISI", 0, "a stop long after the load finished"},
        {"SI", 0, "no load at all"},
        {"LSFLSI", 1, "a finished load, then a lost one"},
    };
    for (const auto& c : cases) EXPECT_EQ(reloads(c.steps), c.want) << c.steps << ": " << c.what;
}

}  // namespace
}  // namespace tamsel::platform::gtk
