#pragma once

// A text held in pieces that are written one after another as if they were
// joined: a file made of a few large parts is written without first being copied
// into one buffer of its size.

#include <span>
#include <string>
#include <string_view>

namespace tamsel {

using TextPieces = std::span<const std::string_view>;

// The pieces joined into one text.
inline std::string joined(TextPieces pieces)
{
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace tamsel
