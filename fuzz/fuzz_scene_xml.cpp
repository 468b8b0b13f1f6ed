// Scene files in their XML form (loose files): any XML text converted to the
// binary form and loaded, its objects made in the scene and run; what the
// converter wrote, read again, holds the same objects.
#include <fstream>

#include "fuzz_support.h"
#include "scene_resource.h"

FUZZ_SEEDS(seeds)
{
    // Raw XML is stored here, not converted bytes, because the target itself runs the conversion
    // when it loads the file.
    seeds.Add("menu.xml",
              std::string("<scene>\n  <add_motion name=\"Show\" first=\"0\" last=\"10\" length=\"2\" loop=\"true\"/>\n"
                          "  <object name=\"panel\" local=\"1 0 0 0 1 0 0 0 1 10 20 30\" color=\"FF808080\" "
                          "motion=\"Window.Appear\" sort=\"5\">\n    <animation name=\"spin\" speed=\"0.5\"/>\n"
                          "    <object name=\"icon\" model=\"icons.star\" visible=\"false\"/>\n  </object>\n"
                          "  <target_object name=\"marker\" font_id=\"3\"/>\n</scene>\n"));
    // The object types whose properties their own code reads.
    seeds.Add("types.xml",
              std::string("<scene>\n  <emitter name=\"e\" emitter=\"sparks\" shader=\"color\" sim_over_parent=\"2\"/>\n"
                          "  <psystem name=\"p\" particles=\"smoke\" mode=\"parent\"/>\n"
                          "  <magic_emitter name=\"m\" emitter=\"blue_totem\" delay=\"0.5\" random=\"1\" "
                          "sim_over_parent=\"-1\"/>\n"
                          "  <flash name=\"f\" manual=\"true\" visible_time=\"0.2\" random_min=\"5\" random_max=\"1\" "
                          "show_model=\"1\"/>\n"
                          "  <clip_rect name=\"c\"><geometry name=\"g\" model=\"quads.red\"/></clip_rect>\n"
                          "  <scene_light name=\"l\" diffuse=\"1 0.5 0.25\"/>\n"
                          "  <sound_control name=\"s\" sound1=\"0.5, click\" sound2=\"1.5 ,  loop_me , loop\"/>\n"
                          "  <texture_animation name=\"t\" source=\"coin\"/>\n"
                          "  <water2d name=\"w\" frames=\"16\" frames_per_line=\"4\" speed=\"0x2\"/>\n"
                          "  <ad name=\"a\" ad_width=\"320\" ad_height=\"050\"/>\n"
                          "  <phys_actor name=\"wall\" model=\"board.wall\"/>\n</scene>\n"));
    // Three objects nested one inside another, the innermost with a colour of two numbers where
    // the other seeds give three, four or a hex word.
    seeds.Add("deep.xml", std::string("<s><object name=\"a\"><object name=\"b\"><object name=\"c\" color=\"0.25 0.5\"/>"
                                      "</object></object></s>"));
}

// The text goes through a real file into the first scene, which is saved to memory and loaded as a
// second scene. Text that does not load ends the run early, but once the first scene has loaded, a
// failed save, a failed reload or a different object count is reported as an error.
FUZZ_TARGET(data, size)
{
    // The path is worked out once per process, and each run overwrites the same file.
    static const std::string path = FuzzScratch() + "/scene.xml";
    {
        // The inner block closes the stream, which flushes the bytes to disk before the scene
        // below opens the file. Truncating keeps the tail of a longer earlier input from staying
        // behind a shorter one.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cSceneResource scene("fuzz_scene", cResourceLoader(path, false));
    if (!scene.Load())
        return;
    cMemoryStream* binary = new cMemoryStream();
    FuzzCheck(scene.Save(binary), "a loaded scene can be written");
    // Saving leaves the position at the end, so the stream is rewound before the second scene
    // reads it.
    binary->seek(0, SEEK_OFFSET_BEGIN);
    cSceneResource again("fuzz_again", cResourceLoader(binary, ""));
    FuzzCheck(again.Load(), "a written scene loads");
    // Only the number of entries in the object lists is compared, so a changed name or property
    // would not be noticed here.
    FuzzCheck(again.data()->objects.size() == scene.data()->objects.size(), "a written scene holds the same objects");
    FuzzInstantiateScene(scene);
    scene.Unload();
    again.Unload();
}
