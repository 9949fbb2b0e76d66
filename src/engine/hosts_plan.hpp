#pragma once

// What the engine wants the managed sections of the hosts file to hold, and the
// channel that carries it from the engine thread to the hosts worker.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "state/forever.hpp"

namespace tamsel::engine {

// One timed section: the enabled sites of a block stretch and its end.
struct HostsSection {
    std::string label;
    std::vector<std::string> domains;
    // RFC 3339 end instant of the block stretch, as written in the marker line.
    std::string until;

    bool operator==(const HostsSection&) const = default;
};

struct HostsPlan {
    // Forever blocks and the adult-site list, in order. While they are unchanged the
    // engine hands the same parts to every tick's plan, so sending a plan copies no
    // domain and comparing two plans that share them costs pointer comparisons.
    state::PermanentDomains permanent;
    std::vector<HostsSection> sections;

    bool operator==(const HostsPlan&) const = default;
};

// True when there is no last plan or `plan` differs from it.
bool hosts_plan_differs(const std::optional<HostsPlan>& last, const HostsPlan& plan);

namespace detail {
struct PlanQueue;
}

// The engine's end of the channel; move-only. Destroying (or closing) it closes
// the channel: the receiver still gets the plans already sent, then ends.
class HostsPlanSender {
public:
    explicit HostsPlanSender(std::shared_ptr<detail::PlanQueue> queue);
    ~HostsPlanSender();
    HostsPlanSender(HostsPlanSender&&) noexcept = default;
    HostsPlanSender& operator=(HostsPlanSender&&) noexcept;

    // Never blocks: the channel is unbounded.
    void send(HostsPlan plan);
    // Wakes the receiver without a plan, to look again at the one it has.
    void wake();
    void close();

private:
    std::shared_ptr<detail::PlanQueue> queue_;
};

// The worker's end of the channel; move-only.
class HostsPlanReceiver {
public:
    // Timeout: no plan came, the deadline passed or the receiver was woken.
    enum class Status { Plan, Timeout, Closed };
    struct Received {
        Status status;
        std::optional<HostsPlan> plan;  // set when status is Plan
    };

    explicit HostsPlanReceiver(std::shared_ptr<detail::PlanQueue> queue);

    // Waits until a plan is there, a wake came or `deadline` has come on `clock`,
    // then takes every plan waiting and answers the newest: a slow write (a
    // prompt waiting for the user) leaves no backlog. Closed only once the
    // channel is closed and empty.
    Received receive_newest(platform::Clock& clock, platform::Clock::TimePoint deadline);

private:
    std::shared_ptr<detail::PlanQueue> queue_;
};

// Wakes the receiver from any thread (the watch on the hosts file); copyable,
// and harmless once the channel has closed.
class HostsWorkerWake {
public:
    explicit HostsWorkerWake(std::shared_ptr<detail::PlanQueue> queue);
    void operator()() const;

private:
    std::shared_ptr<detail::PlanQueue> queue_;
};

struct HostsPlanChannel {
    HostsPlanSender sender;
    HostsPlanReceiver receiver;
    HostsWorkerWake wake;
};

HostsPlanChannel make_hosts_plan_channel();

}  // namespace tamsel::engine
