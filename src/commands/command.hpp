#pragma once

// What every page command sees and answers.

#include <string>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "platform/events.hpp"
#include "platform/link_opener.hpp"
#include "platform/notifier.hpp"
#include "state/app_state.hpp"
#include "sync/api_client.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::commands {

// The services a command reaches: the one AppState, the shell-facing ports and the
// account-server client. Grows as commands need more (the shell); pass it by reference.
struct CommandContext {
    state::AppState& state;
    platform::EventSink& events;
    platform::Notifier& notifier;
    const sync::ApiClient& api;
    // The browser, for the checkout page; none where nothing can be opened.
    platform::LinkOpener* links = nullptr;
};

// What a sync pass started by a command or on its behalf reaches: the same
// state, account-server client, pages and notifier.
inline sync::SyncContext sync_context(const CommandContext& context)
{
    return sync::SyncContext{context.state, context.api, context.events, context.notifier};
}

// A command's answer: the reply value as JSON text (a Snapshot, a list, null), or
// an error whose text() is what the page receives ("code: message", or the
// bridge's "invalid args `{}` for command `{}`: {}").
using Reply = Result<std::string>;

// A page command: reads its arguments from the JSON object the page sent, runs,
// and answers exactly once.
using CommandFn = Reply (*)(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
