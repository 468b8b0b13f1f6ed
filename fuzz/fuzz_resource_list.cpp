// Resource list files ("*.resource" in a folder of loose files): any bytes as
// a list in a mounted folder; every resource it declares is loaded from its
// element of the list (fonts on the headless device, localised texts,
// scenes converted from XML, and the other engine types by their type name)
// and released, and the folder mounted again with the list as a filter.
// Seeds: the test fonts' list and small lists of texts, a scene and an XML
// document, as the tests write them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "resource.h"
#include "resource_file.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "singleton.h"
#include "text_manager.h"

FUZZ_SEEDS(seeds)
{
    std::ifstream in(FuzzSourcePath("tests/data/fonts/test_sans.resource"), std::ios::binary);
    std::stringstream font;
    font << in.rdbuf();
    seeds.Add("fonts.resource", font.str());
    seeds.Add("texts.resource",
              "<resources><resource type=\"text_resource\" name=\"credits\">"
              "<chapter name=\"c\"><section name=\"s\"><phrase name=\"p\" text=\"line\\nnext\"/>"
              "<group><phrase name=\"nested\"/></group></section></chapter></resource></resources>");
    seeds.Add("scene.resource",
              "<resources><resource type=\"scene_resource\" name=\"menu\">"
              "<object type=\"game_object\" name=\"root\"><object type=\"game_object\" name=\"child\"/></object>"
              "</resource><resource type=\"font\" name=\"f\" space=\"4\"/></resources>");
    seeds.Add("mixed.resource",
              "<r><resource type=\"xml\" name=\"doc\"/><resource type=\"data\" name=\"d\"/>"
              "<resource type=\"nobody\" name=\"gamma\"/><resource type=\"texture\" name=\"t\"/></r>");
    for (const char* type : {"font", "text_resource", "scene_resource", "xml", "texture", "gscene", "sound"})
        seeds.Word(std::string("type=\"") + type + "\"");
}

FUZZ_TARGET(data, size)
{
    static const std::string folder = [] {
        FuzzDevice();
        Singletone<cTextManager>::instance();  // the text resource type
        cSceneResource::Register();
        const std::string f = FuzzScratch() + "/lists";
        std::filesystem::create_directories(f);
        Singletone<cResourceManager>::instance()->SetResourceRoot(FuzzScratch());
        return f;
    }();
    {
        std::ofstream out(folder + "/fuzz.resource", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cResourceFile mount("lists");
    std::string first;
    for (cResource* resource : mount.GetResources()) {
        if (first.empty())
            first = resource->GetName();
        resource->AddRef();
        resource->Release();
    }
    if (!first.empty()) {
        cResourceFile filtered("no_such_mount");
        filtered.LoadFileEx("lists/fuzz.resource", first);
        for (cResource* resource : filtered.GetResources())
            FuzzCheck(resource->GetName() == first, "a filtered list gives only the resource it names");
    }
}
