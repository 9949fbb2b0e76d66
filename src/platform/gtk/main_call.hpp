#pragma once

// Asks the main thread a question and waits for the answer: GTK and GDK may be
// touched only there, while the ports promise that any thread may call.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/main_thread.hpp"

namespace tamsel::platform::gtk {

// Runs `f` on the main thread and answers its result: at once when called there,
// otherwise after the main loop ran it. None when the loop ended before it ran.
template <class F>
auto call_on_main(MainThread& main, F f) -> std::optional<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    if (main.is_main_thread()) return f();
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<R> answer;
        bool finished = false;
    };
    // Finishes the wait when the posted task is destroyed, run or dropped, so a
    // loop that ends first does not leave the caller waiting.
    struct Finish {
        explicit Finish(std::shared_ptr<Wait> w) : wait(std::move(w)) {}
        Finish(const Finish&) = delete;
        Finish& operator=(const Finish&) = delete;
        std::shared_ptr<Wait> wait;
        ~Finish()
        {
            std::lock_guard lock(wait->mutex);
            wait->finished = true;
            wait->done.notify_all();
        }
    };
    auto wait = std::make_shared<Wait>();
    auto finish = std::make_shared<Finish>(wait);
    main.post([f = std::move(f), finish]() mutable {
        R answer = f();
        std::lock_guard lock(finish->wait->mutex);
        finish->wait->answer.emplace(std::move(answer));
    });
    finish.reset();
    std::unique_lock lock(wait->mutex);
    wait->done.wait(lock, [&] { return wait->finished; });
    return std::move(wait->answer);
}

}  // namespace tamsel::platform::gtk
