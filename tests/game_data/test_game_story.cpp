// The shipped story: every line of "screenplay_timed" has its character's
// scene and its text, every command names what exists ("city_data"'s
// buildings, sections, scenes, motions, texts), the city holds one
// building for each bonus of the store, and the story stepped as the store
// steps it (one step per visit, taps in between) over a plain form, drawn
// for a look at its lines, its choice and the dialog gone while the store
// is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "city_data.h"
#include "dialog_form.h"
#include "game_core_hooks.h"
#include "game_form.h"
#include "game_geometry.h"
#include "game_text.h"
#include "game_seams.h"
#include "game_variables.h"
#include "input.h"
#include "profile.h"
#include "profile_manager.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "screenplay_manager.h"
#include "screenplay_start_up.h"
#include "stderr_capture.h"
#include "support_game_player.h"
#include "text_manager.h"

namespace {

// Stands for the store: every run is a visit that steps the story first.
class VisitForm : public cGameForm {
public:
    VisitForm(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
    {
        cGameGeometry* backdrop = new cGameGeometry("backdrop", this);
        backdrop->SetModel("menu.background");
        backdrop->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 200.f)));
    }
    void Run() override
    {
        Singletone<cScreenplayManager>::instance()->Update();
        cGameForm::Run();
    }
};

class GameStoryTest : public GamePlayerTest {
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        InstallScreenplayServices();
        SelectPlayer();
    }
    cScreenplayManager* Story() { return Singletone<cScreenplayManager>::instance(); }
    cDialogForm* Dialog() { return Story()->GetDialogForm(); }

    // A visit to the store: it opens, the story steps, a second passes.
    void Visit(float seconds = 1.f)
    {
        store->Run();
        Frames(seconds);
    }
    // The text id of the line a character's open cloud shows ("" when its
    // cloud is closed or shows another text).
    std::string LineOf(const std::string& character, const std::string& id)
    {
        const auto& characters = Dialog()->GetCharacters();
        const auto it = characters.find(character);
        if (it == characters.end() || it->second.m_object == nullptr || !it->second.m_cloudShown)
            return "";
        cGameText* text = dynamic_cast<cGameText*>(it->second.m_object->children().FindChildRec("text"));
        const std::wstring shown = text != nullptr ? text->GetTextRender().GetText() : std::wstring();
        return !shown.empty() && shown == Singletone<cTextManager>::instance()->get_text(id) ? id : "";
    }
    // Visits and taps until the story shows this line (at most 40 visits).
    bool VisitUntilLine(const std::string& character, const std::string& id)
    {
        for (int i = 0; i < 40; ++i) {
            if (LineOf(character, id) == id && Dialog()->IsWaitingForTap())
                return true;
            if (Dialog()->IsWaitingForTap())
                TapAt(0.f, 300.f);
            Frames(0.5f);
            Visit();
        }
        return false;
    }
    VisitForm* store = nullptr;
};

const sRGBA kCloud = {255, 244, 214, 255};   // a cloud's face
const sRGBA kRobe = {140, 59, 42, 255};      // the elder's robe
const sRGBA kTunic = {63, 143, 85, 255};     // the scout's tunic
const sRGBA kPanel = {227, 176, 75, 255};    // a panel's golden frame

// Every statement of the shipped script, by kind.
struct sScriptStatements {
    std::vector<sScreenplayItem> lines, commands;
};
sScriptStatements Statements()
{
    sScriptStatements out;
    const cParser parser;
    for (const auto& section : Singletone<cScreenplayManager>::instance()->GetSections())
        for (const sScreenplayItem& item : section.second) {
            std::string word, rest;
            if (parser.parseCommand(item.text, word, rest))
                out.commands.push_back(item);
            else if (item.name != "when:" && item.name != "::")
                out.lines.push_back(item);
        }
    return out;
}

