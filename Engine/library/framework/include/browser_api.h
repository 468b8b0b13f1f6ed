#pragma once
// Outside links: the one place where the game's links are built and opened.
// The table is built once from the application's name (GetBundleName) and
// two settings of the app: "links.short_link_base" (a short-link service's
// address, the start of links 0, 1, 2 and 4) and "links.privacy_policy".
//
//     BrowserAPI::instance()->ShowBrowser(BrowserAPI::URL_MORE_GAMES);
//     BrowserAPI::instance()->ShowBrowser("https://example.org/support");
//
// Opening hands the link and its id to the platform, which decides where it
// opens (the more-games screen, the browser, the in-app web page).
#include <map>
#include <string>

#include "singleton.h"

class BrowserAPI : public Singletone<BrowserAPI> {
public:
    enum UrlID : int {
        URL_MORE_GAMES = 0,   // base + name + "-More"
        URL_GAME_LINK = 1,    // base + name + "-Full": the link in posts and messages
        URL_RATE = 2,         // base + name + "-Rate": the store's rating page
        URL_RATE_2 = 4,       // the same link as 2
        URL_PRIVACY = 5,      // the privacy policy
        URL_DIRECT = 6,       // no entry: the id of a link given directly
    };

    BrowserAPI();

    // Fills the table for the application name: ids 1, 2, 4, 0, 5.
    void GenerateUrls(const std::string& application);
    // Opens the link of the id (an id without entry gets, and keeps, an
    // empty link).
    void ShowBrowser(UrlID id);
    // Opens a link given directly (id 6).
    void ShowBrowser(const std::string& link);
    // The link of the id; empty for an id without entry.
    std::string GetUrl(UrlID id) const;

private:
    std::map<int, std::string> m_urls;
};
