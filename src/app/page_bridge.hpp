#pragma once

// The page bridge's side of the dispatcher: a page call comes in with the label
// of the window that made it, goes through the dispatcher, and its one answer
// goes back as the page receives it. Any desktop's transport (HTTP on the
// simulated desktop, a web view's message handler) calls this.

#include <string>

#include "app/dispatcher.hpp"
#include "platform/page_call.hpp"

namespace tamsel::app {

using platform::PageAnswer;
using platform::PageAnswerFn;
using platform::PageHandler;

// The text a page receives for a failed command: "code: message", or the
// framework's own text as it is.
std::string page_error_text(const Error& error);

// Runs the call through the dispatcher to its one answer; an unknown name
// answers "Command {} not found". Never waits for the command.
void answer_page_call(const Dispatcher& dispatcher, PageCall call, PageAnswerFn answer);

}  // namespace tamsel::app
