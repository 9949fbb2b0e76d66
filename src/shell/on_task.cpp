/*
 * Decides whether the front app or browser page belongs to the focus task. url_host pulls the host
 * out of an address, site_hosts brings each task entry to that same lower-cased, www-less form,
 * and decide_on_task compares the front app's name and host against those forms. A host matches
 * its own entry or any subdomain of it. A browser counts as on task only while the task names no
 * site at all.
 */
#include "shell/on_task.hpp"

#include <algorithm>

#include "base/text_case.hpp"

namespace tamsel::shell {

namespace {

std::string_view strip_www(std::string_view text)
{
    if (text.starts_with("www.")) text.remove_prefix(4);
    return text;
}

bool ends_with_subdomain_of(std::string_view host, std::string_view site)
{
    // Example: "api.github.com" against "github.com" has '.' at index 3 and matches;
    // "notgithub.com" has 't' there and fails; equal strings fail here because of the size test.
    return host.size() > site.size() && host.ends_with(site) &&
           host[host.size() - site.size() - 1] == '.';
}

// An entry that names a site rather than an app: it has a dot, no blank, is no
// app file name, and is not the host itself.
bool is_site_entry(std::string_view s, std::string_view host)
{
    return s.find('.') != std::string_view::npos && s.find(' ') == std::string_view::npos &&
           !s.ends_with(".app") && !s.ends_with(".exe") && s != host;
}

}  // namespace

std::optional<std::string> url_host(std::string_view address)
{
    size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    rest = rest.substr(0, rest.find(':'));
    std::string host = to_lower(trim_space(rest));
    host = std::string(strip_www(host));
    if (host.empty()) return std::nullopt;
    return host;
}

std::vector<std::string> site_hosts(const std::vector<std::string>& entries)
{
    std::vector<std::string> hosts;
    for (const auto& entry : entries) {
        std::string normal = to_lower(trim_space(entry));
        std::string host;
        if (auto from_url = url_host(normal)) {
            host = std::move(*from_url);
        } else {
            std::string_view rest = strip_www(normal);
            host = std::string(rest.substr(0, rest.find('/')));
        }
        if (!host.empty()) hosts.push_back(std::move(host));
    }
    return hosts;
}

OnTaskVerdict decide_on_task(std::string_view name, const std::optional<std::string>& host,
                             const std::vector<std::string>& entries)
{
    std::vector<std::string> sites = site_hosts(entries);
    std::string name_lc = to_lower(name);
    // Entries and the name are both lower-cased, so "XCODE" matches an entry "Xcode".
    bool app_match = std::any_of(sites.begin(), sites.end(), [&](const std::string& s) {
        return s == name_lc || (host && s == *host);
    });
    if (!host) {
        if (app_match) return {true, {}};
        return {false, std::string(name)};
    }
    bool site_match = std::any_of(sites.begin(), sites.end(), [&](const std::string& s) {
        return *host == s || ends_with_subdomain_of(*host, s);
    });
    if (site_match) return {true, {}};
    bool site_entries = std::any_of(sites.begin(), sites.end(),
                                    [&](const std::string& s) { return is_site_entry(s, *host); });
    // A browser named as an app stays on task only while no entry looks like a site. For example,
    // entries {"Safari"} with host "news.com" give on task, but {"Safari", "github.com"} give off
    // task with target "news.com".
    if (site_entries || !app_match) return {false, *host};
    return {true, {}};
}

}  // namespace tamsel::shell
