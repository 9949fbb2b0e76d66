#pragma once

// One page call through a dispatcher, waited for on the calling thread: for
// tests that read each reply in turn.

#include <future>
#include <memory>

#include "app/dispatcher.hpp"

namespace tamsel::testing {

inline commands::Reply invoke_and_wait(const app::Dispatcher& dispatcher, app::PageCall call)
{
    auto answer = std::make_shared<std::promise<commands::Reply>>();
    std::future<commands::Reply> result = answer->get_future();
    dispatcher.dispatch(std::move(call),
                        [answer](commands::Reply reply) { answer->set_value(std::move(reply)); });
    return result.get();
}

}  // namespace tamsel::testing
