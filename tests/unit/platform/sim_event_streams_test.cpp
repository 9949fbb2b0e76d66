#include "platform/sim/sim_event_streams.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// A nudge sent while its window's page had no stream open (the window showed
// before the page connected, or the page reconnects) is handed to the stream the
// page opens next; a hidden one is not, and no other window gets it.
TEST(SimEventStreams, AStreamOpenedLaterGetsTheNudgeItsWindowShows)
{
    SimEventStreams hub;
    const std::string drift = "event: nudge\ndata: {\"kind\":\"drift\"}\n\n";
    const std::string chime = "event: nudge\ndata: {\"kind\":\"chime\"}\n\n";

    hub.emit_to("banner", "nudge", "{\"kind\":\"checkin\"}");
    hub.emit_to("banner", "nudge", "{\"kind\":\"drift\"}");
    hub.emit_to("banner", "tick", "{}");
    auto banner = hub.open("banner");
    auto marquee = hub.open("marquee");
    auto panel = hub.open("panel");
    EXPECT_EQ(take(*banner), std::vector<std::string>{drift}) << "only the latest, and no tick";
    EXPECT_EQ(take(*marquee), std::vector<std::string>{});
    EXPECT_EQ(take(*panel), std::vector<std::string>{});

    // An open stream gets the nudge as it is sent, once.
    hub.emit_to("banner", "nudge", "{\"kind\":\"chime\"}");
    EXPECT_EQ(take(*banner), std::vector<std::string>{chime});
    EXPECT_EQ(take(*hub.open("banner")), std::vector<std::string>{chime}) << "a second page";

    // Hidden: a page that connects now shows nothing.
    hub.emit_to("banner", "nudge_hide", "{\"kind\":\"chime\"}");
    EXPECT_EQ(take(*banner), std::vector<std::string>{"event: nudge_hide\ndata: {\"kind\":\"chime\"}\n\n"});
    EXPECT_EQ(take(*hub.open("banner")), std::vector<std::string>{});

    // Each window keeps its own.
    hub.emit_to("marquee", "nudge", "{\"kind\":\"read\"}");
    EXPECT_EQ(take(*hub.open("banner")), std::vector<std::string>{});
    EXPECT_EQ(take(*hub.open("marquee")),
              std::vector<std::string>{"event: nudge\ndata: {\"kind\":\"read\"}\n\n"});
}

// A nudge sent while a page connects reaches it exactly once, and a hide that
// follows it is never overtaken by it.
TEST(SimEventStreams, ANudgeSentAsAPageConnectsComesOnceAndBeforeItsHide)
{
    for (int round = 0; round < 200; ++round) {
        SimEventStreams hub;
        std::shared_ptr<EventStream> stream;
        std::thread page([&] { stream = hub.open("banner"); });
        hub.emit_to("banner", "nudge", "{\"kind\":\"drift\"}");
        hub.emit_to("banner", "nudge_hide", "{\"kind\":\"drift\"}");
        page.join();
        const auto frames = take(*stream);
        // Connected before, between or after the two: both, the hide only, or none.
        const std::vector<std::string> both = {"event: nudge\ndata: {\"kind\":\"drift\"}\n\n",
                                               "event: nudge_hide\ndata: {\"kind\":\"drift\"}\n\n"};
        const std::vector<std::string> hide_only = {both[1]};
        EXPECT_TRUE(frames == both || frames == hide_only || frames.empty())
            << "round " << round << ": " << frames.size() << " frames, first "
            << (frames.empty() ? "" : frames.front());
    }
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

}  // namespace
}  // namespace tamsel::platform::sim
