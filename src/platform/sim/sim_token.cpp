/*
 * Makes the bridge token from 32 random bytes, and compares a given string with it without
 * stopping at the first differing byte.
 */
#include "platform/sim/sim_token.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace tamsel::platform::sim {

Result<std::string> make_token()
{
    std::array<uint8_t, 32> bytes{};
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop retries until all
    // 32 are filled; any other error fails.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(error_from_errno("getrandom", errno));
        }
        filled += static_cast<size_t>(got);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High nibble first: a byte 0x3c becomes "3c".
        token.push_back(HEX[b >> 4]);
        token.push_back(HEX[b & 0x0f]);
    }
    return token;
}

bool token_equals(std::string_view given, std::string_view token)
{
    // An empty token matches nothing, not even an empty string.
    if (given.size() != token.size() || token.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < token.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    return diff == 0;
}

}  // namespace tamsel::platform::sim
