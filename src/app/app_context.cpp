/*
 * Hands commands the app's state, its API client, and its event, notifier and link ports.
 */
#include "app/app_context.hpp"

namespace tamsel::app {

commands::CommandContext AppContext::command_context() const
{
    return commands::CommandContext{state, ports.events, ports.notifier, api, ports.links};
}

}  // namespace tamsel::app
