#include "platform/linux/linux_hosts_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/pkexec_outcome.hpp"
#include "platform/linux/private_dir.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel::platform {

namespace {

constexpr const char* HOSTS_TEMP_NAME = "tamsel_hosts_tmp";
constexpr const char* SUDOERS_TEMP_NAME = "tamsel_sudoers_tmp";

constexpr const char* SUDO = "/usr/bin/sudo";
constexpr const char* PKEXEC = PKEXEC_PROGRAM;
constexpr const char* VISUDO = "/usr/sbin/visudo";
constexpr const char* INSTALL = "/usr/bin/install";
constexpr const char* SH = "/bin/sh";

// Every step of the last-resort write runs under one administrator prompt: the
// new text is put beside the hosts file, flushed and renamed over it; only
// where the rename cannot work (a file bind-mounted over the path) is it copied
// into the file itself. The script is a constant; the paths reach it only as
// positional parameters ($1 the temporary file, $2 the hosts file, $3 the
// staged file), so no file name can change what the shell runs.
constexpr const char* ELEVATED_WRITE_SCRIPT =
    "/usr/bin/install -m 644 -- \"$1\" \"$3\" && /bin/sync -- \"$3\" && "
    "{ /bin/mv -f -- \"$3\" \"$2\" || { /bin/cp -- \"$1\" \"$2\" && /bin/chmod 644 -- \"$2\"; }; }";

Error write_error(std::string message)
{
    return Error{"io", std::move(message)};
}

void remove_quietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Flushes a file that root wrote to stable storage before it is renamed into
// place; reading rights suffice for that. Best effort: the rename follows either way.
void flush_quietly(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

class LinuxHostsAccess final : public HostsAccess {
public:
    LinuxHostsAccess(ProcessRunner& runner, LinuxHostsPaths paths, std::string user,
                     HostsPrivilege privilege)
        : runner_(runner), paths_(std::move(paths)), user_(std::move(user)), privilege_(privilege)
    {
    }

    Result<std::string> read_hosts_file() override
    {
        auto text = read_whole_file(paths_.hosts_file);
        if (!text && text.error().code == FILE_NOT_FOUND) return std::string();
        return text;
    }

    Result<FileStamp> read_hosts_file_in_pieces(
        const std::function<bool(std::string_view)>& take) override
    {
        auto read = read_file_in_pieces(paths_.hosts_file, take);
        if (!read && read.error().code == FILE_NOT_FOUND) return FileStamp{};
        return read;
    }

    bool hosts_helper_installed() override
    {
        if (privilege_ == HostsPrivilege::Root) return true;
        if (privilege_ == HostsPrivilege::PromptEachWrite) return false;
        std::error_code ignored;
        return std::filesystem::exists(paths_.rule_file, ignored);
    }

    // Each user's program keeps sections of its own, so that two users who run
    // it on one machine never take each other's blocks out.
    std::optional<uint32_t> section_owner() override { return static_cast<uint32_t>(getuid()); }

    Result<void> install_sudoers_rule() override
    {
        if (privilege_ == HostsPrivilege::Root) return {};
        if (privilege_ == HostsPrivilege::PromptEachWrite)
            return fail("io",
                        "Failed to install sudoers rule: every write asks instead (--no-rule)");
        if (uses_write_helper()) {
            // The helper checks that the rule's directory is the user's own.
            mkdir(paths_.temp_dir.c_str(), 0700);
            return prompted_rule_installation(
                runner_.run({PKEXEC, PKEXEC_NO_TERMINAL_AGENT, paths_.write_helper.string(),
                             std::string(WRITE_HELPER_INSTALL_RULE), hosts_temp().string()}));
        }
        auto line = sudoers_rule_line(user_, hosts_temp(), paths_.hosts_file);
        if (!line) return fail("io", "Failed to install sudoers rule: " + line.error().message);
        const auto rule_temp = paths_.temp_dir / SUDOERS_TEMP_NAME;
        if (!write_private_file(paths_.temp_dir, SUDOERS_TEMP_NAME, *line))
            return fail(write_error("Failed to write temp sudoers file"));

        // A malformed file in sudoers.d stops sudo for everyone on the machine,
        // so the rule is checked before the prompt is shown.
        auto check = runner_.run({VISUDO, "-c", "-q", "-f", rule_temp.string()});
        if (!check || !check->success()) {
            remove_quietly(rule_temp);
            return fail(write_error("Failed to install sudoers rule: " +
                                    (check ? check->error_text : check.error().message)));
        }

        auto installed = runner_.run({PKEXEC, PKEXEC_NO_TERMINAL_AGENT, INSTALL, "-m", "0440", "-o", "root", "-g", "root",
                                      rule_temp.string(), paths_.rule_file.string()});
        remove_quietly(rule_temp);
        return prompted_rule_installation(installed);
    }

    // What the prompt to install the rule came to: a dismissed or refused
    // prompt is the user's answer, a prompt nobody could show is none.
    Result<void> prompted_rule_installation(const Result<ProcessOutcome>& installed)
    {
        auto outcome = pkexec_outcome(installed, "Failed to install sudoers rule");
        if (outcome) rule_refused_ = false;
        if (!outcome && outcome.error().code == PROMPT_CANCELLED) rule_refused_ = true;
        return outcome;
    }

    using HostsAccess::write_hosts_file;
    Result<void> write_hosts_file(TextPieces text, const FileStamp& read) override
    {
        if (privilege_ == HostsPrivilege::Root) return write_as_root(text, read);
        if (!write_private_file(paths_.temp_dir, HOSTS_TEMP_NAME, text)) {
            remove_quietly(hosts_temp());
            return fail(write_error("Failed to write temp hosts file"));
        }
        if (privilege_ == HostsPrivilege::PromptEachWrite) return copy_with_prompt(read);
        if (hosts_helper_installed()) return replace_with_sudo("sudo cp failed: ", read);
        // Once the user refused the rule, the writes of this run ask for
        // themselves only, until the user asks for the rule again.
        if (rule_refused_) return copy_with_prompt(read);
        auto installed = install_sudoers_rule();
        if (installed) return replace_with_sudo("sudo cp failed after sudoers install: ", read);
        if (installed.error().code == PROMPT_UNAVAILABLE) {
            // The prompt for the write could not be shown either.
            remove_quietly(hosts_temp());
            return installed;
        }
        // Any other failure of the installation, the user's "no" to the rule
        // included, is dropped: the prompt for this one write is what the user
        // sees next, and its outcome is what counts.
        return copy_with_prompt(read);
    }

    void flush_dns_cache(bool rule_installed) override
    {
        // Best effort: a stale cache only delays the block.
        std::error_code ignored;
        if (std::filesystem::exists(paths_.resolved_dir, ignored))
            run_flush({std::string(RESOLVECTL_PROGRAM), "flush-caches"}, rule_installed);
        // nscd lets only root invalidate; without root or the rule its own
        // check of the file's time stamp catches up.
        const bool may_invalidate = privilege_ == HostsPrivilege::Root || rule_installed;
        if (may_invalidate && std::filesystem::exists(paths_.nscd_socket, ignored))
            run_flush({std::string(NSCD_PROGRAM), "-i", "hosts"}, rule_installed);
    }

private:
    // With the rule the privileged flush stands in for the plain one: run
    // without privileges, resolvectl may raise a prompt of its own.
    void run_flush(std::vector<std::string> argv, bool rule_installed)
    {
        if (privilege_ != HostsPrivilege::Root && rule_installed)
            argv.insert(argv.begin(), {SUDO, "-n"});
        auto outcome = runner_.run(argv);
        (void)outcome;
    }

    // The file a link at the path names is replaced, so the link stays a link,
    // and the new file keeps the mode and owner the old one had.
    Result<void> write_as_root(TextPieces text, const FileStamp& read)
    {
        const auto target = file_behind(paths_.hosts_file);
        ReplaceOptions options = keeping_shape_of(target, 0644);
        options.before_rename = [&]() -> Result<void> {
            auto now = stamp_of_path(target);
            if (now && *now == read) return {};
            return fail(std::string(HOSTS_CHANGED),
                        target.string() + ": changed while it was rewritten");
        };
        auto replaced = replace_file_or_copy_into(target, staged_hosts_path(target), text, options);
        if (!replaced && replaced.error().code == HOSTS_CHANGED) return replaced;
        if (!replaced)
            return fail(write_error("Writing the hosts file failed: " + replaced.error().text()));
        return {};
    }

    std::filesystem::path hosts_temp() const { return paths_.temp_dir / HOSTS_TEMP_NAME; }

    // Lines another program added since the read would be lost by the
    // replacement: then nothing is replaced and the caller reads again.
    Result<void> still_as_read(const FileStamp& read) const
    {
        auto now = stamp_of_path(paths_.hosts_file);
        if (now && *now == read) return {};
        remove_quietly(hosts_temp());
        return fail(std::string(HOSTS_CHANGED),
                    paths_.hosts_file.string() + ": changed while it was rewritten");
    }

    bool uses_write_helper() const
    {
        const WriteHelperTargets targets;
        return !paths_.write_helper.empty() && paths_.hosts_file == targets.hosts_file &&
               paths_.rule_file == targets.rule_file;
    }

    // The new text goes beside the hosts file, is flushed and renamed over it,
    // so that a reader, a kill or a full disk never meets a cut file.
    Result<void> replace_with_sudo(std::string_view failure_prefix, const FileStamp& read)
    {
        const auto temp = hosts_temp();
        if (uses_write_helper()) {
            if (auto same = still_as_read(read); !same) return same;
            // The rule the helper installed lets sudo run only the helper's write.
            auto written = runner_.run({SUDO, "-n", paths_.write_helper.string(),
                                        std::string(WRITE_HELPER_WRITE_HOSTS), temp.string()});
            remove_quietly(temp);
            if (!written) return fail(write_error("Failed to execute sudo cp"));
            if (!written->success())
                return fail(write_error(std::string(failure_prefix) + written->error_text));
            return {};
        }
        const auto staged = staged_hosts_path(paths_.hosts_file);
        auto copied = runner_.run({SUDO, "-n", std::string(INSTALL_PROGRAM), "-m", "644",
                                   temp.string(), staged.string()});
        if (!copied) {
            remove_quietly(temp);
            return fail(write_error("Failed to execute sudo cp"));
        }
        if (!copied->success()) {
            remove_quietly(temp);
            return fail(write_error(std::string(failure_prefix) + copied->error_text));
        }
        flush_quietly(staged);
        if (auto same = still_as_read(read); !same) return same;
        auto moved = runner_.run({SUDO, "-n", std::string(MV_PROGRAM), "-f", staged.string(),
                                  paths_.hosts_file.string()});
        if (moved && moved->success()) {
            remove_quietly(temp);
            return {};
        }
        // Only a hosts file that is a mount point of its own (bind-mounted, as in
        // containers) refuses the rename (EBUSY); there the text is copied into it.
        return copy_with_sudo(failure_prefix);
    }

    Result<void> copy_with_sudo(std::string_view failure_prefix)
    {
        const auto temp = hosts_temp();
        auto copied = runner_.run(
            {SUDO, "-n", std::string(CP_PROGRAM), temp.string(), paths_.hosts_file.string()});
        remove_quietly(temp);
        if (!copied) return fail(write_error("Failed to execute sudo cp"));
        if (!copied->success())
            return fail(write_error(std::string(failure_prefix) + copied->error_text));
        auto mode = runner_.run(
            {SUDO, "-n", std::string(CHMOD_PROGRAM), "644", paths_.hosts_file.string()});
        (void)mode;  // cp kept the mode of the file it replaced
        return {};
    }

    Result<void> copy_with_prompt(const FileStamp& read)
    {
        const auto temp = hosts_temp();
        if (auto same = still_as_read(read); !same) return same;
        auto copied = uses_write_helper()
                          ? runner_.run({PKEXEC, PKEXEC_NO_TERMINAL_AGENT,
                                         paths_.write_helper.string(),
                                         std::string(WRITE_HELPER_WRITE_HOSTS), temp.string()})
                          : runner_.run({PKEXEC, PKEXEC_NO_TERMINAL_AGENT, SH, "-c",
                                         ELEVATED_WRITE_SCRIPT, "sh",
                                         temp.string(), paths_.hosts_file.string(),
                                         staged_hosts_path(paths_.hosts_file).string()});
        remove_quietly(temp);
        return pkexec_outcome(copied, "Elevated write failed");
    }

    ProcessRunner& runner_;
    const LinuxHostsPaths paths_;
    const std::string user_;
    const HostsPrivilege privilege_;
    // The user refused the rule at its prompt in this run.
    std::atomic<bool> rule_refused_{false};
};

}  // namespace

LinuxHostsPaths default_linux_hosts_paths()
{
    LinuxHostsPaths paths;
    paths.temp_dir = private_temp_dir();
    paths.write_helper = installed_hosts_write_helper();
    return paths;
}

HostsPrivilege default_hosts_privilege()
{
    return geteuid() == 0 ? HostsPrivilege::Root : HostsPrivilege::Rule;
}

std::unique_ptr<HostsAccess> make_linux_hosts_access(ProcessRunner& runner, LinuxHostsPaths paths,
                                                     std::string user, HostsPrivilege privilege)
{
    return std::make_unique<LinuxHostsAccess>(runner, std::move(paths), std::move(user), privilege);
}

}  // namespace tamsel::platform
