#include "platform/linux/sudoers_rule.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace tamsel::platform {

namespace {

bool has_control_character(std::string_view word)
{
    for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

// A user name word: the characters that end or change a word are escaped; a
// leading '#' would otherwise read as a user id.
Result<std::string> escape_user(std::string_view user)
{
    if (user.empty() || has_control_character(user))
        return fail("invalid", fmt::format("user name {:?} cannot be written in a sudoers rule",
                                           std::string(user)));
    std::string out;
    for (char c : user) {
        if (std::string_view(" ,:=!()\"#\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// A command argument: sudo splits at blanks, reads ',' ':' '=' and '#' as
// syntax and '*' '?' '[' ']' '!' as patterns, all of which a backslash makes
// literal. Its matching of an escaped backslash is not literal, so a path with
// one is refused rather than written as a rule that would never match.
Result<std::string> escape_argument(std::string_view arg)
{
    if (arg.empty() || has_control_character(arg) || arg.find('\\') != std::string_view::npos)
        return fail("invalid",
                    fmt::format("path {:?} cannot be written in a sudoers rule", std::string(arg)));
    std::string out;
    for (char c : arg) {
        if (std::string_view(" ,:=#*?[]!").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string sudoers_user_name()
{
    const char* user = std::getenv("USER");
    return user ? std::string(user) : std::string("root");
}

std::filesystem::path staged_hosts_path(const std::filesystem::path& hosts_file)
{
    const auto dir = hosts_file.has_parent_path() ? hosts_file.parent_path() : ".";
    return dir / ("." + hosts_file.filename().string() + ".tamsel_new");
}

Result<std::string> sudoers_rule_line(std::string_view user,
                                      const std::filesystem::path& hosts_temp,
                                      const std::filesystem::path& hosts_file)
{
    auto user_word = escape_user(user);
    if (!user_word) return fail(user_word.error());
    auto temp_word = escape_argument(hosts_temp.string());
    if (!temp_word) return fail(temp_word.error());
    auto hosts_word = escape_argument(hosts_file.string());
    if (!hosts_word) return fail(hosts_word.error());
    auto staged_word = escape_argument(staged_hosts_path(hosts_file).string());
    if (!staged_word) return fail(staged_word.error());
    return fmt::format(
        "{} ALL=(root) NOPASSWD: {} -m 644 {} {}, {} -f {} {}, {} {} {}, {} 644 {}, {} "
        "flush-caches, {} -i hosts\n",
        *user_word, INSTALL_PROGRAM, *temp_word, *staged_word, MV_PROGRAM, *staged_word,
        *hosts_word, CP_PROGRAM, *temp_word, *hosts_word, CHMOD_PROGRAM, *hosts_word,
        RESOLVECTL_PROGRAM, NSCD_PROGRAM);
}

Result<std::string> sudoers_helper_rule_line(std::string_view user,
                                             const std::filesystem::path& helper,
                                             std::string_view write_verb,
                                             const std::filesystem::path& hosts_temp)
{
    auto user_word = escape_user(user);
    if (!user_word) return fail(user_word.error());
    auto helper_word = escape_argument(helper.string());
    if (!helper_word) return fail(helper_word.error());
    auto verb_word = escape_argument(write_verb);
    if (!verb_word) return fail(verb_word.error());
    auto temp_word = escape_argument(hosts_temp.string());
    if (!temp_word) return fail(temp_word.error());
    return fmt::format("{} ALL=(root) NOPASSWD: {} {} {}, {} flush-caches, {} -i hosts\n",
                       *user_word, *helper_word, *verb_word, *temp_word, RESOLVECTL_PROGRAM,
                       NSCD_PROGRAM);
}

}  // namespace tamsel::platform
