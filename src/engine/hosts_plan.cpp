/*
 * Carries plans from the engine thread to the hosts worker through one shared PlanQueue, which the
 * sender, the receiver and the wake handle each hold. The sender pushes a plan and notifies;
 * destroying it, or assigning it from another, closes the queue. The receiver waits for a plan, a
 * wake, closure or its deadline, then drains the whole deque and keeps only the last plan. A wake
 * sets a flag that the next receive clears.
 */
#include "engine/hosts_plan.hpp"

namespace tamsel::engine {

namespace detail {

struct PlanQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<HostsPlan> plans;  // Guarded by mutex.
    bool closed = false;          // Guarded by mutex.
    // Ends a wait that has no plan; several wakes before one receive count once.
    bool woken = false;           // Guarded by mutex.

    void wake()
    {
        {
            std::lock_guard guard(mutex);
            woken = true;
        }
        changed.notify_one();
    }
};

}  // namespace detail

bool hosts_plan_differs(const std::optional<HostsPlan>& last, const HostsPlan& plan)
{
    // An empty `last` counts as different, so the first plan is always sent on.
    return !last || !(*last == plan);
}

HostsPlanSender::HostsPlanSender(std::shared_ptr<detail::PlanQueue> queue)
    : queue_(std::move(queue))
{
}

HostsPlanSender::~HostsPlanSender()
{
    close();
}

HostsPlanSender& HostsPlanSender::operator=(HostsPlanSender&& other) noexcept
{
    if (this != &other) {
        // The replaced queue is closed first, so its receiver sees it end.
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

void HostsPlanSender::send(HostsPlan plan)
{
    if (!queue_) return;
    {
        std::lock_guard guard(queue_->mutex);
        queue_->plans.push_back(std::move(plan));
    }
    queue_->changed.notify_one();
}

void HostsPlanSender::wake()
{
    if (queue_) queue_->wake();
}

void HostsPlanSender::close()
{
    if (!queue_) return;
    {
        std::lock_guard guard(queue_->mutex);
        queue_->closed = true;
    }
    queue_->changed.notify_one();
    // After the reset, send, wake and close do nothing, so the destructor that follows an explicit
    // close is harmless.
    queue_.reset();
}

HostsPlanReceiver::HostsPlanReceiver(std::shared_ptr<detail::PlanQueue> queue)
    : queue_(std::move(queue))
{
}

HostsPlanReceiver::Received HostsPlanReceiver::receive_newest(platform::Clock& clock,
                                                              platform::Clock::TimePoint deadline)
{
    std::deque<HostsPlan> taken;
    {
        std::unique_lock lock(queue_->mutex);
        while (queue_->plans.empty() && !queue_->closed && !queue_->woken) {
            // A true answer from wait_until ends the wait, and it is reported as Timeout when no
            // plan is waiting.
            if (clock.wait_until(queue_->changed, lock, deadline)) break;
        }
        queue_->woken = false;
        // Plans are handed out before closure: after sending A and B and then closing, one receive
        // gets B and the next gets Closed.
        if (queue_->plans.empty())
            return {queue_->closed ? Status::Closed : Status::Timeout, std::nullopt};
        taken.swap(queue_->plans);
    }
    // The older plans are freed outside the lock so the sender never waits on it.
    return {Status::Plan, std::move(taken.back())};
}

HostsWorkerWake::HostsWorkerWake(std::shared_ptr<detail::PlanQueue> queue)
    : queue_(std::move(queue))
{
}

void HostsWorkerWake::operator()() const
{
    queue_->wake();
}

HostsPlanChannel make_hosts_plan_channel()
{
    auto queue = std::make_shared<detail::PlanQueue>();
    return {HostsPlanSender(queue), HostsPlanReceiver(queue), HostsWorkerWake(queue)};
}

}  // namespace tamsel::engine
