// The native screens over the game: where each link id goes, the mail
// composer's body, the rating alert's three answers, and the newsletter
// form from typed text to the signed request on a loopback server (200
// and 500, a refused address).
#include <gtest/gtest.h>

#include "app_settings.h"
#include "browser_api.h"
#include "loopback_server.h"
#include "native_screens.h"
#include "platform.h"
#include "platform_linux.h"
#include "poll_until.h"
#include "rate_api.h"
#include "scratch_dir.h"
#include "service_backends.h"
#include "service_bridges.h"
#include "service_records.h"
#include "service_replies.h"

namespace {

using Lines = std::vector<std::string>;

struct RatingAnswers {
    std::vector<int> seen;
    void On(RateAPI::RateResult r) { seen.push_back(r); }
};

class NativeScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        DiscardServiceReplies();
        cServiceBackends::Restart();
        SetUserDirectory(dir.path());
        cAppSettings::Shared().Reset();
        cAppSettings::Shared().Load(dir.Abs("app_settings.xml"));
        DeviceInfo device;
        device.SetScreenSize(1024.f, 768.f);
        SetPlatformType(device);
        SetNativeUi(&screens);
    }
    void TearDown() override
    {
        SetNativeUi(nullptr);
        DiscardServiceReplies();
        cServiceBackends::Restart();
        cAppSettings::Shared().Reset();
    }
    void Set(const std::string& key, const std::string& value) { cAppSettings::Shared().Set(key, value); }
    Lines Records(const std::string& service) { return CompactRecords(service); }
    // A frame: the answers, then the screens' step.
    void Frame()
    {
        DeliverServiceReplies();
        screens.Step();
    }
    void Tap(const sScreenRect& r)
    {
        screens.QueueTap(r.x + r.w / 2.f, r.y + r.h / 2.f);
        Frame();
    }
    bool FrameUntil(const std::function<bool()>& done)
    {
        return PollUntil([&] {
            Frame();
            return done();
        });
    }

    ScratchDir dir{"screens"};
    cNativeScreens screens{nullptr, true};
};

TEST_F(NativeScreensTest, EachLinkIdGoesWhereThePhoneOpenedIt)
{
    Set("service.browser", "log");
    Set("links.store_prefixes", "https://store.example/");
    const struct {
        int id;
        const char* link;
        bool page;
    } cases[] = {
        {0, "https://more.example/", false},    // the more-games screen: none here
        {2, "https://rate.example/", false},    // the rating links leave the game
        {4, "https://rate.example/2", false},
        {6, "https://store.example/app", false},  // a store link leaves it too
        {1, "https://game.example/", true},
        {6, "https://support.example/help", true},
    };
    for (const auto& c : cases) {
        ShowBrowserWithSpecUrl(c.link, c.id);
        Frame();
        WebViewController* page = dynamic_cast<WebViewController*>(screens.Top());
        EXPECT_EQ(page != nullptr, c.page) << c.id << " " << c.link;
        if (page == nullptr)
            continue;
        EXPECT_EQ(page->Url(), c.link);
        // Links do not open here (no "links.allow_open"): the page says so.
        EXPECT_TRUE(page->IsDisconnectShown());
        EXPECT_NE(std::find(screens.Painter().Texts().begin(), screens.Painter().Texts().end(), "Unable to connect."),
                  screens.Painter().Texts().end());
        Tap(page->CloseRect(1024.f));
        EXPECT_EQ(screens.Top(), nullptr);
    }
    EXPECT_EQ(Records("browser").size(), 6u);  // every call is still recorded
}

TEST_F(NativeScreensTest, TheMailBodyIsEscapedHtmlThatKeepsItsLineBreak)
{
    Set("service.mail", "log");
    OpenSendMessageWindow("Tell <friends> & \"more\"");
    Frame();
    MyMailController* mail = dynamic_cast<MyMailController*>(screens.Top());
    ASSERT_NE(mail, nullptr);
    const std::string link = BrowserAPI::instance()->GetUrl(BrowserAPI::URL_GAME_LINK);
    EXPECT_EQ(mail->HtmlBody(), "Tell &lt;friends&gt; &amp; &quot;more&quot;<br>\n" + link);
    EXPECT_EQ(mail->Subject(), "");
    Tap(mail->SendRect(1024.f, 768.f));
    EXPECT_EQ(screens.Top(), nullptr);
    const Lines records = Records("mail");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], "mailComposeController result=sent subject= body_html=Tell &lt;friends&gt; &amp; "
                          "&quot;more&quot;<br>\n" + link);
    // Off: no composer.
    Set("service.mail", "off");
    OpenSendMessageWindow("body", "subject");
    Frame();
    EXPECT_EQ(screens.Top(), nullptr);
}

// One composer at a time: a second message replaces the first one, shown
// or not yet shown; the subject is the given one (none for a plain text).
TEST_F(NativeScreensTest, ANewMessageReplacesTheEarlierComposer)
{
    Set("service.mail", "log");
    Set("product_display_name", "Jewels");
    screens.OpenSendMessageWinWithArgs("first", "one");
    Frame();
    MyMailController* first = screens.Mailer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screens.Top(), first);
    EXPECT_EQ(first->Subject(), "one");
    // Two before a frame: only the last comes up.
    screens.OpenSendMessageWinWithArgs("second", "two");
    screens.OpenSendMessageWin("third");
    Frame();
    MyMailController* mail = dynamic_cast<MyMailController*>(screens.Top());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail, screens.Mailer());
    EXPECT_EQ(mail->HtmlBody(), "third<br>\n" + BrowserAPI::instance()->GetUrl(BrowserAPI::URL_GAME_LINK));
    EXPECT_EQ(mail->Subject(), "");
    Tap(mail->CancelRect(1024.f, 768.f));
    EXPECT_EQ(screens.Top(), nullptr);
    EXPECT_EQ(screens.Mailer(), nullptr);
    // A composer made but never shown is let go by the next opening.
    screens.CreateEMail();
    ASSERT_NE(screens.Mailer(), nullptr);
    EXPECT_EQ(screens.Mailer()->Subject(), "Jewels");
    screens.ReloadMailer();
    EXPECT_EQ(screens.Mailer(), nullptr);
    Frame();
    EXPECT_EQ(screens.Top(), nullptr);
}

