#include "support_level_screens.h"

#include <cmath>
#include <functional>
#include <map>

#include "app_settings.h"
#include "game_scene.h"
#include "input.h"
#include "levels.h"
#include "platform_linux.h"
#include "resource_manager.h"
#include "scene_services.h"
#include "service_backends.h"
#include "stream.h"
#include "support_scene.h"
#include "timed_stats_form.h"
#include "xml.h"
#include "xml_parameters.h"

namespace {

// The stand-in sound library: any name is a sound.
std::map<std::string, std::unique_ptr<TestSound>>& SoundTable()
{
    static std::map<std::string, std::unique_ptr<TestSound>> sounds;
    return sounds;
}

std::vector<std::string>& Played()
{
    static std::vector<std::string> played;
    return played;
}

// Creates the sound on its first request and returns the same object afterwards, so a lookup never
// fails. The table owns the sounds and callers get a raw pointer, valid until TearDown clears the
// table.
cResource* FindSound(const std::string& name)
{
    std::unique_ptr<TestSound>& sound = SoundTable()[name];
    if (!sound)
        sound.reset(new TestSound(name));
    return sound.get();
}

void PlaySound(cResource* sound, bool, float, float) { Played().push_back(sound->GetName()); }
void StopSound(cResource* sound, float) { Played().push_back("stop:" + sound->GetName()); }

const char kResultsScene[] =
    "<scene>"
    "<object name=\"left\"/><object name=\"center\"/><object name=\"right\"/>"
    "<object name=\"tellafriend\"/><object name=\"facebook\"/><object name=\"twitter\"/>"
    "<object name=\"res_score\"/><object name=\"res_crystal_1\"/><object name=\"res_crystal_2\"/>"
    "<object name=\"res_crystal_3\"/><object name=\"res_crystal_bonus\"/><object name=\"res_crystal_mult\"/>"
    "<object name=\"res_total_score\"/><object name=\"res_extra_star\"/>"
    "<object name=\"star_reveal_parent\"><object name=\"star\"/></object>"
    "<object name=\"main_chest_parent\"/>"
    "<object name=\"brick_parent\"/><object name=\"multiply_crystal\"/>"
    "<object name=\"multiply_parent\"><object name=\"multiply_x2\"/><object name=\"multiply_x3\"/>"
    "<object name=\"multiply_x4\"/></object>"
    "<object name=\"progress_emitter\"/><object name=\"total_score\"/>"
    "<object name=\"score_line\"/><object name=\"bar\"/><object name=\"lid\"/><object name=\"lid_star\"/>"
    "<object name=\"buttons\"/><object name=\"light\"/>"
    "</scene>";

// Variants of one, three and four medals (two and five are missing).
const char kChestScene[] =
    "<scene>"
    "<object name=\"chest_1\"><object name=\"medal_placement_1\"/></object>"
    "<object name=\"chest_3\"><object name=\"medal_placement_1\"/><object name=\"medal_placement_2\"/>"
    "<object name=\"medal_placement_3\"/></object>"
    "<object name=\"chest_4\"><object name=\"medal_placement_1\"/><object name=\"medal_placement_2\"/>"
    "<object name=\"medal_placement_3\"/><object name=\"medal_placement_4\"/></object>"
    "</scene>";

// Coins medal_0 to medal_3 carry the same numbers as the ids in the medal table that SetUp loads.
const char kCoinScene[] =
    "<scene>"
    "<object name=\"medal_0\"><object name=\"text_medal\"/></object>"
    "<object name=\"medal_1\"><object name=\"text_medal\"/></object>"
    "<object name=\"medal_2\"><object name=\"text_medal\"/></object>"
    "<object name=\"medal_3\"><object name=\"text_medal\"/></object>"
    "</scene>";

const char kLevelStatScene[] =
    "<scene><object name=\"panel\"><object name=\"res_score\"/><object name=\"res_time\"/>"
    "<object name=\"res_gold\"/><object name=\"res_combo\"/><object name=\"res_chip\"/>"
    "<object name=\"res_bonus\"/><object name=\"res_totem\"/></object>"
    "<object name=\"ok\"/><object name=\"replay\"/></scene>";

const char kHintScene[] = "<scene><object name=\"window\"/><object name=\"text\"/><object name=\"ok\"/></scene>";

const char kPauseScene[] =
    "<scene><object name=\"window_options\"><object name=\"to_main_menu\"/><object name=\"close\"/>"
    "<object name=\"options\"/><object name=\"replay\"/></object></scene>";

const char kOptionsScene[] =
    "<scene><object name=\"icloud\"/><object name=\"text_icloud\"/><object name=\"reset\"/>"
    "<object name=\"close\"/></scene>";

const char kYesNoScene[] =
    "<scene><object name=\"window_profile_small\"><object name=\"text_title\"/><object name=\"text_window\"/>"
    "<object name=\"yes\"/><object name=\"no\"/></object></scene>";

// On text that does not parse, the assertion leaves this function and use is not called. The root
// belongs to the local file, so use must not keep the node after it returns.
void LoadXml(const std::string& xml, const std::function<void(cXmlNode*)>& use)
{
    cXmlFile file;
    cMemoryStream stream;
    stream.write(xml.data(), static_cast<unsigned long>(xml.size()));
    stream.seek(0, SEEK_OFFSET_BEGIN);
    ASSERT_TRUE(file.Load(&stream)) << xml;
    use(file.root());
}

}  // namespace

