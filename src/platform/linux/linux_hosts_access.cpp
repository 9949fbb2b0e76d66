#include "platform/linux/linux_hosts_access.hpp"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/file_rewrite.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/pkexec_outcome.hpp"
#include "platform/linux/private_dir.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

constexpr const char* HOSTS_TEMP_NAME = "tamsel_hosts_tmp";

constexpr const char* SUDO = "/usr/bin/sudo";
// The helper's status when the file's lines outside the sections changed since
// they were read (hosts_write_command.hpp).
constexpr int HELPER_HOSTS_CHANGED = 3;

Error write_error(std::string message)
{
    return Error{"io", std::move(message)};
}

void remove_quietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

class LinuxHostsAccess final : public HostsAccess {
public:
    LinuxHostsAccess(ProcessRunner& runner, LinuxHostsPaths paths, std::string user,
                     HostsPrivilege privilege)
        : runner_(runner), paths_(std::move(paths)), user_(std::move(user)), privilege_(privilege)
    {
    }

    Result<FileStamp> read_hosts_file_in_pieces(
        const std::function<bool(std::string_view)>& take) override
    {
        auto read = read_file_in_pieces(paths_.hosts_file, take);
        if (!read && read.error().code == FILE_NOT_FOUND) return FileStamp{};
        return read;
    }

    bool sudoers_rule_installed() override
    {
        if (privilege_ == HostsPrivilege::Root) return true;
        if (!uses_write_helper()) return may_write_itself();
        if (privilege_ == HostsPrivilege::PromptEachWrite) return false;
        std::error_code unseen;
        const bool exists = std::filesystem::exists(paths_.rule_file, unseen);
        // Where the rule's directory is closed to the user, only the rule this
        // run's prompt installed is known. (Asking `sudo -n -l` instead would
        // have sudo mail the administrator a security notice for every look
        // by a user without the rule, with the default mail_badpass.)
        if (unseen) return rule_installed_here_;
        return exists;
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
        if (!uses_write_helper()) {
            if (may_write_itself()) return {};
            return fail(cannot_write());
        }
        return prompted_rule_installation(
            runner_.run({PKEXEC_PROGRAM, PKEXEC_NO_TERMINAL_AGENT, paths_.write_helper.string(),
                         std::string(WRITE_HELPER_INSTALL_RULE)}));
    }

    using HostsAccess::write_hosts_file;
    Result<void> write_hosts_file(TextPieces text, const FileStamp& read) override
    {
        if (paths_.stop_writing && paths_.stop_writing())
            return fail(write_error("Tamsel is being removed from this machine: it no longer "
                                    "writes the hosts file"));
        if (privilege_ == HostsPrivilege::Root || !uses_write_helper()) {
            if (privilege_ != HostsPrivilege::Root && !may_write_itself())
                return fail(cannot_write());
            return write_itself(text, read);
        }
        if (!write_private_file(paths_.temp_dir, HOSTS_TEMP_NAME, text)) {
            remove_quietly(hosts_temp());
            return fail(write_error("Failed to write temp hosts file"));
        }
        if (auto same = still_as_read(read); !same) return same;
        if (privilege_ == HostsPrivilege::PromptEachWrite) return prompted_write();
        if (sudoers_rule_installed()) return sudo_write("sudo write failed: ");
        // Once the user refused the rule, the writes of this run ask for
        // themselves only, until the user asks for the rule again.
        if (rule_refused_) return prompted_write();
        auto installed = install_sudoers_rule();
        if (installed) return sudo_write("sudo write failed after the rule's installation: ");
        if (installed.error().code == PROMPT_UNAVAILABLE) {
            // The prompt for the write could not be shown either.
            remove_quietly(hosts_temp());
            return installed;
        }
        // Any other failure of the installation, the user's "no" to the rule
        // included, is dropped: the prompt for this one write is what the user
        // sees next, and its outcome is what counts.
        return prompted_write();
    }

    void flush_dns_cache(bool rule_installed) override
    {
        // Best effort: a stale cache only delays the block.
        std::error_code ignored;
        const bool privileged = privilege_ != HostsPrivilege::Root && rule_installed &&
                                uses_write_helper();
        if (std::filesystem::exists(paths_.resolved_dir, ignored))
            run_flush({std::string(RESOLVECTL_PROGRAM), "flush-caches"}, privileged);
        // nscd lets only root invalidate; without root or the rule its own
        // check of the file's time stamp catches up.
        const bool may_invalidate = privilege_ == HostsPrivilege::Root || privileged;
        if (may_invalidate && std::filesystem::exists(paths_.nscd_socket, ignored))
            run_flush({std::string(NSCD_PROGRAM), "-i", "hosts"}, privileged);
    }

private:
    // With the rule the privileged flush stands in for the plain one: run
    // without privileges, resolvectl may raise a prompt of its own.
    void run_flush(std::vector<std::string> argv, bool through_sudo)
    {
        if (through_sudo) argv.insert(argv.begin(), {SUDO, "-n"});
        auto outcome = runner_.run(argv);
        (void)outcome;
    }

