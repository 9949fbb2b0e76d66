#include "platform/sim/sim_event_streams.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/sim/sim_desktop.hpp"

namespace tamsel::platform::sim {
namespace {

using std::chrono::milliseconds;

std::vector<std::string> take(EventStream& stream)
{
    auto frames = stream.wait(milliseconds(0));
    return frames ? *frames : std::vector<std::string>{};
}

TEST(SimEventStreams, EventsReachAllStreamsOrOnlyTheNamedWindow)
{
    SimEventStreams hub;
    auto panel1 = hub.open("panel");
    auto panel2 = hub.open("panel");
    auto banner = hub.open("banner");

    hub.emit("state_changed", "{\"a\":1}");
    hub.emit_to("banner", "nudge", "{\"kind\":\"drift\"}");
    hub.emit_to("onboarding", "navigate", "\"x\"");  // no such stream: dropped

    const std::string state = "event: state_changed\ndata: {\"a\":1}\n\n";
    const std::string nudge = "event: nudge\ndata: {\"kind\":\"drift\"}\n\n";
    EXPECT_EQ(take(*panel1), std::vector<std::string>{state});
    EXPECT_EQ(take(*panel2), std::vector<std::string>{state});
    EXPECT_EQ(take(*banner), (std::vector<std::string>{state, nudge}));
}

TEST(SimEventStreams, PayloadStaysOnOneDataLine)
{
    EXPECT_EQ(format_event_frame("tick", "{\n  \"remaining\": 5\r\n}"),
              "event: tick\ndata: {   \"remaining\": 5  }\n\n");
}

TEST(SimEventStreams, SlowStreamIsClosedWithoutHoldingUpTheEmitter)
{
    SimEventStreams hub(4);
    auto slow = hub.open("panel");
    auto reader = hub.open("panel");
    for (int i = 0; i < 4; ++i) hub.emit("tick", std::to_string(i));
    EXPECT_EQ(take(*reader).size(), 4u);
    EXPECT_FALSE(slow->closed());

    hub.emit("tick", "4");  // the slow one is full now
    EXPECT_TRUE(slow->closed());
    EXPECT_EQ(slow->wait(milliseconds(0)), std::nullopt);
    EXPECT_EQ(take(*reader).size(), 1u);
    EXPECT_EQ(hub.stream_count(), 1u);
}

TEST(SimEventStreams, StreamsLetGoOfByTheirReaderAreForgotten)
{
    SimEventStreams hub;
    auto kept = hub.open("panel");
    hub.open("panel");  // its reader went away at once
    EXPECT_EQ(hub.stream_count(), 1u);
    hub.close_all();
    EXPECT_TRUE(kept->closed());
    EXPECT_EQ(hub.stream_count(), 0u);
}

TEST(SimEventStreams, WaitingReaderWakesForAnEventFromAnotherThread)
{
    SimEventStreams hub;
    auto stream = hub.open("panel");
    std::thread emitter([&] { hub.emit("state_changed", "{}"); });
    std::optional<std::vector<std::string>> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        got = stream->wait(milliseconds(100));
        if (!got || !got->empty()) break;
    }
    emitter.join();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ(got->front(), "event: state_changed\ndata: {}\n\n");
}

std::string frame(std::string_view event, std::string_view payload)
{
    return format_event_frame(event, payload);
}

// Each step acts on the hub, then every stream's new frames are compared.
TEST(SimEventStreams, AHiddenWindowsPagesGetNoTickAndTheLatestAsItIsShown)
{
    SimEventStreams hub;
    auto panel = hub.open("panel");
    auto unnamed = hub.open_unnamed("panel");  // a reader that named no window
    auto banner = hub.open("banner");
    const std::string t1 = frame("tick", "1"), t2 = frame("tick", "2"), t3 = frame("tick", "3");
    const std::string state = frame("state_changed", "{}");
    const std::string nudge = frame("nudge", "{}");
    using Frames = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Frames panel, unnamed, banner;
    };
    const std::vector<Step> steps = {
        {"hidden: ticks stay away, other events come",
         [&] {
             hub.set_window_hidden("panel", true);
             hub.emit("tick", "1");
             hub.emit("state_changed", "{}");
             hub.emit_to("panel", "nudge", "{}");
             hub.emit("tick", "2");
         },
         {state, nudge},
         {t1, state, nudge, t2},
         {t1, state, t2}},
        {"shown: the latest tick at once, once",
         [&] { hub.set_window_hidden("panel", false); },
         {t2},
         {},
         {}},
        {"shown again changes nothing", [&] { hub.set_window_hidden("panel", false); }, {}, {}, {}},
        {"shown: every tick", [&] { hub.emit("tick", "3"); }, {t3}, {t3}, {t3}},
        {"a hidden window never ticked meanwhile gets the last tick when shown",
         [&] {
             hub.set_window_hidden("banner", true);
             hub.set_window_hidden("banner", false);
         },
         {},
         {},
         {t3}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(take(*panel), step.panel) << step.what;
        EXPECT_EQ(take(*unnamed), step.unnamed) << step.what;
        EXPECT_EQ(take(*banner), step.banner) << step.what;
    }
}

// The simulated desktop tells its event streams which windows it hides.
TEST(SimEventStreams, TheDesktopsWindowsDecideWhoseStreamsTick)
{
    SimEventStreams hub;
    SimDesktop desktop(hub);
    auto panel = hub.open("panel");
    WindowOptions options;
    options.label = "panel";
    ASSERT_TRUE(desktop.windows.create(options));
    hub.emit("tick", "1");
    EXPECT_EQ(take(*panel), std::vector<std::string>{}) << "a new window is hidden";

    ASSERT_TRUE(desktop.windows.show("panel"));
    EXPECT_EQ(take(*panel), std::vector<std::string>{frame("tick", "1")});
    hub.emit("tick", "2");
    EXPECT_EQ(take(*panel), std::vector<std::string>{frame("tick", "2")});

    ASSERT_TRUE(desktop.windows.hide("panel"));
    hub.emit("tick", "3");
    EXPECT_EQ(take(*panel), std::vector<std::string>{});

    ASSERT_TRUE(desktop.windows.close("panel"));
    EXPECT_EQ(take(*panel), std::vector<std::string>{frame("tick", "3")})
        << "a closed window's label is no hidden window";
    hub.emit("tick", "4");
    EXPECT_EQ(take(*panel), std::vector<std::string>{frame("tick", "4")});
}

}  // namespace
}  // namespace tamsel::platform::sim
