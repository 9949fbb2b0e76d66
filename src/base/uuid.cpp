#include "base/uuid.hpp"

#include <uuid/uuid.h>

namespace tamsel {

std::string new_uuid_v4()
{
    uuid_t id;
    // The random generator, never the time-based one: ids must not reveal the
    // machine's address or when they were made.
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string(text, 36);
}

}  // namespace tamsel