// The base goes first because it deletes the singletons; mounting the scenes before that would
// lose them along with the resource manager.
void LevelScreensTest::SetUp()
{
    GameMainTest::SetUp();
    user.reset(new ScratchDir("level_screens_user"));
    SetUserDirectory(user->path());
    scenes.reset(new ScratchDir("level_screens"));
    const std::pair<const char*, const char*> files[] = {
        {"window_timedstat", kResultsScene}, {"window_timedstat_chests", kChestScene},
        {"coins_timedstat", kCoinScene},     {"window_levelstat", kLevelStatScene},
        {"tutor_window", kHintScene},        {"in_game_options", kPauseScene},
        {"options", kOptionsScene},          {"mb_yn", kYesNoScene},
    };
    // The first of each pair becomes the file name, for example window_timedstat.rscene.
    for (const auto& f : files)
        scenes->Write(std::string(f.first) + ".rscene", f.second);
    Singletone<cGameScene>::instance();  // the scene's resource types
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(scenes->path()));
    sSceneServices& services = GetSceneServices();
    services.find_sound = &FindSound;
    services.play_sound = &PlaySound;
    services.stop_sound = &StopSound;
    // The log is static, so each case starts it empty here.
    Played().clear();
    // A default table for cases that load none of their own: medals 0 to 3 at scores 0, 10, 20 and
    // 30.
    LoadMedalTable("<medals><m id=\"0\" score=\"0\"/><m id=\"1\" score=\"10\"/><m id=\"2\" score=\"20\"/>"
                   "<m id=\"3\" score=\"30\"/></medals>");
}

// The base deletes the singletons first, while the sound hooks and the sounds they handed out
// still exist. Only then are the hooks taken out and the sounds freed, and the folders go last.
void LevelScreensTest::TearDown()
{
    GameMainTest::TearDown();
    GetSceneServices() = sSceneServices();
    SoundTable().clear();
    Played().clear();
    scenes.reset();
    user.reset();
}

void LevelScreensTest::LoadLevelList(const std::string& levels) { LoadLevels(levels); }

void LevelScreensTest::LoadMedalTable(const std::string& medals)
{
    LoadXml(medals, [](cXmlNode* root) { Singletone<Levels>::instance()->LoadMedals(root); });
}

void LevelScreensTest::AddParams(const std::string& params)
{
    LoadXml(params, [](cXmlNode* root) { Singletone<XmlParameters>::instance()->Load(root, ""); });
}

// Reuses the fixture's profile if there is one, so a second call rewrites the same player's
// record. Score and crystals are written after SetUpTimed so that it cannot overwrite them. The
// crystal count is the length of the colour list: 3 crystals give three entries of colour 0. It
// must not be negative, since the cast would turn it into a huge size.
Profile& LevelScreensTest::Player(int level, int score, int crystals)
{
    Profile& p = profile ? *profile : ActivateProfile();
    Match3Level& record = p.GetLevel();
    record.SetUpTimed(level);
    record.m_score = score;
    record.m_collectedColors.assign(static_cast<std::size_t>(crystals), 0);
    return p;
}

