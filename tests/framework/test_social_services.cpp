// The social network and short messages: logins and feed posts answered at
// the facade's next update (never inside the call or the same update), the
// message passed on and the outcome reported; the compose sheet's two
// answers; the glue's further operations and its dialog results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facebook_mng.h"
#include "social_glue.h"
#include "support_services.h"
#include "twitter_mng.h"

namespace {

// Callbacks built by Note write into the fixture's answers, which makes both the order and the
// moment of delivery visible. The facade queues its answers until Update, while the glue beneath
// it answers inside the call.
class SocialTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The facade is one of the managed singletons, so this pointer must not be used after
        // DeleteAll.
        social = fb::FacebookMng::instance();
    }
    // A callback that writes "<tag>:<0|1>".
    std::function<void(bool)> Note(const std::string& tag)
    {
        // The lambda keeps a pointer to the fixture, so it must not run after the test has ended.
        return [this, tag](bool ok) { answers.push_back(tag + ":" + (ok ? "1" : "0")); };
    }
    fb::FacebookMng* social = nullptr;
    Lines answers;
};

// Each case checks three moments: no answer right after Login, exactly one after Update, and an
// authorised state that matches that answer.
TEST_F(SocialTest, LoginAnswersArriveAtTheNextUpdateInTheirOrder)
{
    const struct {
        const char* mode;
        bool allow_ui;
        bool before;  // logged in before
        bool result;
    } cases[] = {
        {"off", true, false, false},
        {"log", false, false, false},  // no login interface: not logged in
        {"log", true, false, true},
        {"log", false, true, true},    // logged in already
    };
    for (const auto& c : cases) {
        Set("service.social", c.mode);
        // The login state is set directly on the shared glue, so a case does not inherit the
        // result of the one before it.
        FacebookImpl::Shared().auth_valid = c.before;
        answers.clear();
        social->Login(c.allow_ui, Note("login"));
        EXPECT_TRUE(answers.empty()) << c.mode << c.allow_ui;
        social->Update(0.f);
        EXPECT_EQ(answers, Lines{std::string("login:") + (c.result ? "1" : "0")}) << c.mode << c.allow_ui;
        EXPECT_EQ(social->IsAuthorized(), c.result);
    }

    // Two logins: both answers, in order.  A callback that logs in again
    // gets its answer in a later update, not in the same one.
    answers.clear();
    // The last case left the user logged in, which is why logins without an interface succeed from
    // here on.
    social->Login(false, Note("first"));
    social->Login(false, [this](bool ok) {
        answers.push_back(std::string("second:") + (ok ? "1" : "0"));
        social->Login(false, Note("third"));
    });
    social->Login(false, std::function<void(bool)>());  // an empty callback is skipped
    social->Update(0.f);
    EXPECT_EQ(answers, (Lines{"first:1", "second:1"}));
    // The login made inside the second callback has been queued but not answered, so a callback
    // that logs in again cannot keep one update running forever.
    EXPECT_EQ(social->GetQueuedCount(), 1u);
    social->Update(0.f);
    EXPECT_EQ(answers, (Lines{"first:1", "second:1", "third:1"}));
    // Three of the four cases ran in log mode, and four more logins followed, counting the one
    // with the empty callback and the nested one: 3 + 4 = 7.
    EXPECT_EQ(Records("social", "Login").size(), 7u);
}

// Whether a post succeeds depends on the login state when the dialog is called, not when the
// answer is delivered: the first post stays refused although the login comes before the update.
TEST_F(SocialTest, TheFeedDialogPassesTheMessageAndReportsTheOutcome)
{
    Set("service.social", "log");
    social->ShowFeedMessageDialog("", "Scored 1200", "", "Jewels", "https://x.example/g", "", Note("not logged in"));
    social->Login(true, Note("login"));
    social->ShowFeedMessageDialog("friend", "Scored 1300", "pic.png", "Jewels", "https://x.example/g", "Try it",
                                  Note("posted"));
    // A single update delivers all three answers, posts and login mixed, in the order of the
    // calls.
    social->Update(0.f);
    EXPECT_EQ(answers, (Lines{"not logged in:0", "login:1", "posted:1"}));
    // The "from" field is empty in both records, as the facade's call passes no sender.
    EXPECT_EQ(Records("social", "ShowFeedMessageDialog"),
              (Lines{"ShowFeedMessageDialog to= from= message=Scored 1200 picture= name=Jewels link=https://x.example/g "
                     "description= posted=0",
                     "ShowFeedMessageDialog to=friend from= message=Scored 1300 picture=pic.png name=Jewels "
                     "link=https://x.example/g description=Try it posted=1"}));

    // Answers still queued when the facade goes are dropped.
    social->ShowFeedMessageDialog("", "", "", "", "", "", Note("dropped"));
    SingletoneManager::process().DeleteAll();
    // Still the three answers from before: deleting the facade must not run the callbacks it
    // holds.
    EXPECT_EQ(answers.size(), 3u);
}

