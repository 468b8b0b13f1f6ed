// The engine's settings file ("<short_name>.xml" in the user's settings
// folder): any bytes as the file, read by Initialize; settings of every kind
// (numbers in any base, flags, texts, wide texts, vectors, matrices,
// colours) take what the file gave them, are saved, and the saved file,
// read again, gives the same texts of the kinds whose text is exact.
// Seeds: settings files the store itself saved, one value of each kind.
#include <cstdint>
#include <fstream>
#include <string>

#include "file.h"
#include "fuzz_support.h"
#include "game_variables.h"
#include "math_lib.h"
#include "platform.h"
#include "platform_linux.h"

namespace {

// One setting of each kind, bound as the subsystems bind theirs.
struct sBound {
    int i = 0;
    unsigned int u = 0;
    bool b = false;
    float f = 0.f;
    std::string s;
    std::wstring w;
    cVector3d v;
    cMatrix4x4 m;
    sColor c;

    void Bind(cGameVariables& vars)
    {
        vars.RegisterValue("int", true, i);
        vars.RegisterValue("unsigned", true, u);
        vars.RegisterValue("flag", true, b);
        vars.RegisterValue("float", true, f);
        vars.RegisterValue("text", true, s);
        vars.RegisterValue("wide", true, w);
        vars.RegisterValue("vector", true, v);
        vars.RegisterValue("matrix", true, m);
        vars.RegisterValue("colour", true, c);
    }
};

// The kinds whose text form reads back to the same text.
const char* const kExact[] = {"int", "unsigned", "flag", "text"};

// The store: one for the process (a store, like every singleton, lives
// until the registry deletes it at exit), its settings bound once, after the
// first file was read (the start-up's order), and fed every later file
// while bound.
cGameVariables& Store()
{
    static cGameVariables* const vars = [] {
        SetUserDirectory(FuzzScratch() + "/user");
        auto* made = new cGameVariables();
        made->m_properties.Set("short_name", "fuzz");
        return made;
    }();
    return *vars;
}

sBound& Bound()
{
    static sBound* const bound = [] {
        auto* made = new sBound;
        made->Bind(Store());
        return made;
    }();
    return *bound;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    cGameVariables& vars = Store();
    vars.Initialize();
    Bound();
    for (const auto& setting : {std::pair<const char*, const char*>{"int", "-0x7f"}, {"unsigned", "-1"},
                                {"flag", "true"}, {"float", "2.5"}, {"text", "a <b> & \"c\""},
                                {"wide", "\xc3\xa9t\xc3\xa9"}, {"vector", "1 2 3"},
                                {"matrix", "1 0 0 0 1 0 0 0 1 4 5 6"}, {"colour", "ff102030"}})
        vars.m_properties.Set(setting.first, setting.second);
    vars.Save();
    std::ifstream in(vars.GetSettingsFile(), std::ios::binary);
    seeds.Add("settings.xml", std::string(std::istreambuf_iterator<char>(in), {}));
    seeds.Word("id=\"");
    seeds.Word("value=\"");
}

FUZZ_TARGET(data, size)
{
    cGameVariables& vars = Store();
    FuzzCheck(vars.Initialize(), "the settings folder is made");
    {
        std::ofstream out(vars.GetSettingsFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vars.m_properties.Set("short_name", "fuzz");
    vars.Initialize();
    Bound();
    // A file may name short_name: the start-up's own stays.
    vars.m_properties.Set("short_name", "fuzz");
    std::string texts[sizeof(kExact) / sizeof(kExact[0])];
    for (size_t k = 0; k < sizeof(kExact) / sizeof(kExact[0]); ++k)
        texts[k] = vars.GetVariable(kExact[k]);
    FuzzCheck(vars.Save(), "the settings are saved");
    vars.Initialize();
    for (size_t k = 0; k < sizeof(kExact) / sizeof(kExact[0]); ++k)
        FuzzCheck(vars.GetVariable(kExact[k]) == texts[k], "a saved setting reads back the same");
}
