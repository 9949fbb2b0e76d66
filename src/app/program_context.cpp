/*
 * Builds the command view from the shared state, ports and client.
 */
#include "app/program_context.hpp"

namespace tamsel::app {

commands::CommandContext ProgramContext::command_context() const
{
    return commands::CommandContext{state, ports.events, ports.notifier, api, ports.links};
}

}  // namespace tamsel::app
