/*
 * Builds a table of an application's web links once, in the constructor, from app settings with
 * built-in fallbacks, and opens them by id or opens a link given directly.
 */
#include "browser_api.h"

#include "platform.h"
#include "service_bridges.h"

namespace {

const char kDefaultShortLinkBase[] = "https://links.example.org/";
const char kDefaultPrivacyPolicy[] = "https://www.example.org/privacy";

}  // namespace

BrowserAPI::BrowserAPI() { GenerateUrls(GetBundleName()); }

void BrowserAPI::GenerateUrls(const std::string& application)
{
    // No separator is added, so the base must bring its own: application "abc" gives the base
    // followed by "abc-Rate".
    const std::string base = GetAppSetting("links.short_link_base", kDefaultShortLinkBase);
    m_urls[URL_GAME_LINK] = base + application + "-Full";
    m_urls[URL_RATE] = base + application + "-Rate";
    m_urls[URL_RATE_2] = m_urls[URL_RATE];
    m_urls[URL_MORE_GAMES] = base + application + "-More";
    m_urls[URL_PRIVACY] = GetAppSetting("links.privacy_policy", kDefaultPrivacyPolicy);
}

void BrowserAPI::ShowBrowser(UrlID id) { ShowBrowserWithSpecUrl(m_urls[id], id); }

void BrowserAPI::ShowBrowser(const std::string& link) { ShowBrowserWithSpecUrl(link, URL_DIRECT); }

std::string BrowserAPI::GetUrl(UrlID id) const
{
    // An id without an entry gives an empty string, and the lookup adds nothing to the table.
    const auto it = m_urls.find(id);
    return it != m_urls.end() ? it->second : std::string();
}
