// The scene's services for buttons reach the framework's facades while the
// application lives: each one leaves the record the facade's own call
// leaves, and the rating prompt's answer comes back as a number.
#include <gtest/gtest.h>

#include "browser_api.h"
#include "iphone_application.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "scene_services.h"
#include "service_bridges.h"
#include "support_services.h"
#include "support_templates.h"

namespace {

// Each test starts with the application singleton alive and with browser and mail set to write
// records. RecordsOf clears a service's log before it runs a call, so two calls can be compared by
// what each one adds.
class SceneServicesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Set("service.browser", "log");
        Set("service.mail", "log");
        UseTemplates(service_templates::kEngineEvents, service_templates::kGameEvents);
        // Creating the singleton is all that the tests do before they read the services; once it
        // is deleted the same entries read as null.
        Singletone<ciPhoneApplication>::instance();
    }
    // What one service's log gained from `call`.
    Lines RecordsOf(const std::string& service, const std::function<void()>& call)
    {
        ClearLog(service);
        call();
        return Records(service);
    }
};

// No record text is spelled out here. The scene's call and the facade's call run one after the
// other and their logs are compared, so a new record format needs no change in this test.
TEST_F(SceneServicesTest, EachServiceIsTheFacadesOwnCall)
{
    const sSceneServices& services = GetSceneServices();
    // A fatal check, because the cases below call through these pointers and a null one would
    // crash the test instead of failing it.
    ASSERT_NE(services.show_browser, nullptr);
    const struct {
        const char* name;
        const char* log;
        std::function<void()> scene, facade;
    } cases[] = {
        {"more games", "browser", [&] { services.show_browser(0); },
         [] { BrowserAPI::instance()->ShowBrowser(BrowserAPI::URL_MORE_GAMES); }},
        {"newsletter", "mail", [&] { services.open_email_app(); }, [] { OpenEmailApp(); }},
        {"message", "mail", [&] { services.open_send_message_window("Come and play"); },
         [] { OpenSendMessageWindow("Come and play"); }},
        {"token", "analytics", [&] { services.report_token(1000010); },
         [] { ReportingAPI::instance()->ReportToken(1000010); }},
        {"event", "analytics", [&] { services.report_event(1000034, "ok_1"); },
         [] { ReportingAPI::instance()->ReportEvent(static_cast<ReportingAPIConsts::EventName>(1000034), "ok_1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines scene = RecordsOf(c.log, c.scene);
        // Two empty logs would compare equal, so without this check a service that did nothing
        // would pass.
        EXPECT_FALSE(scene.empty());
        EXPECT_EQ(scene, RecordsOf(c.log, c.facade));
    }
}

TEST_F(SceneServicesTest, TheRatingAnswerComesBackAsANumber)
{
    struct Answers {
        std::vector<int> got;
        void Take(int answer) { got.push_back(answer); }
    } answers;
    const sSceneServices& services = GetSceneServices();
    Set("service.rating", "log");
    // The configured answer "0" reaches the callback as RateAPI::RESULT_YES.
    Set("rating.answer", "0");
    Set("internet", "1");
    EXPECT_FALSE(services.is_rated_by_current_profile());
    ASSERT_TRUE(services.show_rating_request("", MakeCallback(&answers, &Answers::Take), -1));
    // The prompt has been accepted but its answer is delivered a frame later, so callers can't
    // rely on a result when the call returns.
    EXPECT_TRUE(answers.got.empty());
    NextFrame();
    EXPECT_EQ(answers.got, std::vector<int>{RateAPI::RESULT_YES});
    // The same query was false before the prompt, so it is the yes answer that marks the current
    // profile as rated.
    EXPECT_TRUE(services.is_rated_by_current_profile());
}

TEST_F(SceneServicesTest, TheServicesGoWithTheApplication)
{
    EXPECT_NE(GetSceneServices().report_token, nullptr);
    SingletoneManager::process().DeleteAll();
    // The table is fetched anew after DeleteAll rather than read through a kept reference.
    EXPECT_EQ(GetSceneServices().report_token, nullptr);
    EXPECT_EQ(GetSceneServices().show_rating_request, nullptr);
}

}  // namespace
