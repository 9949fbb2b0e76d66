/*
 * Carries a page call through the dispatcher and turns its reply into the page's answer, so that a
 * failure reaches the page as its error text.
 */
#include "app/page_bridge.hpp"

namespace tamsel::app {

std::string page_error_text(const Error& error)
{
    // An error with an empty code gives its bare message; any other error gives its full text.
    return error.code.empty() ? error.message : error.text();
}

void answer_page_call(const Dispatcher& dispatcher, PageCall call, PageAnswerFn answer)
{
    dispatcher.dispatch(std::move(call), [answer = std::move(answer)](commands::Reply reply) {
        if (!reply)
            answer(PageAnswer{false, page_error_text(reply.error())});
        else
            answer(PageAnswer{true, std::move(*reply)});
    });
}

}  // namespace tamsel::app
