/*
 * Keeps the simulated front application and every app a test has named, under one mutex:
 * set_front_app stores an app by name and puts it in front, activate_app brings a stored app back
 * together with its browser address, and run_script logs each script and answers address queries
 * from the front app's stored address.
 */
#include "platform/sim/sim_front_app.hpp"

#include <algorithm>

namespace tamsel::platform::sim {

namespace {

constexpr size_t MAX_RECORDED_SCRIPTS = 256;

}  // namespace

void SimFrontApp::set_front_app(FrontApp app, std::optional<std::string> browser_url)
{
    std::lock_guard lock(mutex_);
    KnownApp known{std::move(app), std::move(browser_url)};
    // One entry per name: a later set with the same name replaces the stored app and address.
    auto it = std::find_if(known_.begin(), known_.end(),
                           [&](const KnownApp& k) { return k.app.name == known.app.name; });
    if (it != known_.end())
        *it = known;
    else
        known_.push_back(known);
    front_ = std::move(known);
}

void SimFrontApp::clear_front_app()
{
    std::lock_guard lock(mutex_);
    front_.reset();
}

std::optional<FrontApp> SimFrontApp::frontmost_app(std::chrono::milliseconds)
{
    std::lock_guard lock(mutex_);
    if (!front_) return std::nullopt;
    return front_->app;
}

std::optional<std::string> SimFrontApp::run_script(std::string_view script,
                                                   std::chrono::milliseconds)
{
    std::lock_guard lock(mutex_);
    // The drift detection asks every two seconds while a browser is in front: keep
    // only the newest, so a long session does not grow the record without end.
    if (scripts_.size() >= MAX_RECORDED_SCRIPTS) scripts_.erase(scripts_.begin());
    scripts_.emplace_back(script);
    // A script addressed to another app, for instance to "Chrome" while "Safari" is in front, gets
    // the empty answer even when it asks for a URL.
    if (!front_ || script.find("URL of") == std::string_view::npos) return std::string();
    std::string addressed = "tell application \"" + front_->app.name + "\"";
    if (!script.starts_with(addressed)) return std::string();
    return front_->url.value_or(std::string());
}

Result<void> SimFrontApp::activate_app(std::string_view name)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(known_.begin(), known_.end(),
                           [&](const KnownApp& k) { return k.app.name == name; });
    if (it == known_.end()) {
        activated_.push_back(FrontApp{std::string(name), std::nullopt, 0, {}});
        return {};
    }
    activated_.push_back(it->app);
    // The stored address comes back with the app, so a browser's page is shown again once it is
    // reactivated.
    front_ = *it;
    return {};
}

std::vector<std::string> SimFrontApp::scripts() const
{
    std::lock_guard lock(mutex_);
    return scripts_;
}

std::vector<FrontApp> SimFrontApp::activated() const
{
    std::lock_guard lock(mutex_);
    return activated_;
}

}  // namespace tamsel::platform::sim