cGameObject* LevelScreensTest::Camera() { return Singletone<cGameScene>::instance()->GetCamera(); }

// The object names come from the results scene above. The lengths are in seconds, so at 16 frames
// a second show_score1 takes 16 frames and hide_buttons, at 0.4, ends during the seventh.
TimedStatsForm* LevelScreensTest::MakeResults()
{
    TimedStatsForm* form = new TimedStatsForm("timed_stats", Camera());
    const auto find = [form](const char* name) { return form->children().FindChildRec(name); };
    AddMotions(find("score_line"),
               {{"show_score1", 1.f}, {"show_score2", 0.6f}, {"show_score2_zero", 0.5f}, {"show_score3", 0.6f}});
    AddMotions(find("bar"), {{"progress", 2.f}});
    AddMotions(find("star"), {{"extra_star", 0.5f}});
    AddMotions(find("lid"), {{"open_chest", 0.8f}, {"idle_chest", 1.f}});
    AddMotions(find("lid_star"), {{"chest_show_star", 1.f}});
    AddMotions(find("buttons"), {{"hide_buttons", 0.4f}});
    AddMotions(find("light"), {{"light_up_star", 0.3f}, {"light_down_star", 0.3f}});
    return form;
}

// Call it after Run, which builds the coins, and again after another Run. Medals without an object
// are skipped. The coin itself gets the turning motions, while its parent, the placement, gets
// win_medal.
void LevelScreensTest::AddMedalMotions(TimedStatsForm* form)
{
    for (const TimedStatsForm::sMedal& medal : form->GetMedals()) {
        if (medal.object == nullptr)
            continue;
        AddMotions(medal.object, {{"rotate", 0.3f}, {"rotate_half", 0.3f}});
        AddMotions(medal.object->GetParent(), {{"win_medal", 0.4f}});
    }
}

void LevelScreensTest::AddMotions(cGameObject* object, const std::map<std::string, float>& lengths)
{
    // A missing object fails the test but only leaves this function; the caller carries on with
    // its other motions.
    ASSERT_NE(object, nullptr);
    object->motion().SetController(new TestMotion(lengths));
}

// Input is updated before the scene in each frame, both with the same time step.
void LevelScreensTest::Step(int frames, float dt)
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    for (int i = 0; i < frames; ++i) {
        Singletone<cInput>::instance()->Update(dt);
        scene->Update(dt);
    }
}

// Rounds to the nearest frame: 0.6 seconds is 9.6 frames and runs 10, or 0.625 seconds, while
// anything under half a frame runs none.
void LevelScreensTest::Frames(float seconds) { Step(static_cast<int>(std::lround(seconds / kFrame))); }

// The point is the middle of a 1024 x 768 screen. The input is updated with no time passing and
// the scene is not stepped.
void LevelScreensTest::TouchDown()
{
    cInput* input = Singletone<cInput>::instance();
    input->HandleInputEvent(sInputEvent(MOUSE_DOWN, 0, std::wstring(), 512.f, 384.f));
    input->Update(0.f);
}

std::vector<std::string> LevelScreensTest::Sounds() const { return Played(); }

// Counts exact matches only, so a stop, logged with its prefix, does not count as a play of that
// name.
int LevelScreensTest::CountSound(const std::string& name) const
{
    int n = 0;
    for (const std::string& s : Played())
        n += s == name ? 1 : 0;
    return n;
}

void LevelScreensTest::ClearSounds() { Played().clear(); }

// A child that is not found gives a marker text instead of a crash, so the comparison in the test
// shows what went wrong.
std::string LevelScreensTest::Text(cGameObject* root, const std::string& child)
{
    cGameObject* object = root->children().FindChildRec(child);
    std::string text = "<missing>";
    if (object != nullptr)
        object->properties().GetVariable("text", text);
    return text;
}
