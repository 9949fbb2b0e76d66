#pragma once

// The page bridge's side of the dispatcher: a page call comes in with the label
// of the window that made it, goes through the dispatcher, and its one answer
// goes back as the page receives it. Any desktop's transport (HTTP on the
// simulated desktop, a web view's message handler) calls this.

#include <functional>
#include <string>

#include "app/dispatcher.hpp"

namespace tamsel::app {

// The answer to one page call: the reply value as JSON text, or the error text.
struct PageAnswer {
    bool ok = false;
    std::string text;

    bool operator==(const PageAnswer&) const = default;
};

// Receives the one answer of a page call, on any thread, possibly before
// `answer_page_call` returns.
using PageAnswerFn = std::function<void(PageAnswer)>;

// The text a page receives for a failed command: "code: message", or the
// framework's own text as it is.
std::string page_error_text(const Error& error);

// Runs the call through the dispatcher; an unknown name answers
// "Command {} not found". Never waits for the command.
void answer_page_call(const Dispatcher& dispatcher, PageCall call, PageAnswerFn answer);

}  // namespace tamsel::app
