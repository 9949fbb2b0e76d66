#include "platform/linux/xdg_link_opener.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

class XdgLinkOpener final : public LinkOpener {
public:
    XdgLinkOpener(ProcessRunner& runner, std::filesystem::path program)
        : runner_(runner), program_(std::move(program))
    {
    }

    Result<void> open_link(const std::string& url) override
    {
        // The runner reports a failure to start only once it runs, on the short
        // thread; what can be known before is checked here so the caller hears it.
        if (::access(program_.c_str(), X_OK) != 0)
            return fail(error_from_errno(program_.string(), errno));
        try {
            std::thread([&runner = runner_, argv = std::vector<std::string>{program_, url}] {
                auto ran = runner.run(argv);
                if (!ran) log::warn(log::TARGET_SHELL, "can't open a link: {}", ran.error().text());
            }).detach();
        } catch (const std::system_error& e) {
            return fail("io", e.what());
        }
        return {};
    }

private:
    ProcessRunner& runner_;
    const std::filesystem::path program_;
};

}  // namespace

std::unique_ptr<LinkOpener> make_xdg_link_opener(ProcessRunner& runner,
                                                 std::filesystem::path program)
{
    return std::make_unique<XdgLinkOpener>(runner, std::move(program));
}

}  // namespace tamsel::platform::linux_desktop
