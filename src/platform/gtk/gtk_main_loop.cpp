#include "platform/gtk/gtk_main_loop.hpp"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tamsel::platform::gtk {
namespace {

// What a posted source owns: the task and the loop's "ended" flag, shared so a
// source that outlives the loop knows to drop its task.
struct Posted {
    std::function<void()> task;
    std::shared_ptr<std::atomic<bool>> ended;
};

gboolean run_posted(gpointer data)
{
    auto* posted = static_cast<Posted*>(data);
    if (!posted->ended->load()) posted->task();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data)
{
    delete static_cast<Posted*>(data);
}

class DefaultContextLoop final : public GtkMainLoop {
public:
    DefaultContextLoop() : main_id_(std::this_thread::get_id()) {}
    ~DefaultContextLoop() override { ended_->store(true); }

    bool is_main_thread() const override { return std::this_thread::get_id() == main_id_; }

    void post(std::function<void()> task) override
    {
        if (ended_->load()) return;
        // An idle source rather than g_main_context_invoke: invoke runs the task
        // at once when called on the main thread, and `post` must return first.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, run_posted, new Posted{std::move(task), ended_}, free_posted);
        g_source_attach(source, g_main_context_default());
        g_source_unref(source);
    }

    int run() override
    {
        GMainContext* context = g_main_context_default();
        // The wakeup that `stop` sends is kept until the next poll, so a stop
        // between the check and the iteration is not lost.
        while (!stopping_.load()) g_main_context_iteration(context, TRUE);
        ended_->store(true);
        if (last_) std::exchange(last_, nullptr)();
        std::lock_guard lock(mutex_);
        return stop_status_.value_or(0);
    }

    void before_end(std::function<void()> last) override { last_ = std::move(last); }

    void stop(int status) override
    {
        {
            std::lock_guard lock(mutex_);
            if (!stop_status_) stop_status_ = status;
        }
        stopping_.store(true);
        g_main_context_wakeup(g_main_context_default());
    }

private:
    const std::thread::id main_id_;
    std::atomic<bool> stopping_{false};
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::optional<int> stop_status_;  // Guarded by mutex_.
    std::function<void()> last_;      // Main thread only.
};

}  // namespace

std::unique_ptr<GtkMainLoop> make_gtk_main_loop()
{
    return std::make_unique<DefaultContextLoop>();
}

}  // namespace tamsel::platform::gtk
