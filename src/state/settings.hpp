#pragma once

// The user's settings: nudges, the hourly chime, two waiting times, the sites a
// block covers and the apps and sites that count as on-task per task category.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

// The example of a valid site in the message that asks for one; also the first default site.
inline constexpr std::string_view EXAMPLE_SITE_DOMAIN = "youtube.com";

struct NudgeSettings {
    bool enabled = true;
    uint32_t checkin_min = 15;
    bool drift_enabled = false;
    uint32_t drift_grace_sec = 60;
    bool read_with_me = false;
    std::string read_label = "Read with me";
    bool pause_when_sharing = true;

    bool operator==(const NudgeSettings&) const = default;
};

struct Chime {
    bool enabled = false;
    std::string from = "08:00";
    std::string to = "20:00";
    std::string sound = "Glass";

    bool operator==(const Chime&) const = default;
};

struct BlockedSite {
    std::string domain;
    std::string name;
    std::string group;  // "social", "news" or "shopping"
    bool on = false;

    bool operator==(const BlockedSite&) const = default;
};

struct Settings {
    NudgeSettings nudges;
    Chime chime;
    uint32_t end_early_wait_min = 5;
    uint32_t block_warning_min = 10;
    std::vector<BlockedSite> sites;
    // Written with its categories in ascending byte order.
    std::map<std::string, std::vector<std::string>> task_apps;
    std::string updated_at;

    bool operator==(const Settings&) const = default;
};

// The settings of a first start, stamped with the corrected current time.
Settings default_settings();
// The built-in adult-site list (twelve domains, fixed order).
std::vector<std::string> default_adult_domains();
// A site entry; without a display name the name is site_label(domain).
BlockedSite new_blocked_site(std::string_view domain, std::string_view group, bool on,
                             std::optional<std::string> name = std::nullopt);
// The display name of a domain: its first label ("www." dropped), capitalised, or
// one of the display words "X", "YouTube" and "TikTok".
std::string site_label(std::string_view domain);

// Any error fails the whole record; missing keys come from default_settings().
[[nodiscard]] Result<Settings> read_settings(const json::Value& v);
json::Value settings_to_value(const Settings& settings);

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::NudgeSettings> {
    using S = state::NudgeSettings;
    static constexpr std::string_view name = "NudgeSettings";
    static constexpr auto fields =
        std::make_tuple(field("enabled", &S::enabled, Rule::Required),
                        field("checkin_min", &S::checkin_min, Rule::Required),
                        field("drift_enabled", &S::drift_enabled, Rule::Required),
                        field("drift_grace_sec", &S::drift_grace_sec, Rule::Required),
                        field("read_with_me", &S::read_with_me, Rule::Required),
                        field("read_label", &S::read_label, Rule::Required),
                        field("pause_when_sharing", &S::pause_when_sharing, Rule::Required));
};

template <>
struct Record<state::Chime> {
    using S = state::Chime;
    static constexpr std::string_view name = "Chime";
    static constexpr auto fields = std::make_tuple(
        field("enabled", &S::enabled, Rule::Required), field("from", &S::from, Rule::Required),
        field("to", &S::to, Rule::Required), field("sound", &S::sound, Rule::Required));
};

template <>
struct Record<state::BlockedSite> {
    using S = state::BlockedSite;
    static constexpr std::string_view name = "BlockedSite";
    static constexpr auto fields = std::make_tuple(
        field("domain", &S::domain, Rule::Required), field("name", &S::name, Rule::Required),
        field("group", &S::group, Rule::Required), field("on", &S::on, Rule::Required));
};

template <>
struct Record<state::Settings> {
    using S = state::Settings;
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = std::make_tuple(
        field("nudges", &S::nudges), field("chime", &S::chime),
        field("end_early_wait_min", &S::end_early_wait_min),
        field("block_warning_min", &S::block_warning_min), field("sites", &S::sites),
        field("task_apps", &S::task_apps), field("updated_at", &S::updated_at));
    static S defaults() { return state::default_settings(); }
};

}  // namespace tamsel::record
