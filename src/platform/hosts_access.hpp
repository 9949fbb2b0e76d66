#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"
#include "base/result.hpp"
#include "base/text_pieces.hpp"

namespace tamsel::platform {

// The error code of a write that found the hosts file changed since it was read:
// someone else wrote it meanwhile, and the caller reads it again.
inline constexpr std::string_view HOSTS_CHANGED = "hosts_changed";

// The error code of an administrator prompt the user dismissed or refused: the
// user's own "no".
inline constexpr std::string_view PROMPT_CANCELLED = "cancelled";

// The error code of an administrator prompt that could not be shown at all (no
// prompt program, or no authentication agent in the session to show it). Nobody
// was asked, so it is no answer of the user's; the message says what is missing
// and what to do, in words for the user.
inline constexpr std::string_view PROMPT_UNAVAILABLE = "prompt_unavailable";

// The privileged road to the system hosts file, which belongs to root. The
// program itself never opens the file for writing: it writes a temporary copy
// in a private directory of the user and has a privileged copy put it in place,
// through the sudoers rule when it is installed, else by installing the rule
// first, and as a last resort through the administrator prompt.
// Called from the hosts worker's thread and, for install_sudoers_rule and
// sudoers_rule_installed, from the permission request; calls may overlap.
class HostsAccess {
public:
    HostsAccess() = default;
    virtual ~HostsAccess() = default;
    HostsAccess(const HostsAccess&) = delete;
    HostsAccess& operator=(const HostsAccess&) = delete;

    // The text of the hosts file handed to `take` in pieces, in order, without
    // holding it whole. Stops early when `take` answers false. Nothing is handed
    // over when there is no file; an error when it is there but cannot be read
    // (permissions, an I/O error), so that nobody takes an unreadable file for
    // one without lines, and anything but a regular file (a FIFO, a device) is
    // refused without waiting. Answers the stamp of the file as read, for
    // write_hosts_file.
    [[nodiscard]] virtual Result<FileStamp> read_hosts_file_in_pieces(
        const std::function<bool(std::string_view)>& take) = 0;

    // Whether the sudoers rule file exists.
    virtual bool sudoers_rule_installed() = 0;

    // The user whose sections this program keeps in the file (see SectionOwner
    // in engine/hosts_markers.hpp): the sections other users' programs keep in
    // the same file are left as they are. None: every section is this program's.
    virtual std::optional<uint32_t> section_owner() { return std::nullopt; }

    // Installs the sudoers rule behind the administrator prompt. The error's
    // message is one of "Failed to write temp sudoers file", "Failed to install
    // sudoers rule via <prompt program>" (the prompt could not be started) or
    // "Failed to install sudoers rule: <standard error>".
    [[nodiscard]] virtual Result<void> install_sudoers_rule() = 0;

    // Replaces the hosts file with `text` and sets its mode to 644. With the
    // rule installed through sudo; without it the rule is installed first, and
    // when that fails the copy runs behind the administrator prompt. The error's
    // message says which step failed, with the program's standard error.
    // `read` is the stamp the text was made from: when the file no longer has it
    // just before the replacement, nothing is replaced and the error's code is
    // HOSTS_CHANGED.
    // The text comes in pieces, written as if joined: the program's sections of
    // a large list are not copied into one text with the user's lines first.
    [[nodiscard]] virtual Result<void> write_hosts_file(TextPieces text, const FileStamp& read) = 0;
    [[nodiscard]] Result<void> write_hosts_file(std::string_view text, const FileStamp& read)
    {
        return write_hosts_file(TextPieces(&text, 1), read);
    }

    // Asks the resolver to forget cached answers, with privileges when the rule
    // is installed. Best effort: the outcome is not reported.
    virtual void flush_dns_cache(bool rule_installed) = 0;
};

}  // namespace tamsel::platform
