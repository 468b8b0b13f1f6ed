/*
 * Lets facade tests drive the services and read back what the back ends logged. Records() turns
 * the log into text lines, and answers wait until NextFrame or a frame of RunFrames delivers them.
 * SetUp and TearDown both delete the singletons, discard waiting replies and restart the back
 * ends, in that order, so that one test's leftovers do not reach the next.
 */
#include "support_services.h"

#include <atomic>
#include <cstdio>

#include "frame_timer.h"
#include "iphone_application.h"

#include "app_settings.h"
#include "converter.h"
#include "framework_hooks.h"
#include "platform_linux.h"
#include "reporting_api.h"
#include "resource_manager.h"
#include "service_records.h"
#include "service_replies.h"

namespace {

void RecordMessage(const std::wstring& title, const std::wstring& text)
{
    ServiceTest::Messages().push_back(converter::to_utf8(title) + "|" + converter::to_utf8(text));
}

// A game whose frames update the scene and run the test's script.
class ScriptedGame : public cGameBaseApp {
public:
    bool IsGraphicsReady() override { return true; }
    bool Update(float dt) override
    {
        Singletone<cGameScene>::instance()->Update(dt);
        // The frame function must be set before the loop starts, as calling an empty std::function
        // throws.
        if (!frame(++frames))
            Singletone<ciPhoneApplication>::instance()->Terminate();
        return true;
    }
    void Render() override { }
    void GameDidBecomeActive() override { }
    void GameWillGoBackground() override { }

    std::function<bool(int)> frame;
    int frames = 0;
};

class StepClock : public cFrameClock {
public:
    double Now() override { return now.load(); }
    // Returns at once with the lock still held, so frames follow each other without real waiting;
    // time moves when RunFrames changes now.
    void WaitUntil(double, std::unique_lock<std::mutex>&, std::condition_variable&) override { }
    std::atomic<double> now{0.0};
};

}  // namespace

void ServiceTest::RunFrames(const std::function<bool(int frame)>& frame)
{
    StepClock clock;
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    app->SetClock(&clock);
    ScriptedGame game;
    game.frame = [&](int n) {
        // The step comes after the scene's update and before the script, so the script sees about
        // 0.1 in frame 1 and 0.3 in frame 3.
        clock.now = clock.now + 0.1;
        return frame(n);
    };
    app->Run(&game);
    // The clock is a local of this method, so the application must let go of it before the return.
    app->SetClock(nullptr);
}

std::string Compact(const sServiceRecord& record) { return CompactRecord(record); }

Lines& ServiceTest::Messages()
{
    static Lines messages;
    return messages;
}

void ServiceTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    SingletoneManager::process().DeleteAll();
    DiscardServiceReplies();
    cServiceBackends::Restart();
    SetUserDirectory(dir.path());
    cAppSettings::Shared().Reset();
    cAppSettings::Shared().Load(dir.Abs("app_settings.xml"));
    Messages().clear();
    GetFrameworkHooks().show_ok_box = &RecordMessage;
    // Makes the "res" folder that UseTemplates loads resolve inside the scratch folder.
    Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
    scene = Singletone<cGameScene>::instance();
}

void ServiceTest::TearDown()
{
    SingletoneManager::process().DeleteAll();
    DiscardServiceReplies();
    cServiceBackends::Restart();
    cAppSettings::Shared().Reset();
    GetFrameworkHooks() = sFrameworkHooks();
}

void ServiceTest::Set(const std::string& key, const std::string& value) { cAppSettings::Shared().Set(key, value); }

Lines ServiceTest::Records(const std::string& service) const
{
    Lines lines;
    for (const sServiceRecord& r : cServiceBackends::ReadLog(service))
        lines.push_back(Compact(r));
    return lines;
}

Lines ServiceTest::Records(const std::string& service, const std::string& call) const
{
    Lines lines;
    for (const sServiceRecord& r : cServiceBackends::ReadLog(service))
        if (r.call == call)
            lines.push_back(Compact(r));
    return lines;
}

// The result is ignored, so a log that does not exist yet is no error.
void ServiceTest::ClearLog(const std::string& service) const { std::remove(cServiceBackends::LogPath(service).c_str()); }

size_t ServiceTest::NextFrame() { return DeliverServiceReplies(); }

void ServiceTest::UseTemplates(const std::string& engine_events, const std::string& game_events)
{
    dir.Write("res/flurry_engine_events.xml", engine_events);
    dir.Write("res/flurry_game_events.xml", game_events);
    // Both files must be on disk before the folder is loaded, and the folder loaded before
    // LoadTemplates; if loading fails, the assertion returns and LoadTemplates is not called.
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile("res"));
    Singletone<ReportingAPI>::instance()->LoadTemplates();
}
