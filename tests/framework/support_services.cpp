#include "support_services.h"

#include <cstdio>

#include "app_settings.h"
#include "converter.h"
#include "framework_hooks.h"
#include "platform_linux.h"
#include "reporting_api.h"
#include "resource_manager.h"
#include "service_replies.h"

namespace {

void RecordMessage(const std::wstring& title, const std::wstring& text)
{
    ServiceTest::Messages().push_back(converter::to_utf8(title) + "|" + converter::to_utf8(text));
}

}  // namespace

std::string Compact(const sServiceRecord& record)
{
    std::string text = record.call;
    for (const auto& field : record.fields)
        text += " " + field.first + "=" + field.second;
    return text;
}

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

void ServiceTest::ClearLog(const std::string& service) const { std::remove(cServiceBackends::LogPath(service).c_str()); }

size_t ServiceTest::NextFrame() { return DeliverServiceReplies(); }

void ServiceTest::UseTemplates(const std::string& engine_events, const std::string& game_events)
{
    dir.Write("res/flurry_engine_events.xml", engine_events);
    dir.Write("res/flurry_game_events.xml", game_events);
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile("res"));
    Singletone<ReportingAPI>::instance()->LoadTemplates();
}
