// "game_config": any XML text as the configuration document, walked by the
// start-up (framework_utils::Initialize): texts by name (a text file, an
// empty one and missing ones), the text switches, the store settings, fonts
// by id (two font resources exist) and cursors into the cursor table.  A
// document that is no XML leaves an empty walk.
// Seeds: configuration documents the XML writer writes, one per element
// kind and one with all of them.
#include <filesystem>
#include <fstream>
#include <string>

#include "font_resource.h"
#include "framework_utils.h"
#include "fuzz_support.h"
#include "resource_manager.h"
#include "xml.h"

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Text(const cXmlFile& doc)
{
    cMemoryStream out;
    doc.Save(&out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

void Attributes(cXmlNode* node, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& a : attributes)
        node->create_attrib(a.first)->value = a.second;
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    cXmlFile all("game_config");
    cXmlNode* texts = all.root()->create_child("texts");
    for (const char* name : {"texts_main", "texts_missing", "texts_empty"})
        Attributes(texts->create_child("text"), {{"name", name}});
    Attributes(all.root()->create_child("config"), {{"invert_horizontal", "1"}, {"skip_wrap", "true"}});
    Attributes(all.root()->create_child("appstore"),
               {{"link", "https://store.invalid/app"}, {"enabled", "true"}, {"visible", "0"}});
    cXmlNode* fonts = all.root()->create_child("fonts");
    Attributes(fonts->create_child("font"), {{"name", "menu_font"}, {"id", "0x10"}, {"no_filter", "1"}});
    Attributes(fonts->create_child("font"), {{"name", "title_font"}, {"id", "010"}});
    Attributes(fonts->create_child("font"), {{"name", "no_such_font"}, {"id", "-3"}});
    cXmlNode* cursors = all.root()->create_child("cursors");
    Attributes(cursors->create_child("cursor"), {{"name", "hand"}, {"model", "cursor.hand"}, {"offset", "5"}});
    Attributes(cursors->create_child("cursor"), {{"name", "pen"}, {"model", "cursor.pen"}, {"offset", "1.5 -2 3"}});
    all.root()->create_child("unknown");
    seeds.Add("all.xml", Text(all));

    cXmlFile again("game_config");
    Attributes(again.root()->create_child("config"), {{"skip_wrap", "TRUE"}});
    Attributes(again.root()->create_child("appstore"), {{"visible", "1"}});
    Attributes(again.root()->create_child("config"), {});
    seeds.Add("again.xml", Text(again));
    seeds.Word("<texts><text name=\"texts_main\"/></texts>");
    seeds.Word("<fonts><font name=\"menu_font\" id=\"");
    seeds.Word("<cursors><cursor name=\"a\" model=\"m\" offset=\"");
}

FUZZ_TARGET(data, size)
{
    static const std::string folder = [] {
        const std::string f = FuzzScratch() + "/config";
        std::filesystem::create_directories(f);
        Write(f + "/texts_main.xml",
              "<t><group><group name=\"texts\"><group name=\"common\"><group><group>"
              "<phrase name=\"hello\" text=\"Hello\"/></group></group></group></group></group></t>");
        Write(f + "/texts_empty.xml", "<t><nothing/></t>");
        Write(f + "/fonts.resource",
              "<resources><resource type=\"font\" name=\"menu_font\"/>"
              "<resource type=\"font\" name=\"title_font\"/></resources>");
        return f;
    }();
    Write(folder + "/game_config.xml", FuzzText(data, size));
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->SetResourceRoot(FuzzScratch());
    cFontResource::Register(manager);
    FuzzCheck(manager->LoadFile("config"), "the configuration folder mounts");
    framework_utils::Initialize("mobile,iphone");
    // A fresh start for the next input.
    SingletoneManager::process().DeleteAll();
}
