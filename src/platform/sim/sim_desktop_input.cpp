/*
 * Backs the simulated keyboard, link and sound services with state a test reads back: each class
 * has its own mutex, handlers set by start or listen are copied out under it and called without
 * it, and registered shortcuts and played sounds are kept in call order; parse_keys turns a test's
 * key text into the Shortcut a press delivers.
 */
#include "platform/sim/sim_desktop_input.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "base/record.hpp"

namespace tamsel::platform::sim {

namespace {

// Matched exactly and case-sensitively by has_system_sound; the array type fixes the count at 14.
constexpr std::array<std::string_view, 14> SYSTEM_SOUNDS{
    "Basso", "Blow", "Bottle", "Frog", "Funk",   "Glass",     "Hero",
    "Morse", "Ping", "Pop",    "Purr", "Sosumi", "Submarine", "Tink"};

std::optional<uint8_t> modifier_bit(std::string_view name)
{
    if (name == "Command" || name == "Cmd" || name == "Super") return MOD_SUPER;
    if (name == "Option" || name == "Alt") return MOD_ALT;
    if (name == "Control" || name == "Ctrl") return MOD_CONTROL;
    if (name == "Shift") return MOD_SHIFT;
    return std::nullopt;
}

}  // namespace

// Reads one '+'-separated part at a time: every part before the last must be a modifier, the last
// must be the key. Example: "Command+Option+n" sets MOD_SUPER, then MOD_ALT, then upper-cases n to
// "KeyN". An empty part is refused ("Command+" as an unknown key, "Command++N" as an unknown
// modifier); a repeated modifier just sets its bit again.
Result<Shortcut> parse_keys(std::string_view keys)
{
    Shortcut shortcut;
    while (true) {
        size_t plus = keys.find('+');
        std::string_view part = keys.substr(0, plus);
        if (plus == std::string_view::npos) {
            bool letter = part.size() == 1 && ((part[0] >= 'A' && part[0] <= 'Z') ||
                                               (part[0] >= 'a' && part[0] <= 'z'));
            bool digit = part.size() == 1 && part[0] >= '0' && part[0] <= '9';
            if (!letter && !digit) return fail("invalid", fmt::format("unknown key {}", part));
            char c = part[0];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            shortcut.key = letter ? fmt::format("Key{}", c) : fmt::format("Digit{}", c);
            return shortcut;
        }
        auto bit = modifier_bit(part);
        if (!bit) return fail("invalid", fmt::format("unknown modifier {}", part));
        shortcut.modifiers |= *bit;
        keys.remove_prefix(plus + 1);
    }
}

Result<void> SimShortcuts::start(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    return {};
}

Result<void> SimShortcuts::register_shortcut(const Shortcut& shortcut)
{
    std::lock_guard lock(mutex_);
    registered_.push_back(shortcut);
    return {};
}

// The handler is called without mutex_, so a handler that calls start or register_shortcut does
// not block on this object's own lock.
bool SimShortcuts::press(const Shortcut& shortcut)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) return false;
    handler(shortcut, KeyState::Pressed);
    handler(shortcut, KeyState::Released);
    return true;
}

std::vector<Shortcut> SimShortcuts::registered() const
{
    std::lock_guard lock(mutex_);
    return registered_;
}

void SimLinks::listen(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool SimLinks::open(std::string_view url)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) return false;
    handler(record::to_compact_text(std::vector<std::string>{std::string(url)}));
    return true;
}

bool SimSounds::has_system_sound(std::string_view name)
{
    return std::find(SYSTEM_SOUNDS.begin(), SYSTEM_SOUNDS.end(), name) != SYSTEM_SOUNDS.end();
}

// Any name is recorded, including one has_system_sound would reject.
Result<void> SimSounds::play_system_sound(std::string_view name)
{
    std::lock_guard lock(mutex_);
    played_.emplace_back(name);
    return {};
}

std::vector<std::string> SimSounds::played() const
{
    std::lock_guard lock(mutex_);
    return played_;
}

}  // namespace tamsel::platform::sim
