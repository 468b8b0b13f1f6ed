// The newsletter request both forms send: the values in the service's
// order, each encoded once, the signature of the raw values; the two
// address checks; the framework's client on 200, 500 and no service; and
// the framework's form (stored subscription, failure with the repeat
// choice, orientation rules).
#include <gtest/gtest.h>

#include "app_settings.h"
#include "loopback_server.h"
#include "ombrix_additions.h"
#include "stderr_capture.h"
#include "subscribe_client.h"
#include "support_outside.h"

namespace {

TEST(Newsletter, TheRequestKeepsTheOrderAndEncodesEachValueOnce)
{
    const sSubscribeValues v{"a+b@example.org", "Ann & Bob=1 %41", "iPad Mini", "Match3", "en"};
    const std::string sign = newsletter::Signature(v, "Qz7tWp");
    // Signed over the raw values, each followed by "::".
    EXPECT_EQ(sign, OmbrixAdditions::MD5("a+b@example.org::Match3::Ann & Bob=1 %41::iPad Mini::en::Qz7tWp"));
    EXPECT_EQ(newsletter::RequestUrl("127.0.0.1:8/news", v, sign),
              "http://127.0.0.1:8/news/subscribe.php?email=a%2Bb%40example.org&name=Ann%20%26%20Bob%3D1%20%2541"
              "&device=iPad%20Mini&game=Match3&locale=en&sign=" + sign);
    EXPECT_EQ(newsletter::RequestUrl("", v, sign), "");
    EXPECT_EQ(newsletter::RequestUrl("https://news.example/", v, sign).compare(0, 36, "https://news.example/subscribe.php?e"), 0);
    // An empty name is sent as an empty value.
    const sSubscribeValues noName{"a@b.co", "", "d", "g", "en"};
    EXPECT_NE(newsletter::RequestUrl("h", noName, "s").find("&name=&device="), std::string::npos);
}

TEST(Newsletter, TheTwoAddressChecks)
{
    // The app's form splits at "@" and "."; the framework's form matches a
    // pattern whose last part has two to four letters.
    const struct {
        const char* email;
        bool app;
        bool framework;
    } cases[] = {
        {"ann@example.org", true, true},
        {"a.b+c@mail.example.co", true, true},
        {"ann@example.c", true, false},       // one letter after the last dot
        {"ann@example.museum", true, false},  // more than four
        {"ann@example", false, false},        // no dot
        {"@example.org", false, false},
        {"ann@", false, false},
        {"a@b@c.org", false, false},
        {"ann@example..org", false, true},    // an empty part between dots
        {"ann.@example.org", true, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(newsletter::IsAddressAccepted(c.email), c.app) << c.email;
        EXPECT_EQ(SubscribeViewController::isEmailValid(c.email), c.framework) << c.email;
    }
}

class NewsletterClientTest : public OutsideTest, public SubscribeClientDelegate {
protected:
    void subscribeSuccesfull() override { answers.push_back("success"); }
    void subscribeFailed() override { answers.push_back("failed"); }
    void subscribeFailedWithError(const std::string& error) override { answers.push_back("error " + error); }
    void Subscribe(SubscribeClient& client)
    {
        client.delegate = this;
        client.subscribeWithEmail("ann@example.org", "Ann & Bob");
        ASSERT_TRUE(DeliverUntil([this] { return !answers.empty(); }));
    }
    Lines answers;
};

TEST_F(NewsletterClientTest, OnlyA200IsASuccessAndNothingIsSentWithoutTheService)
{
    LoopbackServer server;
    server.ServeStatus(200);
    Set("bundle_identifier", "com.example.jewels");
    Set("device.machine", "iPhone5,2");
    Set("AppleLanguages", "de, en");
    Set("newsletter.sign_text", "Qz7tWp");
    Set("newsletter.host", server.Address());

    // Offline: a failed connection, nothing sent.
    SubscribeClient client;
    Subscribe(client);
    EXPECT_EQ(answers, Lines{"error The Internet connection appears to be offline."});
    Set("internet", "1");
    for (int code : {200, 500, 204}) {
        server.SetStatus(code);
        answers.clear();
        StderrCapture log;
        Subscribe(client);
        const std::string text = log.Text();
        EXPECT_EQ(answers, Lines{code == 200 ? "success" : "failed"}) << code;
        // The address is logged without its query (it holds the e-mail);
        // the signing text never.
        EXPECT_EQ(text.find("ann@example.org"), std::string::npos) << text;
        EXPECT_EQ(text.find("Qz7tWp"), std::string::npos) << text;
    }
    ASSERT_EQ(server.Requests().size(), 3u);
    const std::string target = server.Requests()[0].target;
    sSubscribeValues v{"ann@example.org", "Ann & Bob", "iPhone 5", "com.example.jewels", "de"};
    EXPECT_EQ("http://" + server.Address() + target, newsletter::RequestUrl(server.Address(), v, newsletter::Signature(v, "Qz7tWp")));
    EXPECT_EQ(server.Requests()[0].Header("Cache-Control"), "no-cache");

    // No signing text, or an address that answers nothing: an error.
    Set("newsletter.sign_text", "");
    answers.clear();
    Subscribe(client);
    EXPECT_EQ(answers, Lines{"error The newsletter service is not set up."});
    EXPECT_EQ(server.Requests().size(), 3u);
    Set("newsletter.sign_text", "Qz7tWp");
    Set("newsletter.host", "127.0.0.1:1");
    answers.clear();
    Subscribe(client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].compare(0, 6, "error "), 0);
}

// An answer that never ends fails the request once, with the client's
// error, instead of filling the memory.
TEST_F(NewsletterClientTest, AnEndlessAnswerFailsTheRequestOnce)
{
    LoopbackServer server;
    server.Serve([](const LoopbackServer::sRequest&) {
        LoopbackServer::sReply reply;
        reply.endless = true;
        reply.body = std::string(8192, 'z');
        return reply;
    });
    Set("internet", "1");
    Set("newsletter.sign_text", "Qz7tWp");
    Set("newsletter.host", server.Address());
    SubscribeClient client;
    StderrCapture log;
    Subscribe(client);
    DeliverUntil([] { return false; }, 100);
    EXPECT_EQ(answers, Lines{"error the answer is longer than 262144 bytes"});
    EXPECT_NE(log.Text().find("the request ends"), std::string::npos) << log.Text();
}

TEST_F(NewsletterClientTest, TheFrameworkFormRemembersASubscriptionAndOffersARepeat)
{
    LoopbackServer server;
    server.ServeStatus(500);
    Set("internet", "1");
    Set("newsletter.sign_text", "Qz7tWp");
    Set("newsletter.host", server.Address());
    bool completed = false, closed = false;
    {
        SubscribeViewController form;
        form.setDelegateOnSubscribeComplete([&] { completed = true; });
        form.setDelegateOnModuleClose([&] { closed = true; });
        form.viewDidLoad();
        EXPECT_EQ(form.emailText, "");
        // A refused address shakes the field and sends nothing.
        form.emailText = "ann@example.c";
        EXPECT_FALSE(form.checkEnteredValuesAndSubscribe());
        EXPECT_EQ(form.GetState(), SubscribeViewController::FORM);
        // 500: the failure text with the repeat choice; back returns to the form.
        form.emailText = "ann@example.org";
        form.nameText = "Ann";
        ASSERT_TRUE(form.checkEnteredValuesAndSubscribe());
        EXPECT_EQ(form.GetState(), SubscribeViewController::SENDING);
        ASSERT_TRUE(DeliverUntil([&] { return form.GetState() == SubscribeViewController::STATUS; }));
        EXPECT_EQ(form.statusText, "newsletter_fail");
        EXPECT_TRUE(form.backButtonRepeats);
        form.backButtonPressed();
        EXPECT_EQ(form.GetState(), SubscribeViewController::FORM);
        EXPECT_FALSE(closed);
        server.SetStatus(200);
        ASSERT_TRUE(form.checkEnteredValuesAndSubscribe());
        ASSERT_TRUE(DeliverUntil([&] { return form.GetState() == SubscribeViewController::STATUS; }));
        EXPECT_TRUE(completed);
        EXPECT_FALSE(form.backButtonRepeats);
        // The thank-you text at once, with or without the repeat choice.
        form.showThankyouTextWithRepeatButton(true);
        EXPECT_EQ(form.GetState(), SubscribeViewController::STATUS);
        EXPECT_EQ(form.statusText, "thank");
        EXPECT_TRUE(form.backButtonRepeats);
        form.showThankyouTextWithRepeatButton(false);
        EXPECT_FALSE(form.backButtonRepeats);
        form.backButtonPressed();  // without the repeat choice: closes
        EXPECT_TRUE(closed);
    }
    // The next opening shows the stored name and address.
    SubscribeViewController again;
    again.viewDidLoad();
    EXPECT_EQ(again.nameText, "Ann");
    EXPECT_EQ(again.emailText, "ann@example.org");
    EXPECT_EQ(Setting("Ombrix/Subscribe/Subscribed"), "1");

    // The shake: eight steps of 5 points, alternating, then back to 0; the
    // direction carries over to the next shake.
    const std::vector<int> first = again.shake();
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first.back(), 0);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(first[i], -first[i - 1]);
    EXPECT_EQ(again.shake()[0], -first[7]);
}

TEST(Newsletter, TheFrameworkFormsOrientationRules)
{
    SubscribeViewController form;
    EXPECT_EQ(form.supportedInterfaceOrientations(), 30);
    EXPECT_TRUE(form.shouldAutorotateToInterfaceOrientation(3));
    // A desired portrait without the half turn: only that one.
    form.setDesiredOrientation(1, false);
    EXPECT_EQ(form.supportedInterfaceOrientations(), 6);
    const bool portraitOnly[] = {false, true, false, false, false};
    for (int o = 1; o <= 4; ++o)
        EXPECT_EQ(form.shouldAutorotateToInterfaceOrientation(o), portraitOnly[o]) << o;
    form.setDesiredOrientation(4, true);
    EXPECT_EQ(form.supportedInterfaceOrientations(), 24);
    EXPECT_TRUE(form.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(form.shouldAutorotateToInterfaceOrientation(2));
    // 0 keeps the orientation set before.
    form.setDesiredOrientation(0, false);
    EXPECT_FALSE(form.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_TRUE(form.shouldAutorotateToInterfaceOrientation(4));
}

}  // namespace
