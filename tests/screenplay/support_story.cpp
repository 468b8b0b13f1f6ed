/*
 * Writes a small set of resources into a scratch folder and runs the real scene and story on it,
 * one frame at a time. SetUp lays down default files, which a test may overwrite with AddFile or
 * Script until Start mounts the folder and selects the profile. After that Visit, Frames, Tap and
 * PointAt drive the story, and Log, Saved and Character read back what it did. The singletons,
 * hooks and active profile are process-wide, so SetUp and TearDown both reset them.
 */
#include "support_story.h"

#include <fstream>
#include <vector>

#include "game_core_hooks.h"
#include "game_camera.h"
#include "game_scene.h"
#include "game_seams.h"
#include "game_variables.h"
#include "gscene.h"
#include "gscene_writer.h"
#include "input.h"
#include "profile_manager.h"
#include "resource_manager.h"
#include "screenplay_start_up.h"
#include "stream_text.h"

namespace {

// Motions and the totems' hit shape.
const char kModel[] = R"(
motion move
keytimes 0 1
position 0 0 0  0 10 0
collision totem polygon
  point -50 -50 0
  point 50 -50 0
  point 50 50 0
  point -50 50 0
)";

// Playing backwards just swaps the ends: Motion("hide_cloud", 0.25f, true) gives first 1, last 0
// and length 0.250000.
std::string Motion(const char* name, float length, bool backwards = false)
{
    return std::string("<add_motion name=\"") + name + "\" first=\"" + (backwards ? "1" : "0") + "\" last=\"" +
           (backwards ? "0" : "1") + "\" length=\"" + std::to_string(length) + "\"/>";
}

// A character: a body with its motions, a cloud with its text (and "ok"
// when asked).
std::string CharacterScene(const std::string& name, bool ok)
{
    return "<" + name + "><object name=\"body\" motion=\"story.move\">" + Motion("appear", kAppearTime) +
           Motion("main", kMainTime) + Motion("disappear", kDisappearTime, true) + Motion("wave", kWaveTime) +
           "</object><object name=\"cloud\" motion=\"story.move\">" + Motion("show_cloud", kCloudTime) +
           Motion("hide_cloud", kCloudTime, true) + Motion("pop_cloud", kCloudTime) +
           Motion("drop_cloud", kCloudTime, true) + "<object name=\"text\"/>" +
           (ok ? "<button name=\"ok\"/>" : "") + "</object></" + name + ">";
}

// The last three numbers of "local" are the position. With the totem shape reaching 50 to each
// side, the left one spans x -250 to -150 and the right one 150 to 250, so a press at x 0 meets
// neither.
const char kChoiceWindow[] = R"(<window_choice_totem>
  <object name="frame" motion="story.move">
    <add_motion name="appear" first="0" last="1" length="0.25"/>
    <add_motion name="disappear" first="1" last="0" length="0.25"/>
  </object>
  <object name="text"/>
  <object name="option1_text"/>
  <object name="option2_text"/>
  <object name="stand">
    <object name="totem_left" collision="story.totem" motion="story.move" local="1 0 0 0 1 0 0 0 1 -200 0 0">
      <add_motion name="select" first="0" last="1" length="0.25"/>
      <add_motion name="deselect" first="1" last="0" length="0.25"/>
    </object>
    <object name="totem_right" collision="story.totem" motion="story.move" local="1 0 0 0 1 0 0 0 1 200 0 0">
      <add_motion name="select" first="0" last="1" length="0.25"/>
      <add_motion name="deselect" first="1" last="0" length="0.25"/>
    </object>
  </object>
  <button name="choice"/>
</window_choice_totem>)";

const char kCity[] = R"(<city>
  <building name="forge" bonus="dynamite_bonus"><price money="010" after="shrine:2"/></building>
  <building name="shrine" bonus="red_totem"/>
</city>)";

}  // namespace

// The text goes into the attribute as it stands, so a caller writes quotes, ampersands and angle
// brackets as entities.
std::string Phrase(const std::string& name, const std::string& text)
{
    return "<phrase name=\"" + name + "\" text=\"" + text + "\"/>";
}

std::string When(const std::string& condition) { return Phrase("when:", condition); }
std::string Command(const std::string& line) { return Phrase("", line); }
std::string Line(const std::string& character, const std::string& text) { return Phrase(character, text); }

std::string Section(const std::string& name, const std::vector<std::string>& phrases)
{
    std::string s = "<group name=\"" + name + "\">";
    for (const std::string& p : phrases)
        s += p;
    return s + "</group>";
}

std::string ScriptDocument(const std::string& sections)
{
    return "<screenplay><group><group><group>" + sections + "</group></group></group></screenplay>";
}

std::unique_ptr<cXmlFile> ParseXml(const std::string& text)
{
    std::unique_ptr<cXmlFile> file(new cXmlFile());
    cMemoryStream stream = StreamOf(text);
    // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a value.
    // After a failed parse the caller still gets a file object, not null.
    EXPECT_TRUE(file->Load(&stream)) << text;
    return file;
}

