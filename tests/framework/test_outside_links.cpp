// Outside links and the menu's extra buttons: the link table, where each id
// goes, the store link and the opening switch, mail and messages as records,
// the newsletter and more-games buttons; and the record form of the back
// ends' logs.
#include <gtest/gtest.h>

#include <string>

#include "browser_api.h"
#include "game_form.h"
#include "main_menu_buttons.h"
#include "service_bridges.h"
#include "stderr_capture.h"
#include "support_services.h"
#include "support_templates.h"

namespace {

using namespace service_templates;

// Checks outside links, mail and menu buttons through the records that the services write instead
// of acting. The fixture switches browser and mail to "log" and sets the bundle identifier and
// link base from which the link table is made. Each test then makes its calls and compares the
// records of one service, clearing that log between steps so earlier calls don't count. The last
// test works without the fixture and checks the text form of such records, written by
// FormatLogLine and read by ParseLogLine.
class LinksTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Set("service.browser", "log");
        Set("service.mail", "log");
        Set("bundle_identifier", "com.example.jewels");
        Set("links.short_link_base", "https://s.example/");
    }
};

TEST_F(LinksTest, TheTableIsBuiltFromTheApplicationName)
{
    BrowserAPI* browser = BrowserAPI::instance();
    const struct {
        BrowserAPI::UrlID id;
        const char* link;
    } links[] = {
        {BrowserAPI::URL_MORE_GAMES, "https://s.example/jewels-More"},
        {BrowserAPI::URL_GAME_LINK, "https://s.example/jewels-Full"},
        {BrowserAPI::URL_RATE, "https://s.example/jewels-Rate"},
        {BrowserAPI::URL_RATE_2, "https://s.example/jewels-Rate"},
        {BrowserAPI::URL_PRIVACY, "https://www.example.org/privacy"},
        {BrowserAPI::URL_DIRECT, ""},
        {static_cast<BrowserAPI::UrlID>(3), ""},
    };
    for (const auto& l : links)
        EXPECT_EQ(browser->GetUrl(l.id), l.link) << l.id;

    // Generating again replaces the entries already in the table, so the same id now carries the
    // new name.
    browser->GenerateUrls("other");
    EXPECT_EQ(browser->GetUrl(BrowserAPI::URL_RATE_2), "https://s.example/other-Rate");
}

TEST_F(LinksTest, EachIdOpensWhereThePhoneOpenedIt)
{
    // This setting takes the place of the game link only when the browser is shown; the other ids
    // keep their table links.
    Set("links.store_link", "https://store.example/app");
    BrowserAPI* browser = BrowserAPI::instance();
    browser->ShowBrowser(BrowserAPI::URL_MORE_GAMES);
    browser->ShowBrowser(BrowserAPI::URL_GAME_LINK);  // the configured store link instead
    browser->ShowBrowser(BrowserAPI::URL_RATE_2);
    browser->ShowBrowser(static_cast<BrowserAPI::UrlID>(3));  // no entry: an empty link, with its id
    browser->ShowBrowser("https://support.example/help");
    // A link passed as text is recorded under id 6. The target depends on the id, and opened=0
    // appears throughout because opening has not been allowed yet.
    EXPECT_EQ(Records("browser"),
              (Lines{"ShowBrowserWithSpecUrl id=0 link=https://s.example/jewels-More target=more_games opened=0",
                     "ShowBrowserWithSpecUrl id=1 link=https://store.example/app target=web_page opened=0",
                     "ShowBrowserWithSpecUrl id=4 link=https://s.example/jewels-Rate target=browser opened=0",
                     "ShowBrowserWithSpecUrl id=3 link= target=web_page opened=0",
                     "ShowBrowserWithSpecUrl id=6 link=https://support.example/help target=web_page opened=0"}));

    // Allowed to open, a link that is no web link still stays closed (and
    // a web link would go to the desktop's browser, which tests never do).
    ClearLog("browser");
    Set("links.allow_open", "1");
    StderrCapture log;
    browser->ShowBrowser("file:///etc/passwd");
    browser->ShowBrowser("-https://x");
    EXPECT_EQ(CountOf(log.Text(), "only http and https links open"), 2);
    // A refused link is still recorded, with opened=0, so the record tells what was asked for and
    // not only what was opened.
    EXPECT_EQ(Records("browser"), (Lines{"ShowBrowserWithSpecUrl id=6 link=file:///etc/passwd target=web_page opened=0",
                                         "ShowBrowserWithSpecUrl id=6 link=-https://x target=web_page opened=0"}));

    // Off, nothing is recorded.
    ClearLog("browser");
    Set("service.browser", "off");
    browser->ShowBrowser(BrowserAPI::URL_RATE);
    EXPECT_EQ(Records("browser"), Lines{});
}

TEST_F(LinksTest, MailAndMessagesAreRecords)
{
    OpenEmailApp();
    OpenSendMessageWindow("I scored 1200");
    // The two forms differ: text alone is recorded with the game link from the table, while a body
    // with a subject gets no link. The line break in the body must come back from the log intact.
    OpenSendMessageWindow("Body\nwith two lines", "Subject");
    EXPECT_TRUE(ShowZVQNewsletter(cCallback<bool>()));
    EXPECT_EQ(Records("mail"), (Lines{"OpenEmailApp", "OpenSendMessageWindow text=I scored 1200 link=https://s.example/jewels-Full",
                                      "OpenSendMessageWindow body=Body\nwith two lines subject=Subject",
                                      "ShowZVQNewsletter"}));
    ClearLog("mail");
    Set("service.mail", "off");
    OpenEmailApp();
    EXPECT_EQ(Records("mail"), Lines{});
}