    // The program writes the file itself as root, or as a user whose file it is.
    Result<void> write_itself(TextPieces text, const FileStamp& read)
    {
        // As root it stages the new file where the helper's runs stage theirs,
        // under the same name: it waits for them as they wait for each other.
        UniqueFd lock;
        if (privilege_ == HostsPrivilege::Root) {
            auto locked = lock_hosts_writes(paths_.write_lock, HOSTS_WRITE_LOCK_WAIT);
            if (!locked)
                return fail(write_error("Writing the hosts file failed: " + locked.error().text()));
            lock = std::move(*locked);
        }
        auto replaced = rewrite_file(paths_.hosts_file, text, &read);
        if (!replaced && replaced.error().code == HOSTS_CHANGED) return replaced;
        if (!replaced)
            return fail(write_error("Writing the hosts file failed: " + replaced.error().text()));
        return {};
    }

    // Whether this process may replace the file behind the path itself: it may
    // write the file and the directory the new file is renamed into.
    bool may_write_itself() const
    {
        if (privilege_ == HostsPrivilege::Root) return true;
        const auto target = file_behind(paths_.hosts_file);
        std::error_code ignored;
        const bool exists = std::filesystem::exists(target, ignored);
        return (!exists || access(target.c_str(), W_OK) == 0) &&
               access(directory_of(target).c_str(), W_OK | X_OK) == 0;
    }

    // Why nothing can be written: said once, plainly, with what to do.
    Error cannot_write() const
    {
        if (paths_.hosts_file == SYSTEM_HOSTS_FILE)
            return Error{std::string(NO_WRITE_HELPER),
                         "Tamsel can't block sites from here: this copy has no helper installed "
                         "to change /etc/hosts. Install the tamsel package (or run `sudo cmake "
                         "--install build` in its build tree) and start the installed tamsel."};
        return Error{std::string(NO_WRITE_HELPER),
                     paths_.hosts_file.string() +
                         ": Tamsel writes a hosts file other than /etc/hosts only when you may "
                         "write it yourself."};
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

    // The trusted helper serves the system's hosts file only.
    bool uses_write_helper() const
    {
        return !paths_.write_helper.empty() && paths_.hosts_file == SYSTEM_HOSTS_FILE;
    }

    // What the prompt to install the rule came to: a dismissed or refused
    // prompt is the user's "no", which the writes of this run then respect; a
    // prompt nobody could show is no answer.
    Result<void> prompted_rule_installation(const Result<ProcessOutcome>& installed)
    {
        auto outcome = pkexec_outcome(installed, "Failed to install sudoers rule");
        if (outcome) {
            rule_refused_ = false;
            rule_installed_here_ = true;
        }
        if (!outcome && outcome.error().code == PROMPT_CANCELLED) rule_refused_ = true;
        return outcome;
    }

    // The helper's write of the text in the private temporary file, which is
    // its standard input.
    Result<ProcessOutcome> helper_write(std::vector<std::string> elevation)
    {
        elevation.push_back(paths_.write_helper.string());
        elevation.push_back(std::string(WRITE_HELPER_WRITE_HOSTS));
        auto written = runner_.run_with_input(elevation, hosts_temp());
        remove_quietly(hosts_temp());
        return written;
    }

    // Through sudo and the user's rule, without a prompt.
    Result<void> sudo_write(std::string_view failure_prefix)
    {
        auto written = helper_write({SUDO, "-n"});
        if (!written)
            return fail(write_error(std::string(failure_prefix) + written.error().text()));
        if (written->exit_code == HELPER_HOSTS_CHANGED)
            return fail(std::string(HOSTS_CHANGED), written->error_text);
        if (!written->success())
            return fail(write_error(std::string(failure_prefix) + written->error_text));
        return {};
    }

    // At the administrator's prompt, for this one write.
    Result<void> prompted_write()
    {
        auto written = helper_write({PKEXEC_PROGRAM, PKEXEC_NO_TERMINAL_AGENT});
        if (written && written->exit_code == HELPER_HOSTS_CHANGED)
            return fail(std::string(HOSTS_CHANGED), written->error_text);
        return pkexec_outcome(written, "Elevated write failed");
    }

    ProcessRunner& runner_;
    const LinuxHostsPaths paths_;
    const std::string user_;
    const HostsPrivilege privilege_;
    // The user refused the rule at its prompt in this run.
    std::atomic<bool> rule_refused_{false};
    // This run's prompt installed the rule.
    std::atomic<bool> rule_installed_here_{false};
};

}  // namespace

LinuxHostsPaths default_linux_hosts_paths()
{
    LinuxHostsPaths paths;
    paths.temp_dir = private_temp_dir();
    paths.write_helper = trusted_write_helper();
    paths.stop_writing = [] { return program_being_removed(); };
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

}  // namespace tamsel::platform::linux_desktop
