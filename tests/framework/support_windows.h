#pragma once
// Helpers of the framework window tests: a fixture over the profile tests'
// (scene, settings, profile manager with a scratch profiles folder) that
// mounts small scene files, sets texts, drives frames and input, and builds
// the shared message boxes; fixed waits are skipped.
#include <map>
#include <string>

#include "game_edit_box.h"
#include "game_message_box.h"
#include "input.h"
#include "scratch_dir.h"
#include "support_profiles.h"

class WindowsTest : public ProfileTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Mounts the scene files again after every restart.
    void AfterRestart() override;

    // Scene files ("<name>.rscene" holding the XML), mounted at the next
    // restart or by Mount().
    void AddScene(const std::string& name, const std::string& xml);
    void Mount();
    // A phrase of the default text table.
    void SetText(const std::string& key, const std::wstring& text);

    // One frame: the input state, then the scene (reparenting, updates).
    void Frame(float dt = 0.05f);
    // Frames until the form reaches the state (at most 50); whether it did.
    bool RunUntil(const cGameForm* form, enGameFormState state);
    // Queues a key or button change for the next frame.
    void Down(int code);
    void Up(int code);
    // A key pressed in one frame and released in the next; the window's
    // input step runs in the frame of the release (and of the press when
    // `both`).
    void PressAndRelease(cGameObject* window, int code);
    // A press in one frame, with the window's input step.
    void Press(cGameObject* window, int code);

    // The shared boxes, built and hung under the camera.
    void CreateBoxes();
    // The text entry window's value.
    std::string EditValue() const;
    // An object's property as text.
    static std::string Prop(const cGameObject* object, const std::string& word);

    ScratchDir res{"windows_res"};
    std::map<std::string, std::string> scenes;
};

// Scene files of the shared boxes.
extern const char kOkBoxScene[];
extern const char kYesNoScene[];
extern const char kEditBoxScene[];
