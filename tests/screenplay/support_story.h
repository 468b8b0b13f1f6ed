#pragma once
// Helpers of the story's tests: a fixture with the real scene, a profiles
// folder and a resource folder of its own, holding small character scenes
// (with motions of known lengths from a model file of their own), the
// choice window, its pictures, a city and the test's script; frames, taps
// and the log of a stretch of the test.
//
//     class MyTest : public StoryTest {};
//     TEST_F(MyTest, ALineWaitsForATap) {
//         Script(Section("a", {When("1=1"), Line("elder", "hello")}));
//         Start();                       // mounts, installs the story, selects "Ann"
//         Visit();                       // the store opens: the line shows
//         Frames(1.f);
//         Tap();
//     }
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_form.h"
#include "profile.h"
#include "scratch_dir.h"
#include "screenplay_manager.h"
#include "stderr_capture.h"
#include "xml.h"

// Motion lengths of the test characters (seconds).
constexpr float kAppearTime = 0.5f;
constexpr float kMainTime = 0.3f;
constexpr float kCloudTime = 0.25f;
constexpr float kDisappearTime = 0.5f;
constexpr float kWaveTime = 1.f;

// Script pieces: a phrase, a section, the whole document.
std::string Phrase(const std::string& name, const std::string& text);
std::string When(const std::string& condition);
std::string Command(const std::string& line);  // "#..." with an empty name
std::string Line(const std::string& character, const std::string& text);
std::string Section(const std::string& name, const std::vector<std::string>& phrases);
std::string ScriptDocument(const std::string& sections);
// A document parsed from text (a failed parse fails the test).
std::unique_ptr<cXmlFile> ParseXml(const std::string& text);

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces a file of the resource folder (before Start).
    void AddFile(const std::string& name, const std::string& bytes);
    // The script "screenplay_timed" made of these sections (before Start).
    void Script(const std::string& sections);
    // Mounts the resource folder, installs the story's services and selects
    // the profile "Ann" (made on the first start); the story resets on it.
    void Start();
    // The store opens: one step of the story, then one frame.
    void Visit();

    // One frame: the input state, the scene's input pass, its update.
    void Frame(float dt = 0.05f);
    void Frames(float seconds, float dt = 0.05f);
    // A press in one frame and the release in the next.
    void Tap();
    // Points the scene's cursor at a point of the screen (world x, y).
    void PointAt(float x, float y);

    // The log written since the last call (or since Start).
    std::string Log();

    cScreenplayManager* Manager() { return Singletone<cScreenplayManager>::instance(); }
    cDialogForm* Dialog() { return Manager()->GetDialogForm(); }
    Profile& Player() { return *Profile::m_active; }
    // A profile read back from its file.
    std::unique_ptr<Profile> Saved(const std::wstring& name) const;
    // A character object of the dialog (null when not on stage).
    cGameObject* Character(const std::string& name) const;

    ScratchDir res{"story_res"};
    ScratchDir profiles{"story_profiles"};
    std::unique_ptr<StderrCapture> capture;
};
