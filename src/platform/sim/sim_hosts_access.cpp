/*
 * Stands in for privileged hosts-file access: reads and writes go to a real file at the given
 * path, while the sudoers rule, its install prompt, the section owner and injected read, write and
 * install failures are state a test sets. Reads, writes, installs and flushes are recorded before
 * anything else, so tests count attempts even when an injected failure refuses them. One mutex
 * guards this state; the install prompt runs outside it.
 */
#include "platform/sim/sim_hosts_access.hpp"

#include "base/file_read.hpp"
#include "base/file_rewrite.hpp"
#include "base/try.hpp"

namespace tamsel::platform::sim {

SimHostsAccess::SimHostsAccess(std::filesystem::path hosts_file)
    : hosts_file_(std::move(hosts_file))
{
}

Result<FileStamp> SimHostsAccess::read_hosts_file_in_pieces(
    const std::function<bool(std::string_view)>& take)
{
    record({"read_hosts_file", hosts_file_.string()});
    {
        std::lock_guard guard(mutex_);
        if (read_failure_) return fail("io", *read_failure_);
    }
    auto read = read_file_in_pieces(hosts_file_, take);
    // A missing file is not an error: it reads as a file with nothing in it and a default
    // FileStamp.
    if (!read && read.error().code == FILE_NOT_FOUND) return FileStamp{};
    return read;
}

bool SimHostsAccess::sudoers_rule_installed()
{
    std::lock_guard guard(mutex_);
    return rule_installed_;
}

Result<void> SimHostsAccess::install_sudoers_rule()
{
    record({"install_sudoers_rule"});
    // Only an explicit refusal cancels: prompt() == false holds only for an answer of false, so no
    // prompt, or a prompt that returns nullopt, goes on to install.
    std::function<std::optional<bool>()> prompt;
    {
        std::lock_guard guard(mutex_);
        prompt = install_prompt_;
    }
    // The person decides without the lock held: reads and writes go on meanwhile.
    if (prompt && prompt() == false)
        return fail("cancelled", "the administrator's prompt was refused");
    std::lock_guard guard(mutex_);
    // An injected install failure is checked after the prompt, so the person is still asked before
    // it is reported, and the rule stays uninstalled.
    if (install_failure_) return fail(*install_failure_);
    rule_installed_ = true;
    return {};
}

Result<void> SimHostsAccess::write_hosts_file(TextPieces text, const FileStamp& read)
{
    record({"write_hosts_file", hosts_file_.string()});
    // The lock stays held for the whole rewrite, so a write failure set meanwhile takes effect
    // only from the next write.
    std::lock_guard guard(mutex_);
    if (write_failure_) return fail(*write_failure_);
    // Lines another program added after the read would be lost by the rename.
    return rewrite_file(hosts_file_, text, &read);
}

void SimHostsAccess::flush_dns_cache(bool rule_installed)
{
    record({"flush_dns_cache", rule_installed ? "privileged" : "plain"});
}

std::optional<uint32_t> SimHostsAccess::section_owner()
{
    std::lock_guard guard(mutex_);
    return owner_;
}

void SimHostsAccess::set_section_owner(std::optional<uint32_t> owner)
{
    std::lock_guard guard(mutex_);
    owner_ = owner;
}

void SimHostsAccess::set_rule_installed(bool installed)
{
    std::lock_guard guard(mutex_);
    rule_installed_ = installed;
}

void SimHostsAccess::set_install_prompt(std::function<std::optional<bool>()> prompt)
{
    std::lock_guard guard(mutex_);
    install_prompt_ = std::move(prompt);
}

void SimHostsAccess::set_read_failure(std::optional<std::string> message)
{
    std::lock_guard guard(mutex_);
    read_failure_ = std::move(message);
}

void SimHostsAccess::set_write_failure(std::optional<std::string> message)
{
    set_write_error(message ? std::optional(Error{"io", std::move(*message)}) : std::nullopt);
}

void SimHostsAccess::set_write_error(std::optional<Error> error)
{
    std::lock_guard guard(mutex_);
    write_failure_ = std::move(error);
}

void SimHostsAccess::set_install_failure(std::optional<std::string> message)
{
    set_install_error(message ? std::optional(Error{"io", std::move(*message)}) : std::nullopt);
}

void SimHostsAccess::set_install_error(std::optional<Error> error)
{
    std::lock_guard guard(mutex_);
    install_failure_ = std::move(error);
}

std::vector<std::vector<std::string>> SimHostsAccess::calls() const
{
    std::lock_guard guard(mutex_);
    return {recent_.begin(), recent_.end()};
}

size_t SimHostsAccess::count(std::string_view operation) const
{
    std::lock_guard guard(mutex_);
    auto found = counts_.find(operation);
    return found == counts_.end() ? 0 : found->second;
}

// Counts every call per operation name without bound, but keeps only the newest RECENT_CALLS
// entries for calls(), dropping the oldest first. Requires a non-empty call, since the name is
// call.front().
void SimHostsAccess::record(std::vector<std::string> call)
{
    std::lock_guard guard(mutex_);
    if (auto found = counts_.find(call.front()); found != counts_.end())
        ++found->second;
    else
        counts_.emplace(call.front(), 1);
    if (recent_.size() == RECENT_CALLS) recent_.pop_front();
    recent_.push_back(std::move(call));
}

}  // namespace tamsel::platform::sim
