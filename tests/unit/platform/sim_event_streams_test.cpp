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
