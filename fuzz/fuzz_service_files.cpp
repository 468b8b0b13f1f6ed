// libFuzzer harness over the files the outside services read: the input is
// read as the app's settings file, the local leaderboard file, the local
// offer rewards file and an analytics template file (its events then built
// and sent, every token reported), and each of its lines as a service log
// record.  The back ends are off, so nothing is written while it runs.
// Seeds: the fixtures of tests/framework/support_templates.cpp and small
// hand-written settings, leaderboard and rewards files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "app_settings.h"
#include "platform_linux.h"
#include "reporting_api.h"
#include "service_backends.h"
#include "service_replies.h"
#include "stream.h"
#include "xml.h"

namespace {

std::string ScratchFile()
{
    static const std::string path = "/tmp/fuzz_service_files_" + std::to_string(getpid()) + ".xml";
    return path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    // Small hand-written files of the kinds read here.
    seeds.Add("settings.xml", std::string("<settings><SupportedFeatures>ZVQ_GAME,iPhone5</SupportedFeatures>"
                                          "<internet>true</internet><rating.answer>1</rating.answer></settings>"));
    seeds.Add("templates.xml", std::string("<events><event id=\"1\" name=\"level_@N@\"><params><value id=\"2\" "
                                           "name=\"score\"/></params></event></events>"));
    seeds.Add("log.txt", std::string("time:1 event:start\nkey:value other:2\n"));
}

FUZZ_TARGET(data, size)
{
    static bool once = [] {
        SetUserDirectory("/tmp");
        return true;
    }();
    (void)once;
    const std::string path = ScratchFile();
    WriteFile(path, data, size);

    cAppSettings& settings = cAppSettings::Shared();
    settings.Load(path);
    settings.GetList("SupportedFeatures");
    settings.GetInt("rating.answer", 2);
    settings.GetBool("internet", false);
    // Every service off: the templates below send nothing anywhere.
    settings.Reset();
    settings.Load("/nonexistent/app_settings.xml");
    for (const char* service : {"analytics", "attribution"})
        settings.Set(std::string("service.") + service, "off");

    sLocalLeaderboard board;
    if (board.Read(path))
        board.SetScore("fuzz", 1);
    sLocalRewards rewards;
    rewards.Read(path);

    cMemoryStream text;
    text.write(data, size);
    text.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile file;
    if (file.Load(&text)) {
        ReportingAPI* api = Singletone<ReportingAPI>::instance();
        api->LoadTemplates();
        api->ReadTemplates(file.root());
        for (int id = 0; id < 4; ++id) {
            ReportingEvent byIndex(id, 0);
            ReportingEvent byText(id, std::string("t"));
            byText.ReplaceString("N", "1");
        }
        for (const cXmlNode* e = file.root()->first_child(); e != nullptr; e = e->next()) {
            for (const cXmlNode* p = e->first_child(); p != nullptr; p = p->next())
                for (const cXmlNode* v = p->first_child(); v != nullptr; v = v->next())
                    if (const cXmlNode* id = v->find_attrib("id"))
                        api->ReportToken(static_cast<int>(std::strtol(id->value.c_str(), nullptr, 0)));
            if (const cXmlNode* id = e->find_attrib("id")) {
                ReportingEvent event(static_cast<int>(std::strtol(id->value.c_str(), nullptr, 0)));
                for (int i = 0; i < 3; ++i) {
                    event.SetValue(i, 0);
                    event.SetValue(i, std::string("@N@"));
                }
                event.ReplaceString("N", "x");
                event.Report(true);
            }
        }
    }

    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            cServiceBackends::ParseLogLine(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    DiscardServiceReplies();
    std::remove(path.c_str());
}
