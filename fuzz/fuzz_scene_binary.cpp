// Scene files in their binary form (packs): any bytes loaded as a scene, its
// objects made in the scene and run.
#include "fuzz_support.h"
#include "scene_resource.h"
#include "xml.h"

#include <cstring>

// The scenes our converter writes from XML scene texts.
FUZZ_SEEDS(seeds)
{
    // Each pair is a seed name and the XML scene text that becomes its binary form. The first text
    // covers nested objects, motions, both colour notations ("FF808080" and "1 0.5 0.5 0.5") and
    // several object types; the second is a flat list under a different root tag.
    const char* const scenes[][2] = {
        {"menu.scene",
         "<scene><add_motion name=\"Show\" first=\"0\" last=\"10\" length=\"2\" loop=\"true\"/>"
         "<object name=\"panel\" local=\"1 0 0 0 1 0 0 0 1 10 20 30\" color=\"FF808080\" motion=\"Window.Appear\" "
         "sort=\"5\"><animation name=\"spin\" speed=\"0.5\"/><add_motion name=\"appear\" first=\"30\" "
         "last=\"10\" length=\"4\"/><object name=\"icon\" model=\"icons.star\" color=\"1 0.5 0.5 0.5\" "
         "visible=\"false\"/><object color=\"0.5 1 0 0\" shader_req=\"must_not_be\" enable=\"0\" text=\"panel\"/>"
         "</object><target_object name=\"marker\" local=\"2 0 0 0 2 0 0 0 2 0 0 0\" font_id=\"3\"/>"
         "<clear_z name=\"z\"/></scene>"},
        {"flat.scene", "<w><object name=\"a\"/><dynamic_target_object name=\"b\"/><object name=\"c\" "
                       "visible=\"1\"/></w>"},
    };
    for (const auto& s : scenes) {
        cMemoryStream text;
        text.write(s[1], static_cast<unsigned long>(std::strlen(s[1])));
        // The write leaves the position at the end of the text, so without this rewind the XML
        // reader would find nothing to read.
        text.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile doc;
        doc.Load(&text);
        cMemoryStream binary;
        cSceneResource::ConvertXml(doc.root(), "menu", &binary);
        seeds.Add(s[0], binary);
    }
}

FUZZ_TARGET(data, size)
{
    cSceneResource scene("fuzz_scene", cResourceLoader(new cMemoryStream(FuzzStream(data, size)), ""));
    // Bytes that do not load as a scene are an ordinary outcome, so only a loaded scene is
    // instantiated, while Unload runs in both cases.
    if (scene.Load())
        FuzzInstantiateScene(scene);
    scene.Unload();
}