TEST_F(GameStoryTest, EveryNameTheStoryUsesResolves)
{
    const std::map<std::string, std::vector<sScreenplayItem>>& sections = Story()->GetSections();
    ASSERT_GE(sections.size(), 8u);
    const cParser parser;
    cTextManager* texts = Singletone<cTextManager>::instance();
    const cCityData* city = Singletone<cCityData>::instance();
    auto hasMotion = [this](const std::string& scene, const std::string& motion) {
        cGameObject* top = Instantiate(scene, nullptr);
        if (top == nullptr)
            return false;
        top->motion().Play(motion);
        const bool has = top->motion().IsSelected(motion);
        Delete(top);
        return has;
    };
    const sScriptStatements all = Statements();
    for (const sScreenplayItem& line : all.lines) {
        SCOPED_TRACE(line.section + ": " + line.name + " " + line.text);
        EXPECT_FALSE(res_ptr<cSceneResource>(line.name).empty()) << "no scene for the character";
        std::vector<std::string> pieces;
        parser.splitArgs(line.text, ",;", pieces);
        ASSERT_TRUE(pieces.size() == 1 || pieces.size() == 3);
        EXPECT_FALSE(texts->get_text(pieces[0]).empty());
        for (size_t i = 1; i < pieces.size(); ++i)
            EXPECT_TRUE(hasMotion(line.name, pieces[i])) << pieces[i];
    }
    const std::set<std::string> known = {"set", "set_flag", "unset_flag", "animation", "wait", "if", "choice",
                                         "do", "build", "upgrade", "tutorial", "nop"};
    std::set<std::string> used;
    for (const sScreenplayItem& c : all.commands) {
        SCOPED_TRACE(c.section + ": " + c.text);
        std::string word, rest;
        std::vector<std::string> args;
        parser.parseCommand(c.text, word, rest);
        parser.splitArgs(rest, ",;", args);
        EXPECT_EQ(1u, known.count(word)) << "a command word nothing runs";
        used.insert(word);
        if (word == "build" || word == "upgrade") {
            ASSERT_EQ(1u, args.size());
            EXPECT_NE(city->FindBuilding(args[0]), nullptr);
        } else if (word == "do") {
            ASSERT_EQ(1u, args.size());
            EXPECT_EQ(1u, sections.count(args[0]));
        } else if (word == "if") {
            for (const std::string& a : args) {
                const size_t colon = a.find(": ");
                ASSERT_NE(colon, std::string::npos) << a;
                EXPECT_EQ(1u, sections.count(a.substr(colon + 2))) << a;
            }
        } else if (word == "choice") {
            ASSERT_EQ(6u, args.size());
            for (size_t i : {1u, 3u, 5u})
                EXPECT_FALSE(texts->get_text(args[i]).empty()) << args[i];
            for (size_t i : {2u, 4u})
                EXPECT_FALSE(res_ptr<cSceneResource>(args[i]).empty()) << args[i];
        } else if (word == "animation") {
            ASSERT_EQ(1u, args.size());
            EXPECT_TRUE(hasMotion(c.name, args[0])) << c.name << " " << args[0];
        }
    }
    EXPECT_EQ(known, used);

    // One building for each bonus the store sells, each with a price for
    // every level.
    std::set<std::string> bonuses;
    for (const auto& b : city->GetBuildings()) {
        EXPECT_EQ(1u, bonuses.insert(b.second.m_bonus).second ? 1u : 0u) << "two buildings of " << b.second.m_bonus;
        EXPECT_EQ(4u, b.second.m_prices.size()) << b.first;
    }
    const std::set<std::string> store = {"red_totem", "green_totem", "blue_totem", "orange_totem", "yellow_totem",
                                         "purple_totem", "white_totem", "dynamite_bonus", "hint_bonus",
                                         "time_adder_bonus", "color_discard_bonus", "crystal_count", "level_time",
                                         "score_frenzy"};
    EXPECT_EQ(store, bonuses);
}

