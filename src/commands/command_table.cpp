#include "commands/command_table.hpp"

#include <array>

#include "commands/block_commands.hpp"
#include "commands/frame.hpp"

namespace tamsel::commands {
namespace {

constexpr std::array COMMANDS{
    CommandEntry{"get_state", get_state},
    CommandEntry{"start_quick_block", start_quick_block},
    CommandEntry{"extend_block", extend_block},
    CommandEntry{"end_block_early", end_block_early},
};

}  // namespace

std::span<const CommandEntry> command_table()
{
    return COMMANDS;
}

}  // namespace tamsel::commands
