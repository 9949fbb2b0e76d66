#include "platform/gtk/page_policy.hpp"

#include <gtest/gtest.h>

namespace tamsel::platform::gtk {
namespace {

TEST(PagePolicy, OnlyTheProgramsPagesLoadAndOnlyClickedWebLinksGoToTheBrowser)
{
    using enum PageNavigation;
    const struct {
        const char* uri;
        bool clicked;
        bool new_window;
        PageNavigation want;
    } cases[] = {
        {"tamsel-app://pages/panel.html", false, false, Load},
        {"tamsel-app://pages/assets/panel-1.js", false, false, Load},
        {"tamsel-app://pages/panel.html#/today", true, false, Load},
        // Another host of the scheme, a user part, a look-alike scheme.
        {"tamsel-app://pages.example/panel.html", false, false, Refuse},
        {"tamsel-app://user@pages/panel.html", false, false, Refuse},
        {"tamsel-app://pagesx/", false, false, Refuse},
        {"tamsel-apps://pages/panel.html", false, false, Refuse},
        {"tamsel-app:pages/panel.html", false, false, Refuse},
        {"tamsel://open", false, false, Refuse},
        // A page never opens a window, not even one of its own.
        {"tamsel-app://pages/panel.html", true, true, Refuse},
        // Web links go to the browser only when the user clicked them.
        {"https://example.org/help", true, false, OpenInBrowser},
        {"http://127.0.0.1:8080/", true, false, OpenInBrowser},
        {"https://example.org/help", true, true, OpenInBrowser},
        {"https://example.org/help", false, false, Refuse},
        {"http://127.0.0.1:8080/", false, true, Refuse},
        {"https:///nohost", true, false, Refuse},
        {"http://", true, false, Refuse},
        // Nothing else, clicked or not.
        {"file:///etc/passwd", true, false, Refuse},
        {"file:///etc/passwd", false, false, Refuse},
        {"data:text/html,<script>1</script>", true, false, Refuse},
        {"javascript:alert(1)", true, false, Refuse},
        {"blob:tamsel-app://pages/0f0e", false, false, Refuse},
        {"about:blank", false, false, Refuse},
        {"ftp://example.org/", true, false, Refuse},
        {"", true, false, Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judge_navigation(c.uri, c.clicked, c.new_window), c.want)
            << c.uri << " clicked=" << c.clicked << " new_window=" << c.new_window;
}

}  // namespace
}  // namespace tamsel::platform::gtk
