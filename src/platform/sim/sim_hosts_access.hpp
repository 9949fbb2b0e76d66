#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts_access.hpp"

namespace tamsel::platform::sim {

// A hosts file at a path the test chooses, written without privileges the way
// the privileged path writes the real one: a temporary file beside it, flushed
// and renamed over it, with a copy into the file itself only where the rename
// cannot work (a file bind-mounted over the path answers EBUSY). A path that is
// a symbolic link stays one: the file it names is replaced, and the new file keeps
// the old one's mode and owner. Every call is counted by its operation, and the
// latest ones are kept as argument vectors (the operation's name and its
// arguments), so that a program that runs for weeks keeps a bounded record; the
// rule's presence, a failing read, a failing write and a failing installation
// are set by the test. Thread-safe.
class SimHostsAccess final : public HostsAccess {
public:
    explicit SimHostsAccess(std::filesystem::path hosts_file);

    // Recorded as read_hosts_file.
    Result<FileStamp> read_hosts_file_in_pieces(
        const std::function<bool(std::string_view)>& take) override;
    bool sudoers_rule_installed() override;
    Result<void> install_sudoers_rule() override;
    using HostsAccess::write_hosts_file;
    Result<void> write_hosts_file(TextPieces text, const FileStamp& read) override;
    void flush_dns_cache(bool rule_installed) override;
    std::optional<uint32_t> section_owner() override;

    void set_rule_installed(bool installed);
    // The user whose sections the program keeps; none by default (one user).
    void set_section_owner(std::optional<uint32_t> owner);
    // The administrator's prompt that installing the rule shows: true for "Allow",
    // false cancels the installation, none (nobody to ask) installs as if allowed.
    // Unset: no prompt.
    void set_install_prompt(std::function<std::optional<bool>()> prompt);
    // While set, every read fails with this message (a file that is there but
    // cannot be read).
    void set_read_failure(std::optional<std::string> message);
    // While set, every write fails with this message and leaves the file alone.
    void set_write_failure(std::optional<std::string> message);
    // The same with an error of any code.
    void set_write_error(std::optional<Error> error);
    // While set, install_sudoers_rule fails with this message.
    void set_install_failure(std::optional<std::string> message);
    // The same with an error of any code.
    void set_install_error(std::optional<Error> error);

    // The latest calls, oldest first: at most RECENT_CALLS of them.
    std::vector<std::vector<std::string>> calls() const;
    // How many calls of `operation` were made since the start.
    size_t count(std::string_view operation) const;

    static constexpr size_t RECENT_CALLS = 64;

private:
    void record(std::vector<std::string> call);

    const std::filesystem::path hosts_file_;
    mutable std::mutex mutex_;
    bool rule_installed_ = false;                          // Guarded by mutex_.
    std::optional<uint32_t> owner_;                        // Guarded by mutex_.
    std::optional<std::string> read_failure_;              // Guarded by mutex_.
    std::optional<Error> write_failure_;                   // Guarded by mutex_.
    std::optional<Error> install_failure_;                 // Guarded by mutex_.
    std::function<std::optional<bool>()> install_prompt_;  // Guarded by mutex_.
    std::deque<std::vector<std::string>> recent_;          // Guarded by mutex_.
    std::map<std::string, size_t, std::less<>> counts_;    // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