// Counts how often the newsletter callback runs; the flag it receives is ignored.
struct ClosedLog {
    int calls = 0;
    void OnClosed(bool) { ++calls; }
};

TEST_F(LinksTest, TheMenuButtonsReportAndOpen)
{
    UseTemplates(kEngineEvents, kGameEvents);
    cGameForm* options = new cGameForm("options", scene->GetCamera());
    cGameObject* panel = new cGameObject("panel", options);
    cGameObject* newsletter = new cGameObject("newsletter_zvq", panel);
    // This button sits one level deeper than the newsletter button, so binding has to search the
    // whole tree below the form and not just its direct children.
    cGameObject* more = new cGameObject("more_games", new cGameObject("deeper", panel));
    cGameForm* menu = new cGameForm("menu", scene->GetCamera());
    cGameObject* menuMore = new cGameObject("more_games", menu);
    cGameForm* bare = new cGameForm("bare", scene->GetCamera());

    MainMenuButtonsManager* buttons = MainMenuButtonsManager::instance();
    ClosedLog closed;
    buttons->SetOnNewsLetterCallBack(MakeCallback(&closed, &ClosedLog::OnClosed));
    buttons->HandleOptions(options);
    buttons->SetMainMenu(menu);  // the main menu binds only its newsletter button
    buttons->SetMainMenu(bare);  // no buttons: nothing bound, nothing fails
    buttons->HandleOptions(bare);
    // A null menu must be accepted too.
    buttons->SetMainMenu(nullptr);
    EXPECT_FALSE(menuMore->HasAction("on_click"));

    // Whatever was logged while the forms were set up is dropped, so the records below come from
    // the two clicks alone.
    ClearLog("analytics");
    newsletter->CallAction("on_click");
    more->CallAction("on_click");
    NextFrame();
    // Each click leaves an analytics record, in click order, and one record in the service it
    // uses: mail for the newsletter, browser for more games. The newsletter event has no
    // parameters, which shows as the bare "p:=".
    EXPECT_EQ(Records("analytics"), (Lines{"ReportToDuzirAPI api=0 name=iZembra_email_tapped timed=0 p:=",
                                           "ReportToDuzirAPI api=0 name=main_menu timed=0 p:button=more_games"}));
    EXPECT_EQ(Records("mail"), Lines{"ShowZVQNewsletter"});
    EXPECT_EQ(Records("browser"),
              Lines{"ShowBrowserWithSpecUrl id=0 link=https://s.example/jewels-More target=more_games opened=0"});
    EXPECT_EQ(closed.calls, 0);  // there is no newsletter here: it never closes
}

TEST(ServiceLogForm, RecordsSurviveTabsLineBreaksAndEqualSigns)
{
    // A tab separates fields, "=" splits name from value and a line break ends the record, so
    // these characters are written as "%" and two hex digits inside names and values. "%" itself
    // is escaped as well: "v=al%" becomes "v%3Dal%25". UTF-8 bytes pass unchanged, and an empty
    // name with an empty value still leaves its "=".
    const struct {
        const char* call;
        cServiceBackends::tFields fields;
        const char* line;
    } cases[] = {
        {"Plain", {{"name", "level_won"}}, "Plain\tname=level_won\n"},
        {"Call", {{"text", "a\tb\nc\rd"}}, "Call\ttext=a%09b%0Ac%0Dd\n"},
        {"Call", {{"k=ey", "v=al%"}, {"", ""}}, "Call\tk%3Dey=v%3Dal%25\t=\n"},
        {"Call", {{"utf8", "\xC3\xA9t\xC3\xA9"}}, "Call\tutf8=\xC3\xA9t\xC3\xA9\n"},
        {"", {}, "\n"},
    };
    for (const auto& c : cases) {
        const std::string line = cServiceBackends::FormatLogLine(c.call, c.fields);
        EXPECT_EQ(line, c.line);
        // Reading the line back must restore the call and the fields exactly, including their
        // order and the empty ones.
        const sServiceRecord back = cServiceBackends::ParseLogLine(line);
        EXPECT_EQ(back.call, c.call);
        EXPECT_EQ(back.fields, c.fields) << c.line;
    }
    // Hand-edited lines: a field without "=", a stray "%".
    const sServiceRecord odd = cServiceBackends::ParseLogLine("Call\tflag\tpct=100%\tbad=%zz\r\n");
    // A field without "=" becomes a name with an empty value. A "%" not followed by two hex digits
    // stays as it is, so "100%" and "%zz" survive, and the closing "\r\n" does not end up in the
    // last value.
    EXPECT_EQ(odd.fields, (cServiceBackends::tFields{{"flag", ""}, {"pct", "100%"}, {"bad", "%zz"}}));
    // Get returns an empty string both for a field that is empty and for one that is absent, so
    // Has is needed to tell them apart.
    EXPECT_TRUE(odd.Has("flag"));
    EXPECT_EQ(odd.Get("pct"), "100%");
    EXPECT_EQ(odd.Get("none"), "");
}

}  // namespace