void StoryTest::SetUp()
{
    SingletoneManager::process().DeleteAll();
    Profile::m_active = nullptr;
    GetGameCoreHooks() = sGameCoreHooks();
    GameSeams() = sGameSeams();
    ASSERT_FALSE(res.path().empty());
    ASSERT_FALSE(profiles.path().empty());
    capture.reset(new StderrCapture);

    std::vector<uint8_t> model;
    std::string error;
    ASSERT_TRUE(CompileModelDescription(kModel, model, &error)) << error;
    AddFile("story.gscene", std::string(model.begin(), model.end()));
    AddFile("elder.rscene", CharacterScene("elder", false));
    AddFile("scout.rscene", CharacterScene("scout", false));
    AddFile("guard.rscene", CharacterScene("guard", true));
    AddFile("window_choice_totem.rscene", kChoiceWindow);
    AddFile("pic_blue.rscene", "<pic_blue><object name=\"blue_mark\"/></pic_blue>");
    AddFile("pic_green.rscene", "<pic_green><object name=\"green_mark\"/></pic_green>");
    AddFile("city_data.xml", kCity);
    // An empty script by default, so a test that needs none can call Start; its own Script call
    // overwrites the file.
    Script("");
}

// The singletons go first, while the hooks and the capture are still in place. The capture goes
// last, so it still takes what the teardown prints.
void StoryTest::TearDown()
{
    SingletoneManager::process().DeleteAll();
    cProfileManager::ResetProfilesDir();
    Profile::m_active = nullptr;
    GetGameCoreHooks() = sGameCoreHooks();
    GameSeams() = sGameSeams();
    capture.reset();
}

void StoryTest::AddFile(const std::string& name, const std::string& bytes) { res.Write("res/" + name, bytes); }

void StoryTest::Script(const std::string& sections) { AddFile("screenplay_timed.xml", ScriptDocument(sections)); }

// A failed ASSERT here leaves only Start, not the test that called it. A test may call Start
// twice: Ann then exists already, which is why the result of CreateNew is not checked.
void StoryTest::Start()
{
    // No graphics device here: the tests aim the cursor themselves.
    Singletone<cGameScene>::instance()->GetCamera()->SetTakesInput(false);
    cGSceneResource::Register();
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->SetResourceRoot(res.path());
    ASSERT_TRUE(resources->LoadFile("res"));
    Singletone<cGameVariables>::instance()->m_properties.Set("engine_directory", profiles.path());
    cProfileManager::ResetProfilesDir();
    InstallScreenplayServices();
    cProfileManager* manager = Singletone<cProfileManager>::instance();
    manager->SetDefaultWindowMode(true);
    manager->Initialize(&ProfileCreator, nullptr, 5, 0);
    manager->CreateNew(L"Ann");  // false when a run before made her
    ASSERT_TRUE(manager->Select(L"Ann", true));  // the index lists her for a next run
    ASSERT_NE(Profile::m_active, nullptr);
    ASSERT_TRUE(Singletone<cScreenplayManager>::m_bReady);
    Frame(0.f);  // the dialog form goes under the camera
    Log();
}

void StoryTest::Visit()
{
    Manager()->Update();
    Frame();
}

// Input comes before the scene's update, so an event queued by Tap is handled within the same
// frame.
void StoryTest::Frame(float dt)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    Singletone<cInput>::instance()->Update(dt);
    scene->ProcessInput();
    scene->Update(dt);
}

// Runs whole frames, rounding up: 0.12 s at a dt of 0.05 makes 3 frames. The small margin keeps
// rounding errors in the sum from adding one more, so 0.5 s gives 10.
void StoryTest::Frames(float seconds, float dt)
{
    for (float t = 0.f; t < seconds - 1e-4f; t += dt)
        Frame(dt);
}

void StoryTest::Tap()
{
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0));
    Frame();
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(MOUSE_UP, 0));
    Frame();
}

// The ray runs parallel to z, so x and y mean the same world point at any depth. Starting at z
// -1800 and 2000 long, it ends at z 200 and crosses the plane z = 0.
void StoryTest::PointAt(float x, float y)
{
    // From the camera's near plane to its far one.
    Singletone<cGameScene>::instance()->SetCursorRay(cRay(cVector3d(x, y, -1800.f), cVector3d(0.f, 0.f, 2000.f)));
}

std::string StoryTest::Log()
{
    const std::string text = capture->Text();
    capture.reset(new StderrCapture);
    return text;
}

std::unique_ptr<Profile> StoryTest::Saved(const std::wstring& name) const
{
    // A separate object, so the active profile stays as it is and can be compared with the file.
    // The result is not null even when the load fails.
    std::unique_ptr<Profile> profile(new Profile);
    EXPECT_TRUE(profile->LoadFromFile(cProfileManager::GetFullFileName(name)));
    return profile;
}

// Ask again after the finishing sequence instead of keeping the pointer: the dialog's map is empty
// by then and the answer is null.
cGameObject* StoryTest::Character(const std::string& name) const
{
    const auto& characters = Singletone<cScreenplayManager>::instance()->GetDialogForm()->GetCharacters();
    const auto it = characters.find(name);
    return it != characters.end() ? it->second.m_object : nullptr;
}
