#include "platform/linux/sudoers_rule.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace tamsel::platform::linux_desktop {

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

std::filesystem::path user_rule_file(const std::filesystem::path& rule_dir, uid_t uid)
{
    return rule_dir / fmt::format("{}{}", RULE_FILE_PREFIX, uid);
}

Result<std::string> sudoers_helper_rule_line(std::string_view user,
                                             const std::filesystem::path& helper)
{
    auto user_word = escape_user(user);
    if (!user_word) return fail(user_word.error());
    auto helper_word = escape_argument(helper.string());
    if (!helper_word) return fail(helper_word.error());
    // sudo matches a command's path as a pattern even where a backslash escapes
    // one of its pattern characters, so a path holding one is never a literal.
    if (!helper.is_absolute() || helper.string().find_first_of("*?[]!") != std::string::npos)
        return fail("invalid", fmt::format("helper path {:?} cannot be a sudoers command",
                                           helper.string()));
    return fmt::format("{} ALL=(root) NOPASSWD: {} {}, {} flush-caches, {} -i hosts\n",
                       *user_word, *helper_word, WRITE_HOSTS_VERB, RESOLVECTL_PROGRAM,
                       NSCD_PROGRAM);
}

}  // namespace tamsel::platform::linux_desktop
