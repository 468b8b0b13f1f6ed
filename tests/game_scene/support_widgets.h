#pragma once
// Widgets driven by scripted frames: each frame of a script queues input
// events, runs the frame as the game does (input, the scene's input pass,
// the scene's update) and compares the actions the watched objects fired
// in that frame with the expected ones.
//
//     class MyTest : public WidgetTest {};
//     TEST_P(MyTest, Clicks) {
//         cGameObject* form = Load("<scene><button name=\"ok\" model=\"quads.red\"/></scene>");
//         Watch(form, "ok", {"on_click", "on_mouse_up"});
//         RunScript({
//             {"down 0 0", ""},
//             {"up 0 0", "ok.click ok.mouse_up"},
//         });
//     }
//
// Input of a frame, steps separated by ";": "down x y", "move x y", "up x y"
// (one finger, at world coordinates of the default camera), "key code" (a
// key code pressed and let go: it is pressed in this frame and released in
// the next), "press code" and "release code" (one half each).  Expected
// actions: "object.action" with the action's name without its "on_", in
// the order they fired; the object is named by its path below the root
// handed to Watch, and an action called with another object than the one
// watched ("on_set_focus") adds ":" and that object's name.  The scene's services are stand-ins that write into the
// same record: "sound.<name>" for a sound played (the sounds named in
// m_sounds exist), "event.<id>.<value>" and "token.<id>" for analytics,
// "browser.<id>", "mail", "message.<text>", "rate" for the platform.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "support_render.h"

struct sScriptFrame {
    sScriptFrame(std::string input_, std::string expect_, std::function<void()> check_ = {})
        : input(std::move(input_)), expect(std::move(expect_)), check(std::move(check_))
    {
    }
    std::string input;
    std::string expect;
    // Runs after the frame (may be empty).
    std::function<void()> check;
};

class WidgetTest : public SceneRenderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records the actions of the object at the path below the root.
    void Watch(cGameObject* root, const std::string& path, std::initializer_list<const char*> actions);
    // Runs the frames with the fixed time step, checking each.
    void RunScript(const std::vector<sScriptFrame>& frames, float dt = 1.f / 60.f);
    // One frame with the input given (see the top); answers what fired.
    std::string Frame(const std::string& input, float dt = 1.f / 60.f);
    // A scene resource the resource manager finds by name (for pieces of
    // other scenes), gone at the end of the test.
    void AddScene(const std::string& name, const std::string& xml);
    // The texture offset of the first material of the object's model.
    static cVector2d TextureOffset(cGameObject* object);

    // What the watched objects fired since the last frame began.
    std::vector<std::string> m_fired;
    // Called at the start of every frame with its time step (may be empty).
    std::function<void(float)> m_onFrame;
    // The rating prompt's callback kept by the stand-in (answer with it).
    cCallback<int> m_rateAnswer;
    // What the stand-in answers for "has the player rated".
    bool m_rated = false;

private:
    friend struct WidgetTestServices;
    struct sWatch {
        WidgetTest* test;
        cGameObject* object;
        std::string label;  // "path.action"
        void Fired(cGameObject* argument)
        {
            test->m_fired.push_back(argument == object || argument == nullptr ? label
                                                                           : label + ":" + argument->GetName());
        }
    };
    void Queue(const std::string& step);

    std::vector<std::unique_ptr<sWatch>> m_watches;
    std::vector<std::unique_ptr<cSceneResource>> m_scenes;
    ScratchDir m_sceneDir{"widget_scenes"};
    int m_touch = 0;  // id of the finger down, 0 when none
    int m_nextTouch = 1;
};

// The GL APIs the widget tests run under: input does not depend on the
// drawing path, so one is enough.
std::vector<GlApi> WidgetGlApis();
