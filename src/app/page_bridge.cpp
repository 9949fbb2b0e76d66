#include "app/page_bridge.hpp"

#include <memory>

namespace tamsel::app {

std::string page_error_text(const Error& error)
{
    return error.code.empty() ? error.message : error.text();
}

void answer_page_call(const Dispatcher& dispatcher, PageCall call, PageAnswerFn answer)
{
    // Shared: the dispatcher takes the reply, but an unknown name leaves it here.
    auto shared = std::make_shared<PageAnswerFn>(std::move(answer));
    std::string cmd = call.cmd;
    const bool known = dispatcher.dispatch(std::move(call), [shared](commands::Reply reply) {
        if (!reply)
            (*shared)(PageAnswer{false, page_error_text(reply.error())});
        else
            (*shared)(PageAnswer{true, std::move(*reply)});
    });
    if (!known) (*shared)(PageAnswer{false, command_not_found(cmd)});
}

}  // namespace tamsel::app
