#include "base/error.hpp"

#include <cstring>

namespace tamsel {

Error error_from_errno(std::string_view context, int errnum)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errnum, buffer, sizeof buffer);
    return Error{"io", std::string(context) + ": " + text};
}

}  // namespace tamsel
