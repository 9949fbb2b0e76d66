/*
 * Turns the settings JSON into the typed nudge and chime configuration, and derives values from
 * it. read_cfg passes each of the two keys to read_record, which fills members through member
 * pointers, from an object by key or from an array by position. It picks one read_field overload
 * per member type. Any type mismatch sends the whole result back to the defaults. The remaining
 * functions turn stored values into the check-in interval, the chime window test and the sound
 * name.
 */
#include "shell/nudge_config.hpp"

#include <algorithm>
#include <charconv>

#include "base/text_case.hpp"

namespace tamsel::shell {

namespace {

// One field's reader: false when the value has the wrong type.
bool read_field(const json::Value& v, bool& out)
{
    if (!v.is_bool()) return false;
    out = v.as_bool();
    return true;
}

bool read_field(const json::Value& v, uint64_t& out)
{
    if (v.kind() == json::Value::Kind::UInt) {
        out = v.as_uint();
        return true;
    }
    // A negative Int is refused rather than cast, since the cast would turn -1 into 2^64-1.
    if (v.kind() == json::Value::Kind::Int && v.as_int() >= 0) {
        out = static_cast<uint64_t>(v.as_int());
        return true;
    }
    return false;
}

bool read_field(const json::Value& v, std::string& out)
{
    if (!v.is_string()) return false;
    out = v.as_string();
    return true;
}

// Reads the named fields of `record` into the members, from an object by key or
// from an array by position. Absent fields keep their defaults; false on a wrong
// type or a value that is neither object nor array.
template <typename T, typename... Members>
bool read_record(const json::Value& v, T& record, const std::pair<const char*, Members>&... fields)
{
    if (v.is_object()) {
        // A fold over && reads the fields in the order given and stops at the first failure,
        // leaving the members read so far changed.
        return (... && [&] {
            const json::Value* field = v.find(fields.first);
            return field == nullptr || read_field(*field, record.*(fields.second));
        }());
    }
    if (v.is_array()) {
        const auto& items = v.as_array();
        size_t index = 0;
        return (... && [&] {
            // index advances once per field, in order, so the array's first item fills the first
            // pair; a shorter array leaves the remaining fields at their defaults, and extra items
            // are ignored.
            size_t at = index++;
            return at >= items.size() || read_field(items[at], record.*(fields.second));
        }());
    }
    return false;
}

bool read_nudge_cfg(const json::Value& v, NudgeCfg& cfg)
{
    using C = NudgeCfg;
    // The order of these pairs is the order of the fields in the array form.
    return read_record(
        v, cfg, std::pair{"enabled", &C::enabled}, std::pair{"checkin_min", &C::checkin_min},
        std::pair{"drift_enabled", &C::drift_enabled},
        std::pair{"drift_grace_sec", &C::drift_grace_sec},
        std::pair{"read_with_me", &C::read_with_me}, std::pair{"read_label", &C::read_label},
        std::pair{"pause_when_sharing", &C::pause_when_sharing});
}

bool read_chime_cfg(const json::Value& v, ChimeCfg& cfg)
{
    using C = ChimeCfg;
    return read_record(v, cfg, std::pair{"enabled", &C::enabled}, std::pair{"from", &C::from},
                       std::pair{"to", &C::to}, std::pair{"sound", &C::sound});
}

std::optional<uint64_t> read_unsigned(std::string_view text)
{
    // White space is trimmed first because from_chars accepts none; a leading '+' or '-' also
    // fails here.
    text = trim_space(text);
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops early and fails, and a value past UINT64_MAX
    // fails as out of range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

Cfg read_cfg(const json::Value* settings)
{
    if (settings == nullptr || settings->is_null()) return Cfg{};
    Cfg cfg;
    bool ok = true;
    if (const json::Value* nudges = settings->find("nudges"))
        ok = read_nudge_cfg(*nudges, cfg.nudges);
    // chime is read only if nudges read; one bad field anywhere, for example checkin_min given as
    // the string "15", resets both parts to their defaults.
    if (const json::Value* chime = settings->find("chime"); ok && chime)
        ok = read_chime_cfg(*chime, cfg.chime);
    return ok ? cfg : Cfg{};
}

uint64_t checkin_interval_sec(const NudgeCfg& cfg)
{
    // 0 minutes would mean a zero interval, so it becomes one minute; 15 gives 900 seconds, and
    // 500 is capped to 120, giving 7200.
    if (cfg.checkin_min == 0) return 60;
    return std::min<uint64_t>(cfg.checkin_min, 120) * 60;
}

std::optional<uint64_t> parse_chime_time(std::string_view text)
{
    // Only the first colon splits, so in "8:00:00" the minutes part "00:00" does not read.
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto hours = read_unsigned(text.substr(0, colon));
    auto minutes = read_unsigned(text.substr(colon + 1));
    if (!hours || !minutes) return std::nullopt;
    // Saturating: a silly stored value must not wrap into the window.
    if (*hours > (UINT64_MAX - *minutes) / 60) return UINT64_MAX;
    return *hours * 60 + *minutes;
}

bool chime_hour_in_window(const ChimeCfg& cfg, unsigned hour)
{
    auto from = parse_chime_time(cfg.from);
    auto to = parse_chime_time(cfg.to);
    if (!from || !to) return false;
    // Only the first minute of the hour is compared: with a window of 08:00..20:30, hour 20 (1200)
    // is inside and hour 21 (1260) is outside.
    uint64_t v = uint64_t{hour} * 60;
    if (*from <= *to) return *from <= v && v <= *to;
    // from > to wraps past midnight: 22:00..06:00 is 1320..360, so hour 23 (1380) and hour 3 (180)
    // are inside, and hour 12 (720) is outside.
    return !(*to < v && v < *from);
}

std::string chime_sound_name(const ChimeCfg& cfg)
{
    // A sound that is not blank is returned as stored, without trimming.
    if (trim_space(cfg.sound).empty()) return "Glass";
    return cfg.sound;
}

}  // namespace tamsel::shell
