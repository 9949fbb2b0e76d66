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
      owner_(access.section_owner()),
      renderer_(owner_),
      last_check_(clock.monotonic_now())
{
}

bool HostsWorker::pass()
{
    // Without anything due the wait is long, not endless, so that a clock that
    // stood still while the machine slept cannot hold a re-check back for good.
    const auto deadline = next_due_.value_or(clock_.monotonic_now() + HOSTS_IDLE_WAIT);
    auto received = receiver_.receive_newest(clock_, deadline);
    if (received.status == HostsPlanReceiver::Status::Closed) return false;
    if (received.plan) newest_ = std::move(received.plan);
    if (!newest_) return true;
    act_on(*newest_);
    return true;
}

void HostsWorker::act_on(const HostsPlan& plan)
{
    // Until a write or a comparison sets a later time, the next re-check.
    next_due_ = clock_.monotonic_now() + HOSTS_RECHECK_INTERVAL;
    if (context_.dry_run) {
        // Only a new plan is reported: nothing is due.
        dry_run_pass(plan);
        next_due_.reset();
        return;
    }

    const bool rule_installed = access_.sudoers_rule_installed();
    if (!rule_installed && !(context_.onboarding_done && context_.onboarding_done())) return;

    const bool differs = hosts_plan_differs(last_plan_, plan);
    const bool dirty = context_.hosts_dirty->exchange(false);
    const auto now = clock_.monotonic_now();
    if (!differs) {
        next_due_ = last_check_ + HOSTS_RECHECK_INTERVAL;
        if (!dirty && now - last_check_ < HOSTS_RECHECK_INTERVAL) return;
        last_check_ = now;
        next_due_ = now + HOSTS_RECHECK_INTERVAL;
        // Compared piece by piece as it is read: no buffer of the file's size.
        ManagedTextMatcher matcher(
            ManagedText{renderer_.permanent_section(last_plan_->permanent), last_timed_}, owner_);
        auto read = access_.read_hosts_file_in_pieces(
            [&](std::string_view piece) { return matcher.take(piece); });
        if (!read) {
            // A file that cannot be read is not an empty one: writing now would
            // drop every line of the user's.
            if (may_attempt(rule_installed, dirty, now, plan)) record_failure(read.error(), plan);
            return;
        }
        if (matcher.finish()) return;
        log::warn(log::TARGET_ENGINE, "hosts file changed outside Tamsel; restoring");
    }

    if (!may_attempt(rule_installed, dirty, now, plan)) {
        next_due_ = *last_failure_ + backoff(rule_installed);
        return;
    }
    write(plan);
    if (last_failure_ && *last_failure_ >= now) {
        next_due_ = *last_failure_ + backoff(rule_installed);
    } else if (hosts_plan_differs(last_plan_, plan)) {
        // Another program kept writing the file: try again soon.
        next_due_ = clock_.monotonic_now() + HOSTS_BUSY_RETRY;
    }
}

std::chrono::seconds HostsWorker::backoff(bool rule_installed) const
{
    // The long wait spares the user a prompt every few seconds after a "no";
    // a prompt that could not be shown asked nobody.
    return rule_installed || failed_unanswered_ ? HOSTS_BACKOFF_WITH_RULE
                                                : HOSTS_BACKOFF_WITHOUT_RULE;
}

bool HostsWorker::may_attempt(bool rule_installed, bool dirty, platform::Clock::TimePoint now,
                              const HostsPlan& plan)
{
    early_attempt_ = false;
    if (!last_failure_ || now - *last_failure_ >= backoff(rule_installed)) return true;
    if (rule_installed && !failed_with_rule_) return true;
    if (failed_unanswered_ && hosts_plan_differs(failed_plan_, plan)) return true;
    // A change of the file may be its cause going away (the file made writable
    // again): waiting out the back-off would leave the sites open for nothing.
    if (dirty && !early_retry_spent_) {
        early_attempt_ = true;
        return true;
    }
    return false;
}