TEST_F(NativeScreensTest, TheRatingAlertAnswersZeroOneOrTwo)
{
    Set("service.rating", "log");
    Set("service.browser", "log");
    const struct {
        int button;  // 0 "no", 1 "yes", 2 "later"
        int answer;
    } cases[] = {{0, 1}, {1, 0}, {2, 2}};
    for (const auto& c : cases) {
        RatingAnswers answers;
        ShowToRatingRequest("", MakeCallback(&answers, &RatingAnswers::On));
        Frame();
        cAlertScreen* alert = dynamic_cast<cAlertScreen*>(screens.Top());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->Alert().message, "rating_title\nrating_question");
        EXPECT_EQ(alert->Alert().cancel, "no");
        EXPECT_EQ(alert->Alert().others, (Lines{"yes", "later"}));
        Tap(alert->ButtonRects(1024.f, 768.f)[c.button]);
        Frame();
        EXPECT_EQ(answers.seen, std::vector<int>{c.answer}) << c.button;
        EXPECT_EQ(screens.Top(), nullptr);
    }
    // Yes opened the rating page.
    EXPECT_EQ(Records("browser").size(), 1u);
    EXPECT_EQ(Records("rating"), (Lines{"ShowToRatingRequest table=RateMe answer=1", "ShowToRatingRequest table=RateMe answer=0",
                                        "ShowToRatingRequest table=RateMe answer=2"}));

    // Without a player (a headless run) the setting answers.
    cNativeScreens headless(nullptr, false);
    SetNativeUi(&headless);
    Set("rating.answer", "1");
    RatingAnswers answers;
    ShowToRatingRequest("Other", MakeCallback(&answers, &RatingAnswers::On));
    DeliverServiceReplies();
    headless.Step();
    EXPECT_EQ(headless.Top(), nullptr);
    EXPECT_EQ(answers.seen, std::vector<int>{1});
}

TEST_F(NativeScreensTest, TheNewsletterFormSendsWhatWasTyped)
{
    LoopbackServer server;
    server.ServeStatus(500);
    Set("service.mail", "log");
    Set("internet", "1");
    Set("newsletter.host", server.Address());
    Set("newsletter.sign_text", "Qz7tWp");
    OpenEmailApp();
    Frame();
    SubscribeViewcontroller* form = dynamic_cast<SubscribeViewcontroller*>(screens.Top());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->WantsText());
    // The name field first; Return hands over to the e-mail field.
    screens.QueueText(L"Ann & Bobx\b\n");
    screens.QueueText(L"ann@example");
    Frame();
    EXPECT_EQ(form->Name(), "Ann & Bob");
    EXPECT_EQ(form->Email(), "ann@example");
    // An address without a dot: nothing happens.
    Tap(SubscribeViewcontroller::PartRect(SubscribeViewcontroller::SEND_BUTTON, 1024.f, 768.f));
    EXPECT_FALSE(form->IsSending());
    screens.QueueText(L".org");
    // 500: the "Error" alert, the form stays filled in.
    Tap(SubscribeViewcontroller::PartRect(SubscribeViewcontroller::SEND_BUTTON, 1024.f, 768.f));
    EXPECT_TRUE(form->IsSending());
    ASSERT_TRUE(FrameUntil([&] { return dynamic_cast<cAlertScreen*>(screens.Top()) != nullptr; }));
    EXPECT_EQ(dynamic_cast<cAlertScreen*>(screens.Top())->Alert().title, "Error");
    Tap(dynamic_cast<cAlertScreen*>(screens.Top())->ButtonRects(1024.f, 768.f)[0]);
    EXPECT_EQ(screens.Top(), form);
    EXPECT_TRUE(form->IsFormState());
    EXPECT_EQ(form->Email(), "ann@example.org");
    // 200: the thank-you state; its button goes back to the game.
    server.SetStatus(200);
    Tap(SubscribeViewcontroller::PartRect(SubscribeViewcontroller::SEND_BUTTON, 1024.f, 768.f));
    ASSERT_TRUE(FrameUntil([&] { return !form->IsFormState(); }));
    ASSERT_EQ(server.Requests().size(), 2u);
    const std::string target = server.Requests()[1].target;
    EXPECT_EQ(target.rfind("/subscribe.php?email=ann%40example.org&name=Ann%20%26%20Bob&device=", 0), 0u) << target;
    Tap(SubscribeViewcontroller::PartRect(SubscribeViewcontroller::SEND_BUTTON, 1024.f, 768.f));
    EXPECT_EQ(screens.Top(), nullptr);
    EXPECT_EQ(server.Requests().size(), 2u);
    // Every opening starts empty.
    OpenEmailApp();
    Frame();
    EXPECT_EQ(form->Name(), "");
    EXPECT_TRUE(form->IsFormState());
}

}  // namespace
