/*
 * Builds command errors from a code and a message; the not-signed-in error comes from the sync
 * client, so both layers report it alike.
 */
#include "commands/command_error.hpp"

#include "sync/api_client.hpp"

namespace tamsel::commands {

Error command_error(std::string code, std::string message)
{
    return Error{std::move(code), std::move(message)};
}

Error err_invalid(std::string message)
{
    return command_error("invalid", std::move(message));
}

Error err_not_signed_in()
{
    return sync::not_signed_in_error();
}

}  // namespace tamsel::commands
