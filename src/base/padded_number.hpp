#pragma once

// Decimal numbers padded with zeros in front, as "{:0N}" formats a non-negative
// number, for texts made often enough (instants, dates, clock times) that going
// through a formatter costs more than the rest of their work.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamsel {

// Appends `value` with at least `width` digits; a longer number is never cut.
inline void append_padded(std::string& out, uint64_t value, size_t width)
{
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (count < width) out.append(width - count, '0');
    while (count > 0) out += digits[--count];
}

}  // namespace tamsel
