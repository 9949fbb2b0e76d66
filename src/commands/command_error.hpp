#pragma once

// Command errors: a lower-case snake_case code and a message for the user, whose
// text "{code}: {message}" is what the page receives. Pages read the code as the
// text before the first colon.

#include <string>

#include "base/error.hpp"

namespace tamsel::commands {

Error command_error(std::string code, std::string message);
// The code `invalid` with the command's message.
Error err_invalid(std::string message);
// `not_signed_in` "Sign in to do this.": no session token is stored.
Error err_not_signed_in();

}  // namespace tamsel::commands