// The returned flag runs opposite to the "shown" value in the record: false when the sheet went
// up, true when it was refused or the service is off.
TEST_F(SocialTest, TheComposeSheetAnswersWhetherTheMessageWasHandedOver)
{
    TwitterMng* messages = TwitterMng::instance();
    // Off: no short-message service, the call fails and shows nothing.
    EXPECT_TRUE(messages->SendMessage("I scored 1200"));
    EXPECT_FALSE(TwitterImpl::Shared().IsAuthValid());

    Set("service.short_messages", "log");
    // The limit counts characters and not bytes. The five accented letters below take ten bytes in
    // UTF-8 and are accepted, while "six ch" has six characters and is refused.
    Set("short_messages.max_length", "5");
    EXPECT_FALSE(messages->SendMessage(""));  // an empty text still puts the sheet up
    EXPECT_FALSE(messages->SendMessage("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));  // five characters
    EXPECT_TRUE(messages->SendMessage("six ch"));  // refused by the sheet
    EXPECT_EQ(Records("short_messages"),
              (Lines{"SendMessage text= shown=1", "SendMessage text=\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 shown=1",
                     "SendMessage text=six ch shown=0"}));
}

// Calls the glue without the facade. No Update is needed, since the callbacks have run by the time
// each call returns.
TEST_F(SocialTest, TheGluesFurtherOperations)
{
    FacebookImpl& glue = FacebookImpl::Shared();
    Set("service.social", "log");
    // A null callback is accepted; the login still takes place and is recorded with result=1.
    glue.Login(true, nullptr);
    glue.RequestReadPermissions({"email", "user_likes"});
    glue.RequestPublishPermissions({"publish_actions"});
    glue.SendUserFeedMessage("hello", "p.png", "n", "l", "d");
    bool friends = false;
    glue.RequestFriendsList([&](bool ok, const std::vector<std::string>& list) { friends = ok && list.empty(); });
    EXPECT_TRUE(friends);
    // Starts with an entry, so that finding it empty later proves the callback delivered a result.
    FacebookImpl::tDictionary graph{{"x", "1"}};
    bool graphOk = false;
    glue.CallGraphApi("me", {{"fields", "id"}}, [&](bool ok, const FacebookImpl::tDictionary& r) {
        graphOk = ok;
        graph = r;
    });
    EXPECT_TRUE(graphOk);
    EXPECT_TRUE(graph.empty());
    // The text the dialog will answer with. %5B and %5D are the escaped square brackets, so the
    // second key must come out as "to[0]".
    Set("social.dialog_result", "social://success?request=42&to%5B0%5D=7");
    FacebookImpl::tDictionary result;
    bool dialogOk = false;
    glue.ShowDialog("apprequests", {{"message", "join"}}, [&](bool ok, const FacebookImpl::tDictionary& r) {
        dialogOk = ok;
        result = r;
    });
    EXPECT_TRUE(dialogOk);
    EXPECT_EQ(result, (FacebookImpl::tDictionary{{"request", "42"}, {"to[0]", "7"}}));
    glue.Logout();
    EXPECT_FALSE(glue.isAuthorized());
    // The record does not follow the argument order: "p.png" is the second argument of
    // SendUserFeedMessage but the last field written. Defaults such as method=GET and
    // audience=friends are recorded too.
    EXPECT_EQ(Records("social"),
              (Lines{"Login allow_ui=1 result=1", "RequestReadPermissions permissions=email,user_likes",
                     "RequestPublishPermissions permissions=publish_actions audience=friends",
                     "SendUserFeedMessage path=me/feed method=POST message=hello name=n link=l description=d picture=p.png",
                     "RequestFriendsList result=1", "CallGraphApi path=me method=GET p:fields=id",
                     "ShowDialog dialog=apprequests p:message=join", "Logout"}));

    Set("service.social", "off");
    // Both flags are true from the calls above, so turning false proves that the callbacks also
    // run when the service is off.
    glue.RequestFriendsList([&](bool ok, const std::vector<std::string>&) { friends = ok; });
    glue.ShowDialog("feed", {}, [&](bool ok, const FacebookImpl::tDictionary&) { dialogOk = ok; });
    EXPECT_FALSE(friends);
    EXPECT_FALSE(dialogOk);
}

TEST(SocialDialogResult, OnlyTheSuccessRedirectOfARequestCarriesValues)
{
    // Success needs both the success address and a "request" key, even one with no value. Empty
    // pieces between ampersands are skipped, and escapes are decoded to bytes: %E2%82%AC becomes
    // the three UTF-8 bytes of the euro sign.
    const struct {
        const char* text;
        bool ok;
        FacebookImpl::tDictionary values;
    } cases[] = {
        {"social://success?request=1&to%5B0%5D=a%20b", true, {{"request", "1"}, {"to[0]", "a b"}}},
        {"social://success?request=", true, {{"request", ""}}},
        {"social://success?request&&x=%E2%82%AC", true, {{"request", ""}, {"x", "\xE2\x82\xAC"}}},
        {"social://success?post_id=5", false, {}},
        {"social://cancel?request=1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The output starts with a stale entry. It must be gone in every case, so the parser
        // clears the map even when it returns false.
        FacebookImpl::tDictionary out{{"stale", "x"}};
        EXPECT_EQ(FacebookImpl::ParseDialogResult(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.values) << c.text;
    }
}

}  // namespace
