/*
 * Manages launch at login as one XDG autostart desktop entry under the config home. Enabling
 * rewrites the whole entry with an Exec line built by quoting the program path. Checking reads the
 * entry back and counts it as on unless its [Desktop Entry] group sets Hidden=true. Disabling
 * unlinks it, and a missing file counts as already done.
 */
#include "platform/linux/xdg_autostart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/home_dir.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

bool needs_quoting(std::string_view arg)
{
    // Any one of these characters makes the argument quoted; a path such as /opt/my app gains
    // quotes for its space.
    return arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

// A '%' would start a field code and is written twice. A quoted argument
// escapes ", `, $ and \ with a backslash; then the whole value is a string of
// the entry, where a backslash is itself written twice.
std::string exec_argument(std::string_view arg)
{
    std::string quoted;
    const bool quote = needs_quoting(arg);
    if (quote) quoted += '"';
    for (char c : arg) {
        // Example: the argument /a b$ becomes "/a b\$" here, and the second pass below doubles
        // that backslash into "/a b\\$".
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (quote) quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Whether the entry's own group says Hidden=true (the desktop's way to turn an
// autostart entry off without removing it).
bool hidden(std::string_view text)
{
    bool in_entry = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // start moves past the newline, so a last line without one still ends the loop once start
        // passes the size.
        start = end + 1;
        if (line.starts_with("[")) {
            // Any other group header turns matching off, so a Hidden key under a [Desktop Action
            // ...] group is ignored.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        // The prefix check lets keys such as HiddenX through; the exact comparison after trimming
        // rejects them.
        if (!in_entry || !line.starts_with("Hidden")) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        std::string_view value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // The first Hidden key in the entry group decides; only the exact value true hides the
        // entry, so Hidden=True or Hidden=1 counts as enabled.
        if (key == "Hidden") return value == "true";
    }
    return false;
}

class XdgAutostartEntry final : public XdgAutostart {
public:
    XdgAutostartEntry(std::filesystem::path config_home, std::filesystem::path program)
        : file_(config_home / "autostart" / AUTOSTART_FILE_NAME), program_(std::move(program))
    {
    }

    Result<bool> is_enabled() override
    {
        auto text = read_whole_file(file_);
        if (!text) {
            // A missing file means disabled, not an error; any other read failure is passed on.
            if (text.error().code == FILE_NOT_FOUND) return false;
            return fail(text.error());
        }
        return !hidden(*text);
    }

    Result<void> enable() override
    {
        std::error_code made;
        // create_directories also succeeds when the autostart directory already exists.
        std::filesystem::create_directories(file_.parent_path(), made);
        if (made) return fail("io", file_.parent_path().string() + ": " + made.message());
        const std::string entry =
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tamsel\n"
            "Exec=" +
            autostart_exec_line(program_) +
            "\n"
            "X-GNOME-Autostart-enabled=true\n";
        // The text is written whole with mode 0644 and a temporary path beside it, and carries no
        // Hidden key, so enabling also clears an earlier Hidden=true.
        return replace_file(file_, file_.parent_path() / ".com.tamsel.desktop.desktop.new", entry,
                            0644);
    }

    Result<void> disable() override
    {
        // ENOENT counts as success, so disabling twice is not an error.
        if (::unlink(file_.c_str()) != 0 && errno != ENOENT)
            return fail(error_from_errno(file_.string(), errno));
        return {};
    }

private:
    const std::filesystem::path file_;
    const std::filesystem::path program_;
};

}  // namespace

std::filesystem::path xdg_config_home()
{
    // A relative or empty XDG_CONFIG_HOME is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    // Without a known home directory this falls back to /.config.
    return home_dir().value_or("/") / ".config";
}

Result<std::filesystem::path> own_executable()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail("io", "/proc/self/exe: " + error.message());
    return path;
}

std::string autostart_exec_line(const std::filesystem::path& program)
{
    // Example: /opt/tamsel has no special characters, so the line is /opt/tamsel --minimized with
    // no quotes.
    return exec_argument(program.string()) + " --minimized";
}

std::unique_ptr<XdgAutostart> make_xdg_autostart(std::filesystem::path config_home,
                                                 std::filesystem::path program)
{
    return std::make_unique<XdgAutostartEntry>(std::move(config_home), std::move(program));
}

}  // namespace tamsel::platform::linux_desktop