TEST_F(GameStoryTest, TheStoryStepsVisitByVisitOverTheStore)
{
    store = new VisitForm("store_form", m_scene->GetCamera());
    StderrCapture capture;

    // The first visit: the Red Shrine rises before the elder's first line,
    // so the store can sell a level of it.
    Visit();
    EXPECT_EQ("a_arrival", Story()->GetCurrentSection());
    EXPECT_EQ(1, Player().buildingLevel("red_shrine"));
    EXPECT_EQ(1, Player().bonusTopStars("red_totem"));
    EXPECT_EQ("story_arrival_1", LineOf("elder_moku", "story_arrival_1"));
    sViewImage frame;
    Draw(frame, "story_elder_line.png");
    EXPECT_GT(Near(frame, 180, -240, 100, kCloud), 150) << "the elder's cloud";
    EXPECT_GT(Near(frame, -250, -480, -380, kRobe), 20) << "the elder's robe";

    // The store closes with his line untapped: the screens that follow
    // show neither him nor his cloud; the next visit brings both back.
    Story()->Leave(0.5f);
    Frames(1.f);
    Draw(frame, "story_set_aside.png");
    EXPECT_EQ(Near(frame, 180, -240, 100, kCloud), 0) << "the elder's cloud";
    EXPECT_EQ(Near(frame, -250, -480, -380, kRobe), 0) << "the elder's robe";
    Visit();
    EXPECT_EQ("story_arrival_1", LineOf("elder_moku", "story_arrival_1"));
    Draw(frame);
    EXPECT_GT(Near(frame, 180, -240, 100, kCloud), 150) << "the elder's cloud";
    EXPECT_GT(Near(frame, -250, -480, -380, kRobe), 20) << "the elder's robe";

    // The scout's line slides in beside him once his is tapped away.
    ASSERT_TRUE(VisitUntilLine("scout_tala", "story_arrival_2"));
    EXPECT_EQ("", LineOf("elder_moku", "story_arrival_1"));  // his cloud went
    Draw(frame, "story_scout_line.png");
    EXPECT_GT(Near(frame, 180, -60, 260, kCloud), 150) << "the scout's cloud";
    EXPECT_GT(Near(frame, -211, 400, 480, kTunic), 10) << "the scout's tunic";

    // The last step of the arrival waits for the play button's hint.
    ASSERT_TRUE(VisitUntilLine("scout_tala", "story_arrival_4"));
    TapAt(0.f, 300.f);
    Frames(0.5f);
    Visit();
    Visit();
    EXPECT_EQ(std::vector<std::string>{"playbutton"}, Story()->GetPendingTutorials());
    Player().SetHelpShown("tutor_play", true);
    Visit(2.f);
    EXPECT_EQ("", Story()->GetCurrentSection());  // nothing more until two stars are won
    EXPECT_NE(Dialog()->GetState(), FORM_STATE_WORKING);

    // Two stars: the choice of the first totem.
    Player().SetFreeStars(2);
    ASSERT_TRUE(VisitUntilLine("elder_moku", "story_choice_1"));
    TapAt(0.f, 300.f);
    Frames(0.5f);
    Visit();
    ASSERT_TRUE(Dialog()->IsChoiceOpen());
    TapAt(160.f, 40.f);  // the leaf totem
    Frames(0.5f);
    EXPECT_EQ(1, Dialog()->GetSelectedOption());
    Draw(frame, "story_choice.png");
    EXPECT_GT(Near(frame, 0, -336, -320, kPanel), 4) << "the panel's frame";
    EXPECT_GT(Near(frame, 80, 120, 200, kTunic, 50), 10) << "the leaf totem";
    TapAt(0.f, -212.f);  // "Wake it"
    Frames(0.5f);
    EXPECT_EQ("1", Player().GetVariable("story.first_totem"));
    EXPECT_FALSE(Dialog()->IsChoiceOpen());

    ASSERT_TRUE(VisitUntilLine("scout_tala", "story_leaf_1"));
    EXPECT_EQ(1, Player().buildingLevel("green_shrine"));
    EXPECT_EQ(0, Player().buildingLevel("blue_shrine"));
    Draw(frame, "story_leaf_path.png");

    // Stage by stage to the end of the game.
    const struct {
        int level;
        const char* character;
        const char* line;
    } stages[] = {{9, "elder_moku", "story_second_3"}, {17, "scout_tala", "story_water_late_1"},
                  {25, "scout_tala", "story_fourth_2"}, {33, "scout_tala", "story_fifth_2"},
                  {41, "elder_moku", "story_finale_3"}};
    for (const auto& s : stages) {
        SCOPED_TRACE(s.line);
        Player().SetCurrentLevel(s.level);
        ASSERT_TRUE(VisitUntilLine(s.character, s.line));
    }
    Draw(frame, "story_finale.png");
    TapAt(0.f, 300.f);
    Frames(0.5f);
    Visit(2.f);
    EXPECT_EQ(FORM_STATE_STOPPED, Dialog()->GetState());
    for (const auto& b : Singletone<cCityData>::instance()->GetBuildings())
        EXPECT_EQ(4, Player().buildingLevel(b.first)) << b.first;
    std::vector<std::string> played = Player().GetPlayedSections();
    std::sort(played.begin(), played.end());
    played.erase(std::unique(played.begin(), played.end()), played.end());
    EXPECT_EQ(10u, played.size());  // every section but those of the other path
    EXPECT_EQ(0, std::count(played.begin(), played.end(), "b_water_path"));
    EXPECT_EQ(0, std::count(played.begin(), played.end(), "d_leaf_late"));

    const std::string log = capture.Text();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

}  // namespace
