// Scene files of widgets (XML form): any text converted and loaded, its
// objects made in the scene on the headless device, then a few frames of
// input worked through them (taps, drags, the arrow and confirm keys), with
// every widget's properties read back.  The widgets' property texts
// (numbers in any base, sounds, paths of subscenes, colours) come from the
// input.
#include <fstream>

#include "fuzz_support.h"
#include "game_scene.h"
#include "input.h"
#include "scene_resource.h"

// The seed mixes widgets nested in one another with property values at the edges. The slider spans
// the whole int range, so its max minus min, 4294967295, does not fit an int.
FUZZ_SEEDS(seeds)
{
    // The subscene paths begin with fuzz_widgets, the name the target registers its input under,
    // so "fuzz_widgets/menu" leads back into this same scene.
    seeds.Add("widgets.xml",
              std::string("<scene>\n"
                          "  <button name=\"ok\" variants=\"0x3\" click_snd=\"click\" check_model=\"1\"/>\n"
                          "  <api_button name=\"more_games\"><object name=\"mark\"/></api_button>\n"
                          "  <anim_button name=\"play\" variants=\"2\"/>\n"
                          "  <button_text name=\"go\" color_s=\"0xff00ff00\" fontid_n=\"-1\" text=\"Go\"/>\n"
                          "  <slider name=\"volume\" min=\"-2147483648\" max=\"2147483647\" cur=\"50\" vertical=\"1\">\n"
                          "    <object name=\"track\" object=\"tracker\"/><button name=\"thumb\" object=\"button\"/>\n"
                          "  </slider>\n"
                          "  <focus_group name=\"menu\" free_control=\"1\" max_dist=\"1e30\" focus=\"b\" loop=\"1\">\n"
                          "    <checkbox name=\"a\" checked=\"1\"/><radio name=\"b\" radio=\"1\"/><radio name=\"c\"/>\n"
                          "    <menu_item name=\"d\" menu_select=\"1\"><object name=\"selection\"/></menu_item>\n"
                          "  </focus_group>\n"
                          "  <subscene_changer name=\"panel\" default_scene=\"#alt\" alt=\"fuzz_widgets/ok\"/>\n"
                          "  <subscene name=\"copy\" scene=\"fuzz_widgets/menu\"/>\n"
                          "  <render_group name=\"group\" sort=\"3\"><object name=\"inside\"/></render_group>\n"
                          "</scene>\n"));
    // These two words do not occur in the seed, so the dictionary has to supply them.
    seeds.Word("current_scene");
    seeds.Word("not_focused");
}

FUZZ_TARGET(data, size)
{
    // Without a device the input is dropped before a file is written or a resource registered, so
    // there is nothing to undo.
    if (!FuzzDevice())
        return;
    // The path is made once per process and each run writes the same file again; truncating it
    // keeps the tail of a longer earlier input out of a shorter one.
    static const std::string path = FuzzScratch() + "/widgets.xml";
    {
        // The block closes the stream, and so flushes it, before the resource reads the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Registered by name, so subscenes may name the input itself.
    cSceneResource* scene = new cSceneResource("fuzz_widgets", cResourceLoader(path, false));
    scene->RegisterObject();
    {
        // This scope ends before the resource is unregistered and deleted, so the reference is
        // given back while its target still exists.
        res_ptr<cSceneResource> held("fuzz_widgets");
        cGameScene* world = Singletone<cGameScene>::instance();
        // A text that yields no scene leaves this null; the frames run all the same and only the
        // reading of properties is skipped.
        cGameObject* made = held && held->get() ? world->CreateObject(held->get(), world->GetCamera()) : nullptr;
        cInput* input = Singletone<cInput>::instance();
        // The input object is shared by all runs of the process, so it is reset before the first
        // event.
        input->Reset();
        // One row is one frame of up to three events, and type 0 marks an unused place. Finger 1
        // goes down at (32, 32), moves to (40, 20) in the second frame and lifts there in the
        // third, a drag of (8, -12); finger 2 taps within a single frame.
        const struct {
            int type, id;
            float x, y;
        } frames[][3] = {
            {{TOUCH_DOWN, 1, 32, 32}, {0, 0, 0, 0}, {0, 0, 0, 0}},
            {{TOUCH_MOVE, 1, 40, 20}, {KEY_DOWN, 0x7e, 0, 0}, {0, 0, 0, 0}},
            {{TOUCH_UP, 1, 40, 20}, {KEY_UP, 0x7e, 0, 0}, {KEY_DOWN, 0x100, 0, 0}},
            {{TOUCH_DOWN, 2, 10, 50}, {TOUCH_UP, 2, 10, 50}, {KEY_UP, 0x100, 0, 0}},
            {{KEY_DOWN, 0x7c, 0, 0}, {KEY_UP, 0x7c, 0, 0}, {0, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        };
        for (const auto& frame : frames) {
            for (const auto& e : frame)
                if (e.type != 0)
                    input->HandleInputEvent(sInputEvent(e.type, e.id, L"", e.x, e.y));
            // The events of a frame are handed over first, then the input advances, then the world
            // takes them in and moves on by the same 0.1 s.
            input->Update(0.1f);
            world->ProcessInput();
            world->Update(0.1f);
        }
        if (made != nullptr) {
            std::vector<cGameObject*> all;
            made->children().FindObjectsRec(all, "no_such_word", "");
            for (cGameObject* object : all)
                for (const char* word : {"cur", "checked", "current_scene", "color_s", "fontid_s", "focus"}) {
                    std::string text;
                    object->properties().GetVariable(word, text);
                }
        }
        // The objects go before the resource they were made from, with one more world update of
        // zero time in between.
        cGameObject::Delete(made);
        world->Update(0.f);
    }
    // The name is withdrawn before the delete, so no lookup can lead to the freed resource.
    scene->UnregisterObject();
    delete scene;
}
