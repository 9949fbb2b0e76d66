#pragma once

// One call from a page to the program, as every desktop's transport carries it
// (HTTP on the simulated desktop, a web view's script message handler on GTK),
// and the one answer it gets back. The program hands out a `PageHandler`; the
// transport calls it for each call and settles the page's promise with the answer.

#include <functional>
#include <string>

#include "base/json_value.hpp"

namespace tamsel::platform {

// The command name (compared byte for byte), its arguments as a JSON object
// (`{}` when the page gave none), and the label of the calling window.
struct PageCall {
    std::string cmd;
    json::Value args;
    std::string window;
};

// The reply value as JSON text, or the text the page's promise is rejected with.
struct PageAnswer {
    bool ok = false;
    std::string text;

    bool operator==(const PageAnswer&) const = default;
};

// Receives the one answer of a call, on any thread, possibly before the handler
// returns.
using PageAnswerFn = std::function<void(PageAnswer)>;

// Takes one call and answers it through `answer`, now or later; never waits for
// the command. Any thread.
using PageHandler = std::function<void(PageCall call, PageAnswerFn answer)>;

}  // namespace tamsel::platform