namespace {

bool blocks_sites(const HostsPlan& plan)
{
    for (const HostsSection& section : plan.sections)
        if (!section.domains.empty()) return true;
    return false;
}

}  // namespace

void HostsWorker::record_failure(const Error& error, const HostsPlan& plan)
{
    log::error(log::TARGET_ENGINE, "writing hosts failed: {}", error.message);
    last_failure_ = clock_.monotonic_now();
    failed_with_rule_ = access_.sudoers_rule_installed();
    failed_unanswered_ = error.code == platform::PROMPT_UNAVAILABLE;
    failed_plan_ = plan;
    early_retry_spent_ = early_attempt_;
    context_.hosts_ok->store(false, std::memory_order_release);
    // A block that counts down while nothing is blocked must not look like one
    // that works.
    if (failure_told_ || !blocks_sites(plan) || !context_.notify) return;
    failure_told_ = true;
    context_.notify(std::string(HOSTS_FAILED_TITLE), hosts_failure_notice(error));
}

std::string hosts_failure_notice(const Error& error)
{
    constexpr std::string_view NOT_IN_FORCE =
        "Tamsel can't change the hosts file, so this block is not in force.";
    if (error.code == platform::PROMPT_UNAVAILABLE)
        return fmt::format("{} {}.", NOT_IN_FORCE, error.message);
    if (error.code == platform::PROMPT_CANCELLED)
        return fmt::format("{} The administrator prompt was refused; Tamsel asks again in {} minutes.",
                           NOT_IN_FORCE, HOSTS_BACKOFF_WITHOUT_RULE.count() / 60);
    return fmt::format("{} It tries again soon.", NOT_IN_FORCE);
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
    std::string timed = render_timed_sections(plan.sections, owner_);
    // Another program may write the file between the read and the replacement;
    // the pass is then done again on what it wrote, so none of its lines is lost.
    for (int round = 0; round < HOSTS_WRITE_ROUNDS; ++round) {
        // Only a missing file counts as empty (the port answers the empty text);
        // a file that cannot be read is left alone.
        // The file's own lines are kept as it is read; its old sections are never
        // held, so a large file costs no buffer of its size here.
        // Other users' sections are kept where they are, as their lines.
        OutsideLines outside(owner_);
        auto read = access_.read_hosts_file_in_pieces(
            [&](std::string_view piece) { return outside.take(piece); });
        if (!read) {
            record_failure(read.error(), plan);
            return;
        }
        // Written in pieces: the permanent section is not copied again.
        const std::string outside_lines = outside.finish();
        const HostsTextPieces text = hosts_text_pieces(
            outside_lines, ManagedText{renderer_.permanent_section(plan.permanent), timed});
        auto written = access_.write_hosts_file(text.text(), *read);
        if (written) {
            wrote(plan, std::move(timed));
            return;
        }
        if (written.error().code != platform::HOSTS_CHANGED) {
            record_failure(written.error(), plan);
            return;
        }
    }
    // Still being written: the plan still differs from the last one written, so
    // the next pass tries again.
}

void HostsWorker::wrote(const HostsPlan& plan, std::string timed)
{
    access_.flush_dns_cache(access_.sudoers_rule_installed());
    last_plan_ = plan;
    last_timed_ = std::move(timed);
    last_check_ = clock_.monotonic_now();
    context_.hosts_ok->store(true, std::memory_order_release);
    last_failure_.reset();
    failed_plan_.reset();
    failed_unanswered_ = false;
    early_retry_spent_ = false;
    failure_told_ = false;
}

void run_hosts_worker(HostsWorkerContext context, platform::HostsAccess& access,
                      platform::Clock& clock, HostsPlanReceiver receiver)
{
    HostsWorker worker(std::move(context), access, clock, std::move(receiver));
    while (worker.pass()) {
    }
}

}  // namespace tamsel::engine
