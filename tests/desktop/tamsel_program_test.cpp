// The built `tamsel` on a virtual X display with a private session bus, seen
// from outside as a user and a window manager would: its windows by title, its
// exit statuses, and a second start handing over to the first.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/program_process.hpp"
#include "support/testing.hpp"
#include "support/x11_probe.hpp"

// A function of libX11, which the test links (through its X11 probe).
extern "C" void* XOpenDisplay(const char* name);

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

class TamselProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosts_ = dir_.path() / "hosts";
        write_file(hosts_, "127.0.0.1 localhost\n");
    }

    // The program with a fresh data directory, its hosts file in the test's
    // directory and no account server.
    ChildProcess::Options program(std::vector<std::string> args = {}, std::string name = "tamsel")
    {
        std::vector<std::string> argv = {tamsel_program().string(), "--hosts", hosts_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return ChildProcess::Options{argv,
                                     {{"TAMSEL_DATA_DIR", (dir_.path() / "data").string()},
                                      {"TAMSEL_API_URL", "http://127.0.0.1:9"},
                                      {"HOME", dir_.path().string()},
                                      {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                                      {"TAMSEL_DRY_RUN", std::nullopt}},
                                     dir_.path() / (name + ".out"),
                                     dir_.path() / (name + ".err")};
    }

    // Starts the first instance and waits for its onboarding window.
    std::unique_ptr<ChildProcess> start_first()
    {
        auto first = std::make_unique<ChildProcess>(program());
        EXPECT_TRUE(eventually(
            [&] {
                auto w = x_.find_by_title("Welcome to Tamsel");
                return w && x_.is_viewable(*w);
            },
            60s))
            << first->err();
        return first;
    }

    TempDir dir_;
    std::filesystem::path hosts_;
    X11Probe x_;
};

TEST_F(TamselProgram, WithoutADisplayItSaysSoOnOneLineNamingTheSimulatedDesktop)
{
    auto options = program({}, "nodisplay");
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    ChildProcess child(options);
    ASSERT_EQ(child.wait_exit(60s), 1);
    const std::string err = child.err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    EXPECT_NE(err.find("tamsel-sim"), std::string::npos) << err;
}

// The program's windows come from its desktop module beside it. A copy of the
// program without a usable module says which file and why, and ends.
TEST_F(TamselProgram, WithoutItsDesktopModuleItNamesTheFileAndEnds)
{
    Dl_info x11{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&XOpenDisplay), &x11), 0);
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& module)> place;
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}, "can't load"},
        {"not an object", [](const std::filesystem::path& m) { write_file(m, "not a module\n"); },
         "can't load"},
        // A shared object, but not this program's module.
        {"another object",
         [&](const std::filesystem::path& m) { std::filesystem::copy_file(x11.dli_fname, m); },
         "tamsel_make_desktop_ports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy_dir = dir_.path() / c.name;
        std::filesystem::create_directories(copy_dir);
        const auto copy = copy_dir / "tamsel";
        std::error_code linked;
        std::filesystem::create_hard_link(tamsel_program(), copy, linked);
        if (linked) std::filesystem::copy_file(tamsel_program(), copy);
        const auto module = copy_dir / "tamsel-desktop.so";
        c.place(module);

        auto options = program({}, c.name);
        options.argv[0] = copy.string();
        ChildProcess child(options);
        ASSERT_EQ(child.wait_exit(60s), 1) << child.err();
        const std::string err = child.err();
        EXPECT_NE(err.find(module.string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // Nothing of the program ran: no window was made.
        EXPECT_FALSE(x_.find_by_title("Welcome to Tamsel").has_value());
    }
}

TEST_F(TamselProgram, VersionAndHelpAnswerWithoutStarting)
{
    struct Case {
        const char* arg;
        int status;
        const char* says;
    };
    for (const Case& c : {Case{"--version", 0, "tamsel 0.2.0\n"}, Case{"--help", 0, "--hosts PATH"},
                          Case{"--frobnicate", 2, ""}}) {
        SCOPED_TRACE(c.arg);
        ChildProcess child(program({c.arg}, "once"));
        ASSERT_EQ(child.wait_exit(60s), c.status);
        EXPECT_NE(child.out().find(c.says), std::string::npos) << child.out();
    }
}

TEST_F(TamselProgram, FirstStartShowsOnboardingCentredAndKeepsTheOtherWindowsHidden)
{
    ASSERT_TRUE(x_.ok());
    auto first = start_first();
    auto onboarding = *x_.find_by_title("Welcome to Tamsel");
    EXPECT_EQ(x_.width(onboarding), 600);
    EXPECT_EQ(x_.height(onboarding), 600);
    // Centred on the 1280 x 800 screen.
    EXPECT_TRUE(eventually([&] { return x_.x(onboarding) == 340 && x_.y(onboarding) == 100; }))
        << x_.x(onboarding) << "," << x_.y(onboarding);
    EXPECT_TRUE(eventually([&] { return x_.focused() == onboarding; }, tamsel::testing::WAIT_DEADLINE)) << x_.focused();
    for (const char* title : {"Tamsel", "Tamsel nudge", "Tamsel read with me"}) {
        auto w = x_.find_by_title(title);
        if (w) {
            EXPECT_FALSE(x_.is_viewable(*w)) << title;
        }
    }
    EXPECT_EQ(first->stop(), 0) << first->err();
}

TEST_F(TamselProgram, ASecondStartShowsThePanelOfTheFirstAndEnds)
{
    ASSERT_TRUE(x_.ok());
    auto first = start_first();
    ChildProcess second(program({}, "second"));
    ASSERT_EQ(second.wait_exit(tamsel::testing::WAIT_DEADLINE), 0) << second.err();
    std::optional<XWindow> panel;
    ASSERT_TRUE(eventually([&] {
        panel = x_.find_by_title("Tamsel");
        return panel && x_.is_viewable(*panel);
    })) << first->err();
    // Placed without a tray rectangle: the top right of the work area, 12 px
    // from its right edge and 6 px below its top.
    EXPECT_TRUE(eventually([&] { return x_.x(*panel) == 1280 - 640 - 12 && x_.y(*panel) == 6; }))
        << x_.x(*panel) << "," << x_.y(*panel);
    EXPECT_EQ(x_.net_wm_state(*panel),
              (std::set<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                     "_NET_WM_STATE_SKIP_PAGER"}));
    EXPECT_EQ(first->wait_exit(0ms), std::nullopt) << "the first keeps running";
}

TEST_F(TamselProgram, ALinkGivenToASecondStartRunsInTheFirst)
{
    ASSERT_TRUE(x_.ok());
    auto first = start_first();
    ChildProcess second(program({"tamsel://open?paid=1"}, "second"));
    ASSERT_EQ(second.wait_exit(tamsel::testing::WAIT_DEADLINE), 0) << second.err();
    // The first syncs (no server answers) and shows the balance in its panel.
    EXPECT_TRUE(eventually([&] {
        auto panel = x_.find_by_title("Tamsel");
        return panel && x_.is_viewable(*panel);
    })) << first->err();
    EXPECT_EQ(first->stop(), 0) << first->err();
}

}  // namespace
}  // namespace tamsel::testing
