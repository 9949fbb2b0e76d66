#include "engine/hosts_worker.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "base/log.hpp"

namespace tamsel::engine {

namespace {

std::string dry_run_line(const HostsPlan& plan)
{
    std::string line =
        fmt::format("[dry-run] hosts would hold {} permanent domains and {} lock section(s)",
                    plan.permanent.list().size(), plan.sections.size());
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        const HostsSection& section = plan.sections[i];
        line += i == 0 ? ": " : " | ";
        line += fmt::format("{} until {}: {}", section.label, section.until,
                            fmt::join(section.domains, ", "));
    }
    line += '\n';
    return line;
}

}  // namespace

HostsWorker::HostsWorker(HostsWorkerContext context, platform::HostsAccess& access,
                         platform::Clock& clock, HostsPlanReceiver receiver)
    : context_(std::move(context)),
      access_(access),
      clock_(clock),
      receiver_(std::move(receiver)),
      last_check_(clock.monotonic_now())
{
}

bool HostsWorker::pass()
{
    const auto began = clock_.monotonic_now();
    auto received = receiver_.receive_newest(clock_, began + std::chrono::seconds(1));
    if (received.status == HostsPlanReceiver::Status::Closed) return false;
    if (received.status == HostsPlanReceiver::Status::Timeout) return true;
    const HostsPlan& plan = *received.plan;

    if (context_.dry_run) {
        dry_run_pass(plan);
        return true;
    }

    const bool rule_installed = access_.hosts_helper_installed();
    if (!rule_installed && !(context_.onboarding_done && context_.onboarding_done())) return true;

    const bool differs = hosts_plan_differs(last_plan_, plan);
    const bool dirty = context_.hosts_dirty->exchange(false);
    const auto now = clock_.monotonic_now();
    if (!differs) {
        if (!dirty && now - last_check_ < HOSTS_RECHECK_INTERVAL) return true;
        last_check_ = now;
        // Compared piece by piece as it is read: no buffer of the file's size.
        ManagedTextMatcher matcher(
            ManagedText{renderer_.permanent_section(last_plan_->permanent), last_timed_});
        auto read = access_.read_hosts_file_in_pieces(
            [&](std::string_view piece) { return matcher.take(piece); });
        if (!read) {
            // A file that cannot be read is not an empty one: writing now would
            // drop every line of the user's.
            if (!backing_off(rule_installed, now)) record_failure(read.error());
            return true;
        }
        if (matcher.finish()) return true;
        log::warn(log::TARGET_ENGINE, "hosts file changed outside Tamsel; restoring");
    }

    if (backing_off(rule_installed, now)) return true;
    write(plan);
    return true;
}

bool HostsWorker::backing_off(bool rule_installed, platform::Clock::TimePoint now) const
{
    if (!last_failure_) return false;
    const auto backoff = rule_installed ? HOSTS_BACKOFF_WITH_RULE : HOSTS_BACKOFF_WITHOUT_RULE;
    return now - *last_failure_ < backoff;
}

void HostsWorker::record_failure(const Error& error)
{
    log::error(log::TARGET_ENGINE, "writing hosts failed: {}", error.message);
    last_failure_ = clock_.monotonic_now();
    context_.hosts_ok->store(false, std::memory_order_release);
}

void HostsWorker::dry_run_pass(const HostsPlan& plan)
{
    if (hosts_plan_differs(last_plan_, plan)) {
        const std::string line = dry_run_line(plan);
        // Straight to standard error, past the log sink, in one write.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        last_plan_ = plan;
    }
    context_.hosts_dirty->store(false);
}

void HostsWorker::write(const HostsPlan& plan)
{
    // Only a missing file counts as empty (the port answers the empty text);
    // a file that cannot be read is left alone.
    // The file's own lines are kept as it is read; its old sections are never
    // held, so a large file costs no buffer of its size here.
    OutsideLines outside;
    auto read = access_.read_hosts_file_in_pieces(
        [&](std::string_view piece) { return outside.take(piece); });
    if (!read) {
        record_failure(read.error());
        return;
    }
    std::string timed = render_timed_sections(plan.sections);
    const std::string text = join_hosts_text(
        outside.finish(), ManagedText{renderer_.permanent_section(plan.permanent), timed});
    auto written = access_.write_hosts_file(text);
    if (!written) {
        record_failure(written.error());
        return;
    }
    access_.flush_dns_cache(access_.hosts_helper_installed());
    last_plan_ = plan;
    last_timed_ = std::move(timed);
    last_check_ = clock_.monotonic_now();
    context_.hosts_ok->store(true, std::memory_order_release);
    last_failure_.reset();
}

void run_hosts_worker(HostsWorkerContext context, platform::HostsAccess& access,
                      platform::Clock& clock, HostsPlanReceiver receiver)
{
    HostsWorker worker(std::move(context), access, clock, std::move(receiver));
    while (worker.pass()) {
    }
}

}  // namespace tamsel::engine
