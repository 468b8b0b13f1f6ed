// The shipped scenes: each instantiates with every object, every name its
// objects use resolves (models, motions, textures, fonts, texts, sounds),
// the objects and motions the screens look up are where they look, windows
// stay open until they are closed, the menu and the windows draw legibly on
// the game's screen, and the hints' panels stand on the screen wherever the
// screens show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "achievement_window.h"
#include "game_text.h"
#include "graphics_text.h"
#include "gscene.h"
#include "object_property.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "sound_resource.h"
#include "support_game_bundle.h"
#include "text_manager.h"
#include "texture_resource.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// The fixture adds no members of its own; SourceNames, Instantiate, Advance, Draw, Delete and
// m_scene are used here without being declared in this file, so they reach the tests through the
// base. The tests that read pixels hang on the derived GameScenesDrawTest further down, which adds
// the measuring helpers.
class GameScenesTest : public GameBundleTest {};

// Calls `visit` for every template of a scene, depth first, with its path.
void WalkTemplates(const sSceneData& data, const sObjectTemplate& t, const std::string& path,
                   const std::function<void(const sObjectTemplate&, const std::string&)>& visit)
{
    // The parent is visited before its children, which are the index range child_first up to but
    // not including child_end of the scene's flat object list. The second bound keeps a range that
    // runs past the list from being read. The path grows by one name per level, so a failure can
    // say "scene/window/ok" and not just "ok".
    visit(t, path);
    for (uint32_t i = t.child_first; i < t.child_end && i < data.objects.size(); ++i)
        WalkTemplates(data, data.objects[i], path + "/" + data.name(data.objects[i].name), visit);
}

// "file.name" of a model or motion set.
bool SplitName(const std::string& full, std::string& file, std::string& name)
{
    // The split is at the first dot, so "a.b.c" gives the file "a" and the name "b.c". Without a
    // dot the result is false and both outputs keep what they held before, so a caller must look
    // at the result before it reads them.
    const size_t dot = full.find('.');
    if (dot == std::string::npos)
        return false;
    file = full.substr(0, dot);
    name = full.substr(dot + 1);
    return true;
}

// What is wrong with the names one template uses; empty when nothing is.
std::vector<std::string> BadNames(const sSceneData& data, const sObjectTemplate& t)
{
    // The faults are gathered in a list and not reported at the first one, so a template with a
    // bad model, a bad motion set and a bad sound gives three entries. Nothing is asserted here:
    // the caller knows the object's path and turns the entries into failures.
    std::vector<std::string> bad;
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    std::string file, name;
    if (t.model >= 0) {
        const std::string full = data.name(t.model);
        res_ptr<cGSceneResource> gscene;
        const cModel* model = nullptr;
        // The order of the tests matters: the file is fetched only after the name has been split,
        // and the scene inside it is asked for a model only after the resource proved to be there.
        // A step that fails leaves model null, which the next branch reports under the full name,
        // so the three causes look the same in the message.
        if (SplitName(full, file, name) && !(gscene = file).empty() && gscene->scene() != nullptr)
            model = gscene->scene()->FindModel(name);
        if (model == nullptr) {
            bad.push_back("model " + full);
        } else {
            // The reference points into the scene held by gscene, so the resource must stay in
            // scope as long as d is read. It does, for the whole block.
            const sGSceneDescription& d = gscene->scene()->description();
            for (uint32_t m = model->materials.first; m < model->materials.end; ++m)
                for (uint32_t k = 0; k < d.materials[m].textures.size(); ++k) {
                    // A material doesn't hold its texture names itself: it has a range into the
                    // shared list texture_names, whose entries are in turn looked up as strings of
                    // the scene. With a range that starts at 5 and has a size of 2, k runs over 0
                    // and 1 and the entries 5 and 6 are read.
                    const std::string texture =
                        gscene->scene()->string(d.texture_names[d.materials[m].textures.first + k]);
                    if (!resources->IsExists<cTextureResource>(texture))
                        bad.push_back("texture " + texture + " of " + full);
                }
        }
    }
    // A negative index means that the template names no motion set, as with the model above, and
    // that is no fault. Index 0 is a name like the others, so the test has to be ">= 0" and not ">
    // 0".
    if (t.motion_set >= 0) {
        const std::string full = data.name(t.motion_set);
        res_ptr<cGSceneResource> gscene;
        // Here file and name may still hold the two halves of the model's name. That does no harm,
        // because a failed split ends the condition before either is read. The chain also keeps
        // FindMotion from being called on a scene that isn't there.
        if (!SplitName(full, file, name) || (gscene = file).empty() || gscene->scene() == nullptr ||
            gscene->scene()->FindMotion(name) == nullptr)
            bad.push_back("motion set " + full);
    }
    // Properties are looked at by their word, and words other than the five tested below are
    // passed over. A new property that names a resource therefore has to be added here before this
    // check covers it. The second bound guards against a range that runs past the list, as in
    // WalkTemplates.
    for (uint32_t p = t.property_first; p < t.property_end && p < data.properties.size(); ++p) {
        const std::string word = data.name(data.properties[p].name);
        const std::string value = data.name(data.properties[p].value);
        if (word == "text_id" && Singletone<cTextManager>::instance()->get_text(value).empty())
            bad.push_back("text " + value);
        // The font is looked up by number. A value that is no number becomes 0 through atoi, so it
        // is reported only when there is no font 0. For a text, by contrast, an empty string from
        // the text manager counts as missing.
        if (word == "font_id" && Singletone<cGraphicsText>::instance()->GetFonts().count(std::atoi(value.c_str())) == 0)
            bad.push_back("font " + value);
        if ((word == "click_snd" || word == "select_snd" || word == "release_snd") &&
            !resources->IsExists<cSoundResource>(value))
            bad.push_back("sound " + value);
    }
    return bad;
}

// A null object gives false, so the result of a failed search can be passed straight in. The type
// key is compared for equality with that of cGameText, so a text object that reports another key
// would not count.
bool IsText(const cGameObject* object) { return object != nullptr && object->GetType() == cGameText::sm_typeKey; }

TEST_F(GameScenesTest, EveryShippedSceneMakesAllItsObjects)
{
    const std::vector<std::string> scenes = SourceNames("scenes", ".rscene");
    // Without this line an empty list of scenes would let the loop below run zero times and the
    // test pass with nothing checked. It also stands in for the other tests that walk the same
    // list and don't look at its size.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        std::string log;
        cGameObject* top = Instantiate(scene, &log);
        ASSERT_NE(top, nullptr) << scene;
        // A top object that isn't null does not prove that the scene is whole, since an object
        // further down can fail while its parent is made. Such a failure shows in the log, so the
        // log is searched for the two phrases. Both checks are EXPECT, so the remaining scenes are
        // still tried.
        EXPECT_EQ(log.find("Create object failed"), std::string::npos) << scene << "\n" << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << scene << "\n" << log;
    }
}

TEST_F(GameScenesTest, EveryNameAnObjectUsesResolves)
{
    for (const std::string& scene : SourceNames("scenes", ".rscene")) {
        res_ptr<cSceneResource> resource(scene);
        ASSERT_FALSE(resource.empty()) << scene;
        const sSceneData* data = resource->data();
        ASSERT_NE(data, nullptr) << scene;
        // The walk starts at entry 0, the scene's top object, with the scene's name as the first
        // part of the path. ADD_FAILURE does not stop the test, so a single run lists the bad
        // names of the whole bundle and not just the first one.
        WalkTemplates(*data, data->objects[0], scene, [&](const sObjectTemplate& t, const std::string& path) {
            for (const std::string& bad : BadNames(*data, t))
                ADD_FAILURE() << path << ": " << bad;
        });
    }
}

// The objects and motions each screen looks up: paths from the top object
// ("a/b"), objects found anywhere below it ("~name"), motions ("!name").
struct sSceneNames {
    // The struct doesn't own these characters, it just points at them. A string literal is fine; a
    // name built at run time has to be kept somewhere that lives as long as the table, which is
    // what TotemFigure does.
    const char* scene;
    std::vector<std::string> names;
};

// Every chip colour's objects in the scene "chips".
std::vector<std::string> ChipNames()
{
    // The two parts are joined without a separator, as in "red" + "chip_cry" = "redchip_cry".
    // Eight colours with five suffixes give 40 names. They carry no prefix character, so they are
    // looked up as paths from the top object of the scene.
    std::vector<std::string> names;
    for (const char* colour : {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"})
        for (const char* suffix : {"chip", "chip_cry", "crystal", "chip_frag04", "chip_frag03"})
            names.push_back(std::string(colour) + suffix);
    return names;
}

// Every colour's small picture on the totem panel of "main_scene".
std::vector<std::string> TotemPanelNames()
{
    std::vector<std::string> names = {"~totem_place", "~clock", "~yellow_totem_end", "!show_big_totem",
                                      "!activate_totem", "!hide_big_totem", "!score_by_totem",
                                      "!score_frenzy_by_totem"};
    // Seven colours are listed here and eight in ChipNames, which has "steel" as well. These names
    // are full paths below "totem_place", while "~totem_place" above asks just that the object
    // exists at some depth. Both hold only if "totem_place" is a direct child of the top object.
    for (const char* colour : {"red", "green", "blue", "orange", "yellow", "purple", "white"})
        names.push_back(std::string("totem_place/") + colour + "_small");
    return names;
}

// The figure of a totem at a level, with the objects its effects start
// from and the steps the totem plays.
sSceneNames TotemFigure(const std::string& colour, int level)
{
    // Names stay where they are while more are added.
    static std::deque<std::string> scenes;
    // The pointer returned below leads to this element's characters. Adding to the end of a deque
    // leaves references to its elements valid; a growing vector would move its strings, and a
    // short string keeps its characters inside itself, so the scene names of earlier rows in
    // kSceneNames would dangle.
    scenes.push_back(colour + "_totem_anim_level" + std::to_string(level));
    const std::string l = "l" + std::to_string(level);
    std::vector<std::string> names = {l, "!movie_prepare", "!movie_wait", "!movie_activate", "!hide"};
    // Red and green have two starting points, the other colours one, and blue, yellow and white
    // share the last branch. The starts are paths below the level's object: for "red" and 2 the
    // scene is "red_totem_anim_level2" and the first path looked up is
    // "l2/totem_activate/comet_start_1". A colour without a branch of its own would be checked for
    // "/effect_parent".
    const std::vector<std::string> starts =
        colour == "red"      ? std::vector<std::string>{"/totem_activate/comet_start_1", "/totem_activate/comet_start_2"}
        : colour == "green"  ? std::vector<std::string>{"/totem_activate/leafball_start_1",
                                                        "/totem_activate/crystal_start_2"}
        : colour == "orange" ? std::vector<std::string>{"/orangeeffect_start"}
        : colour == "purple" ? std::vector<std::string>{"/start_effect"}
                             : std::vector<std::string>{"/effect_parent"};
    for (const std::string& start : starts)
        names.push_back(l + start);
    return sSceneNames{scenes.back().c_str(), names};
}

// The crystal bar's markers and badges of the multipliers 2 to 13.
std::vector<std::string> CrystalReceiverNames()
{
    // The loop covers both ends, 2 and 13, so twelve multipliers give 24 paths besides the motion.
    // The markers sit inside "degree_parent" while the badges are children of the top object, for
    // instance "degree_parent/degree2" and "multiply_parent_x2".
    std::vector<std::string> names = {"!show_multiplier"};
    for (int m = 2; m <= 13; ++m) {
        names.push_back("degree_parent/degree" + std::to_string(m));
        names.push_back("multiply_parent_x" + std::to_string(m));
    }
    return names;
}

// The level screen's objects and the form's motions.
std::vector<std::string> LevelScreenNames()
{
    std::vector<std::string> names = {"~slide_area", "~chest_click", "~left", "~right", "~play", "~shop", "~map",
                                      "~minigame", "~special_lift_up_fx", "!effect", "!movie_effect", "!reset",
                                      "!set_brilliant", "!get_key", "!get_brilliant", "!show_panel", "!hide_panel",
                                      "!hide_gamepanel", "!lift_up", "!lift_down", "!special_lift_up",
                                      "!locked_chest_click"};
    for (int n = 1; n <= 8; ++n)
        for (const char* name : {"~column", "~progress_slot", "!chest_rotate_", "!chest_complete_"})
            names.push_back(name + std::to_string(n));
    // These names mix two ways of searching: "~column3/lift/holder/chest" finds "column3" at any
    // depth and then follows the rest as an exact path below it. An object moved to another place
    // within its column therefore fails, while a column moved as a whole does not.
    for (int n = 1; n <= 8; ++n) {
        names.push_back("~column" + std::to_string(n) + "/lift/holder/chest");
        names.push_back("~column" + std::to_string(n) + "/lift/holder/chest_front");
        names.push_back("!chest_rotate_" + std::to_string(n) + "_back");
    }
    return names;
}

// The stage map's motions on the menu (its objects are the menu's).
std::vector<std::string> StageMapNames()
{
    std::vector<std::string> names = {"~stage_screen_text", "~restart_game", "~chain_window_text", "~stages",
                                      "!hide_stage_screen_panel", "!show_restart_window", "!hide_restart_window",
                                      "!game_completed", "!reset", "!effect", "!movie_effect"};
    // The number is put straight after the name, so entries that end without an underscore give
    // "key_unlock1", "start_stage1" and "locked_door1", next to "door_open_1". The motion names in
    // the scene have to follow both spellings.
    for (int n = 1; n <= 5; ++n)
        for (const char* name : {"~stage_", "!door_open_", "!set_stage_completed_", "!light_up_stage_",
                                 "!light_down_stage_", "!key_unlock", "!start_stage", "!locked_door"})
            names.push_back(name + std::to_string(n));
    for (int n = 1; n <= 3; ++n)
        names.push_back("!random_birds_" + std::to_string(n));
    return names;
}

// Rows that name the same scene are allowed and used, as with "mainmenu", "options" and
// "main_scene": a row is checked on an instance of its own, so the order of the rows doesn't
// matter. Several rows call the functions above, which run while the table is being initialised,
// before the tests. A name added to a row needs the right first character, "~" or "!", or it is
// taken for an exact path.
const sSceneNames kSceneNames[] = {
    {"chips", ChipNames()},
    {"chip_explode_effect", {"anim1", "anim2", "!effect"}},
    {"mb_ok", {"~text_title", "~text_window", "~ok", "!appear", "!disappear"}},
    {"mb_yn",
     {"window_profile_small/text_title", "window_profile_small/text_window", "window_profile_small/yes",
      "window_profile_small/no", "!appear", "!disappear"}},
    {"edit_box",
     {"window_profile_small_q/text_title", "window_profile_small_q/text_window", "window_profile_small_q/edit_box",
      "window_profile_small_q/ok", "window_profile_small_q/cancel", "~ok", "~cancel", "!appear", "!disappear"}},
    {"options",
     {"window_options/sound", "window_options/music", "window_options/sound/plus", "window_options/sound/minus",
      "window_options/music/plus", "window_options/music/minus", "window_options/fullscreen",
      "window_options/widescreen", "window_options/low_quality", "window_options/help",
      "window_options/to_main_menu", "window_options/close", "window_options/gc_of", "~support", "~tell_a_friend",
      "~subscribe", "~newsletter_zvq", "~more_games", "~icloud", "~text_icloud", "~reset", "!appear",
      "!disappear"}},
    {"profile_menu",
     {"~window_users", "window_users/user_text_0", "window_users/user_text_5", "window_users/create",
      "window_users/rename", "window_users/delete", "window_users/ok", "!appear", "!disappear"}},
    {"window_rating",
     {"~rate_now", "~no", "~remind", "~but1", "~but2", "~but3", "!appear", "!disappear", "!working", "!tap",
      "!untap"}},
    {"mainmenu",
     {"~start", "~options", "~quit", "~high_score", "~help", "~subscribe", "~cheats", "~more_games", "~rating",
      "~jump", "appstore", "text_parent/text_profile_welcome", "text_parent/text_profile_select", "~newsletter_zvq",
      "main_menu_back/more_games/mark", "main_menu_back/more_games/mark/num", "~menu", "~continue",
      "~achievements", "~credits", "~submenu", "~submenu/subscribe", "~stage_screen", "~polzova", "!start",
      "!game_start", "!main", "!switch_to_stage_screen", "!switch_to_main_menu", "!show_submenu", "!hide_submenu",
      "!firstrun", "!disappear"}},
    {"mainmenu", StageMapNames()},
    {"options", {"~options_difficulty", "~options_difficulty/choice/casual",
                 "~options_difficulty/choice/expert",
                 "~options_difficulty/difficulty_text"}},
    {"window_timedstat_chests_level_screen",
     {"chest_3/box/star_slot", "!unlock", "!unlock2_1", "!open_chest", "!idle_chest", "!show_slot_star", "!show_star",
      "!set_locked", "!win_medal", "!reset"}},
    {"game_loading", {"!appear", "!disappear", "!progress", "!loading", "!movie_loading", "!movie_loading_looped"}},
    {"location_loading",
     {"~background", "~loading_hint_text", "!appear", "!disappear", "!progress", "!loading", "!movie_loading",
      "!movie_loading_looped"}},
    {"achievement_bubble", {"~icon", "~text_1", "~text_2", "!appear", "!disappear", "!idle"}},
    {"in_game_options",
     {"window_options/to_main_menu", "window_options/close", "window_options/options", "window_options/replay",
      "!appear", "!disappear"}},
    {"tutor_match3", {"window", "text", "ok", "background", "!appear", "!disappear", "!click"}},
    {"tutor_match3_four", {"window", "text", "ok", "background", "!appear", "!disappear", "!click"}},
    {"tutor_down_right", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"tutor_down", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"main_scene",
     {"background", "frame_parent", "frame_parent/cells_clip", "~grid_start", "~special_slot_1", "~special_slot_2",
      "~special_slot_3", "crystal_receiver/progress", "crystal_receiver/progress_end",
      "crystal_receiver/multiply_progress", "~sand", "~sand_y", "~score_frenzy_placement", "~score_frenzy_front",
      "~score_frenzy_back", "!score_frenzy_start", "!score_frenzy_working", "!score_frenzy_end",
      "!score_frenzy_reset", "!progress_multiply", "!hide_progress_multiply", "!double_score_frenzy_progress",
      "!hide_double_score_frenzy_progress", "!double_score_frenzy", "~clock", "!clock_add_time_effect"}},
    {"level_screen_form", LevelScreenNames()},
    {"back_landscape", {"background"}},
    {"back_portrait", {"background"}},
    {"difficulty_window", {"~casual", "~expert", "!appear", "!disappear"}},
    {"help_window",
     {"~page_1", "~page_2", "~page_3", "~page_4", "~page", "~scroll", "~pagecount", "~next", "~prev", "~credits",
      "~continue", "~pic_1", "~pic_2", "~pic_3", "~pic_4", "!appear", "!disappear"}},
    {"credits", {"!credits", "!appear", "!disappear"}},
    {"achievement_window",
     {"~gc", "~of", "~close", "~credit_parent", "~scroll", "~page", "~tabs", "~tab_1", "~tab_2", "~tab_button_1",
      "~tab_button_2", "~total_crystals/title", "~total_crystals/text", "~total_crystals/level_3", "~score",
      "~best_level_score", "~best_combo", "~res_crystals_per_level", "~res_crystals_total", "~res_chips_per_level",
      "~res_chips_total", "~res_totems_per_level", "~res_totems_total", "~res_bonuses_per_level",
      "~res_bonuses_total", "~res_super_mode_per_level", "~res_super_mode_total", "!appear", "!disappear"}},
    {"game_finish_window",
     {"~center", "~res_score", "~res_stars", "~res_diamond", "~stars_factor", "~stars_number", "~res_total_score",
      "~text_rang1", "~text_rang8", "~res_rank", "!show_score", "!progress", "!show_rank", "!appear",
      "!disappear"}},
    {"tutor_up", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"tutor_up_left", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"tutor_up_right", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"color_discard_effect",
     {"lightcore", "discard_explode_parent", "line1", "line2", "line3", "!core_appear", "!core_disappear",
      "!discard_explosion", "!effect"}},
    {"dynamite_explosion",
     {"explosion_parent_1/explode_parent_01", "explosion_parent_1/explode_parent_02",
      "explosion_parent_2/explode_parent_01", "explosion_parent_2/explode_parent_02",
      "explosion_parent_3/explode_parent_01", "explosion_parent_3/explode_parent_02",
      "explosion_parent_4/explode_parent_01", "explosion_parent_4/explode_parent_02", "!effect"}},
    {"dynamite_explosion_shards", {"parent"}},
    {"linear_explode_effect",
     {"effect_parent/front_parent", "effect_parent/back_parent", "line1/front_parent", "line1/back_parent",
      "line2/front_parent", "line2/back_parent", "line3/front_parent", "line3/back_parent", "!effect"}},
    {"score_multiplier_effect", {"flash", "!effect"}},
    {"color_discard_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"color_discard_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"color_discard_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"color_discard_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"dynamite_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"dynamite_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"dynamite_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"dynamite_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"linear_explosion_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"linear_explosion_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"linear_explosion_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"linear_explosion_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"score_multiplier_bonus_level1", {"level1", "level1/text1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"score_multiplier_bonus_level2", {"level2", "level2/text1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"score_multiplier_bonus_level3", {"level3", "level3/text1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"score_multiplier_bonus_level4", {"level4", "level4/text1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"time_adder_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"time_adder_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"time_adder_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"time_adder_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"hint_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"hint_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"hint_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"hint_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"match_three",
     {"upper_lightning_parent", "lower_lightning_parent", "upper_lightning_parent_frenzy",
      "lower_lightning_parent_frenzy", "!match3_effect"}},
    {"match_three_glow", {"!match3_effect"}},
    {"match_three_glow_frenzy", {"!match3_effect"}},
    {"corner_border", {"~emitter_parent", "!emitter", "!show_check"}},
    {"score_size1_text_effect", {"text", "!effect"}},
    {"score_size2_text_effect", {"text", "!effect"}},
    {"score_size3_text_effect", {"text", "!effect"}},
    {"score_size4_text_effect", {"text", "!effect"}},
    {"score_size5_text_effect", {"text", "!effect"}},
    {"score_size6_text_effect", {"text", "!effect"}},
    {"score_size7_text_effect", {"text", "!effect"}},
    {"little_bonus_text_effect", {"text", "!effect"}},
    {"score_multiplier_text_effect", {"~text1", "~text3", "~text4", "!effect"}},
    {"crystal_receiver_effects", CrystalReceiverNames()},
    {"score_frenzy_sand_patch", {"spray"}},
    {"green_explode_sand", {"sand.grain"}},
    {"red_explode", {"sand1"}},
    {"green_explode", {"leafs_explode_parent"}},
    {"blue_explode", {"sand1"}},
    {"orange_explode", {"sand1"}},
    {"yellow_explode", {"sand1"}},
    {"purple_explode", {"sand1"}},
    {"white_explode", {"sand1"}},
    {"combo_text_effect", {"~text", "~text2", "!effect"}},
    {"hint_arrow", {"arrow", "!hint_appear", "!hint_working", "!hint_disappear"}},
    {"tutor_totem", {"window", "text", "ok", "background", "!appear", "!disappear", "!click", "!click2", "!click3"}},
    {"moving_plane", {"moving_plane", "!moving_plane"}},
    {"chiparea", {"sparkle", "!emitter"}},
    {"block_bonus", {"middle", "!bonus_appear", "!effect", "!bonus_disappear"}},
    {"block_bonus_level1", {"level1", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"block_bonus_level2", {"level2", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"block_bonus_level3", {"level3", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"block_bonus_level4", {"level4", "!bonus_appear", "!bonus_working", "!bonus_disappear"}},
    {"elder_moku",
     {"~text", "~figure", "~bubble", "!appear", "!main", "!disappear", "!show_cloud", "!hide_cloud", "!nod", "!jump"}},
    {"scout_tala",
     {"~text", "~figure", "~bubble", "!appear", "!main", "!disappear", "!show_cloud", "!hide_cloud", "!cloud_slide",
      "!cloud_away", "!jump"}},
    {"window_choice_totem",
     {"text", "option1_text", "option2_text", "~choice", "~totem_left", "~totem_right", "!appear", "!disappear",
      "!select", "!deselect"}},
    {"choice_picture_blue", {"totem"}},
    {"choice_picture_green", {"totem"}},
    {"window_timedstat",
     {"~left", "~center", "~right", "~tellafriend", "~facebook", "~twitter", "~res_score", "~res_crystal_1",
      "~res_crystal_2", "~res_crystal_3", "~res_crystal_bonus", "~res_crystal_mult", "~res_total_score",
      "~res_extra_star", "~star_reveal_parent", "~main_chest_parent", "~brick_parent", "~multiply_crystal",
      "~multiply_parent/multiply_x2", "~multiply_parent/multiply_x3", "~multiply_parent/multiply_x4",
      "~multiply_parent/multiply_x5", "~progress_emitter", "~total_score", "!reset_levelup", "!reset",
      "!show_score1", "!show_score2", "!show_score2_zero", "!show_score3", "!progress", "!progress_fx",
      "!progress_idle", "!progress_idle_looped", "!progress_end", "!extra_star", "!hide_buttons", "!light_up_star",
      "!light_down_star"}},
    {"window_timedstat_chests",
     {"chest_1/box/medal_placement_1", "chest_3/box/medal_placement_3", "chest_5/box/medal_placement_5", "!idle",
      "!unlock", "!unlock2_1", "!unlock2_3", "!open_chest", "!chest_show_star", "!idle_chest", "!win_medal"}},
    {"window_timedstat_chests_level_screen",
     {"chest_1/box/medal_placement_1", "chest_3/box/medal_placement_3", "chest_5/box/medal_placement_5", "!idle",
      "!unlock", "!unlock2_1", "!open_chest", "!chest_show_star", "!idle_chest", "!win_medal"}},
    {"coins_timedstat",
     {"medal_0/text_medal", "medal_1/text_medal", "medal_2/text_medal", "medal_3/text_medal", "medal_4/text_medal",
      "medal_5/text_medal", "!rotate", "!rotate_half", "!reset_medal"}},
    {"coins_timedstat_level_screen",
     {"medal_0/text_medal", "medal_5/text_medal", "!rotate", "!rotate_half", "!reset_medal"}},
    {"window_levelstat",
     {"~ok", "~replay", "~res_score", "~res_time", "~res_gold", "~res_combo", "~res_chip", "~res_bonus",
      "~res_totem"}},
    {"tutor_window", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"tutor_down_left", {"window", "text", "ok", "background", "!appear", "!disappear"}},
    {"store_totem_anim",
     {"stars", "stars/star0", "stars/star9", "next", "menu", "description", "~panel", "panel_view",
      "item_red_totem/box/box", "item_red_totem/bar", "item_red_totem/lev_0", "item_red_totem/lev_4",
      "item_score_frenzy/box/box", "!show_selection", "!hide_selection", "!bonus_working"}},
    {"bar_stars",
     {"bar", "bar/minus", "bar/plus", "bar/star_0", "bar/star_5", "hilight_parent", "star_active",
      "star_active/star", "opening_parent", "landing_parent", "!hilight", "!opening", "!landing", "!effect",
      "!interrupt"}},
    {"store_window", {"star", "star_parent", "raising_star", "!star_appear", "!star_shrink"}},
    {"store_description_window", {"~text_title", "~text", "!appear", "!disappear"}},
    {"minigame",
     {"~button", "~button_text", "~spinner_1", "~spinner_6", "!spin", "!spin_stop", "!win", "!fail", "!win_1",
      "!win_5", "!win_star_1", "!win_star_5", "!reset", "!spin_lizard", "!appear", "!disappear"}},
    {"main_scene", TotemPanelNames()},
    TotemFigure("red", 1), TotemFigure("red", 2), TotemFigure("red", 3), TotemFigure("red", 4),
    TotemFigure("green", 1), TotemFigure("green", 2), TotemFigure("green", 3), TotemFigure("green", 4),
    TotemFigure("blue", 1), TotemFigure("blue", 2), TotemFigure("blue", 3), TotemFigure("blue", 4),
    TotemFigure("orange", 1), TotemFigure("orange", 2), TotemFigure("orange", 3), TotemFigure("orange", 4),
    TotemFigure("yellow", 1), TotemFigure("yellow", 2), TotemFigure("yellow", 3), TotemFigure("yellow", 4),
    TotemFigure("purple", 1), TotemFigure("purple", 2), TotemFigure("purple", 3), TotemFigure("purple", 4),
    TotemFigure("white", 1), TotemFigure("white", 2), TotemFigure("white", 3), TotemFigure("white", 4),
    {"blue_totem_effect",
     {"core_parent", "effect_parent/front_parent", "effect_parent/back_parent", "line1/front_parent",
      "line1/back_parent", "line2/front_parent", "line3/back_parent", "!effect"}},
    {"red_totem_comet", {"head", "!effect"}},
    {"red_totem_explosion", {"back_parent", "front_parent", "!effect"}},
    {"green_totem_effect", {"ball", "!leafball_fly", "!leafball_stuck"}},
    {"orange_totem_effect", {"ring", "glass", "!effect"}},
    {"purple_totem_effect", {"core_parent", "purple_effect_parent", "!effect"}},
    {"white_totem_effect", {"core_parent", "effect_parent1", "effect_parent2", "!effect"}},
};

TEST_F(GameScenesTest, TheObjectsAndMotionsTheScreensLookUpAreThere)
{
    for (const sSceneNames& s : kSceneNames) {
        // A row is identified in failures through this trace, since the checks below print just
        // the name they looked for. Where a scene has several rows, the missing name tells which
        // of them is meant.
        SCOPED_TRACE(s.scene);
        cGameObject* top = Instantiate(s.scene, nullptr);
        ASSERT_NE(top, nullptr);
        for (const std::string& name : s.names) {
            // The first character picks the kind of lookup and is cut off before the search. The
            // names in the table are not empty, which is what makes reading name[0] meaningful.
            if (name[0] == '!') {
                const std::string motion = name.substr(1);
                // A motion counts as present when playing it leaves it selected on the top object.
                // It is stopped right after, so that the next motion of the row starts with this
                // one out of the way. No time passes in between; what the motion shows is not
                // looked at.
                top->motion().Play(motion);
                EXPECT_TRUE(top->motion().IsSelected(motion)) << "motion " << motion;
                top->motion().Stop();
            } else if (name[0] == '~') {
                const size_t slash = name.find('/');
                // With a slash the name is cut in two: in "~submenu/subscribe" the slash is at
                // index 8, so the recursive search gets the 7 characters "submenu" and the path
                // search below gets "subscribe". Without a slash the whole rest after the "~" is
                // searched for, and the second step is left out.
                cGameObject* found = top->children().FindChildRec(name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
                if (found != nullptr && slash != std::string::npos)
                    found = found->children().FindChildEx(name.substr(slash + 1));
                EXPECT_NE(found, nullptr) << name;
            } else {
                EXPECT_NE(top->children().FindChildEx(name), nullptr) << name;
            }
        }
    }
}

TEST_F(GameScenesTest, TheLabelsTheCodeWritesAreTextObjects)
{
    // The game sets these texts only when the object is a text object.
    const struct {
        // The names are bare object names, found at any depth and without the "~" of the table
        // above. Where a scene holds several objects of one name, as "text_medal" in
        // "coins_timedstat", one of them is looked at.
        const char* scene;
        const char* name;
    } labels[] = {{"achievement_bubble", "text_1"}, {"achievement_bubble", "text_2"},
                  {"location_loading", "loading_hint_text"}, {"mainmenu", "subscribe"},
                  {"mainmenu", "text_profile_welcome"}, {"tutor_match3", "text"},
                  {"score_size1_text_effect", "text"}, {"score_size7_text_effect", "text"},
                  {"little_bonus_text_effect", "text"}, {"score_multiplier_text_effect", "text1"},
                  {"score_multiplier_text_effect", "text3"}, {"score_multiplier_text_effect", "text4"},
                  {"elder_moku", "text"},
                  {"scout_tala", "text"}, {"window_choice_totem", "text"}, {"window_choice_totem", "option1_text"},
                  {"combo_text_effect", "text"}, {"combo_text_effect", "text2"}, {"tutor_totem", "text"},
                  {"window_choice_totem", "option2_text"},
                  {"window_timedstat", "res_score"}, {"window_timedstat", "res_crystal_1"},
                  {"window_timedstat", "res_total_score"}, {"coins_timedstat", "text_medal"},
                  {"window_levelstat", "res_time"}, {"tutor_window", "text"},
                  {"score_multiplier_bonus_level1", "text1"}, {"score_multiplier_bonus_level4", "text1"},
                  {"minigame", "button_text"}, {"store_totem_anim", "description"},
                  {"store_description_window", "text_title"}, {"store_description_window", "text"}};
    for (const auto& l : labels) {
        cGameObject* top = Instantiate(l.scene, nullptr);
        ASSERT_NE(top, nullptr) << l.scene;
        // An object that is missing and one that is not a text fail in the same way here, because
        // IsText gives false for null. TheObjectsAndMotionsTheScreensLookUpAreThere tells the two
        // apart for names that stand in its table as well.
        EXPECT_TRUE(IsText(top->children().FindChildRec(l.name))) << l.scene << ": " << l.name;
    }
}

TEST_F(GameScenesTest, TheScreensSoundsTextsAndTuningAreShipped)
{
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    for (const char* sound :
         {"chains_break", "chest_complete_gold", "brilliant_achieved", "key_achieved", "chest_medal_slot_open",
          "columns_rotate_cw", "columns_rotate_ccw", "panel_appear", "panel_disappear", "columns_appear",
          "column_play", "chest_locked_click", "door_highlight", "closed_door_click", "key_door_unlock",
          "central_door_open", "side_door_open", "win"})
        EXPECT_TRUE(resources->IsExists<cSoundResource>(sound)) << sound;
    std::vector<std::string> texts = {"chest_empty_text",   "stage_closed",       "ask_start_new_game",
                                      "casual_ description", "expert_ description", "tutor_level_screen",
                                      "tutor_play",         "tutor_stage_screen"};
    // The fixed ids above are joined by numbered ones: three stage descriptions, three chain texts
    // and eight ranks. The ranks' count has to agree with the entries "l1" to "l8" of the ladder
    // that is checked further down.
    for (int n = 1; n <= 3; ++n) {
        texts.push_back("stage_description_" + std::to_string(n));
        texts.push_back("chain_window_" + std::to_string(n));
    }
    for (int n = 1; n <= 8; ++n)
        texts.push_back("player_rank_" + std::to_string(n));
    for (const std::string& t : texts)
        EXPECT_FALSE(Singletone<cTextManager>::instance()->get_text(t).empty()) << t;
    // The trophies whose checks count seconds say so in their levels.
    for (const char* trophy : {"missing_match3_per_time", "crystal_unbreak_level_count"})
        for (int n = 1; n <= 3; ++n) {
            const std::string id = std::string("achievements/") + trophy + "_mini_" + std::to_string(n);
            const std::wstring text = Singletone<cTextManager>::instance()->get_text(id);
            // The blank before the word is part of the search, so the word has to stand apart from
            // the number before it, and the singular "second" does not pass. The text is a wide
            // string, hence the wide literal and npos of wstring.
            EXPECT_NE(text.find(L" seconds"), std::wstring::npos) << id;
        }
    for (const char* texture : {"match3_back_1", "match3_back_5", "match3_back_3_portrait",
                                "match3_back_2_blurred", "match3_back_4_blurred_portrait"})
        EXPECT_TRUE(resources->IsExists<cTextureResource>(texture)) << texture;
    res_ptr<cXmlResource> params("game_params");
    ASSERT_FALSE(params.empty());
    const cXmlNode* endgame = params->root()->find_child("endgame");
    ASSERT_NE(endgame, nullptr);
    EXPECT_NE(endgame->find_attrib("scoreForExtraStars"), nullptr);
    EXPECT_NE(endgame->find_attrib("scoreForDiamond"), nullptr);
    const cXmlNode* ranks = params->root()->find_child("ranks");
    ASSERT_NE(ranks, nullptr);
    // Starting at 0 makes the first rank need a positive score, and the strict comparison rules
    // out two ranks with the same one. A value that atoi can't read becomes 0 and fails as well.
    // Scores of 100, 200, 200 would fail at the third step, since 200 is not greater than 200.
    int previous = 0;
    for (int n = 1; n <= 8; ++n) {
        const cXmlNode* rank = ranks->find_attrib(("l" + std::to_string(n)).c_str());
        ASSERT_NE(rank, nullptr) << n;
        EXPECT_GT(std::atoi(rank->value.c_str()), previous) << "the ladder rises";
        previous = std::atoi(rank->value.c_str());
    }
}

TEST_F(GameScenesTest, TheTrophyPicturesStandWhereTheBubbleCopiesThemFrom)
{
    res_ptr<cSceneResource> tab("achievement_tab");
    ASSERT_FALSE(tab.empty());
    res_ptr<cXmlResource> params("game_params");
    ASSERT_FALSE(params.empty());
    std::vector<std::string> ids = {"more_games", "credits_viewed"};
    // The trophies' ids are the names of the nodes below "trophy" in the parameters, so a trophy
    // added there is checked without a change here. The two ids put in beforehand don't come from
    // that list and are named by hand.
    for (const cXmlNode* t = params->root()->find_child("trophy")->first_child(); t; t = t->next())
        ids.push_back(t->name);
    for (const std::string& id : ids)
        for (int level = 0; level <= 3; ++level) {
            const std::string path = "clip_rect/parent/page/" + id + "/level_" + std::to_string(level);
            EXPECT_NE(tab->get_by_name(path, tab->get()), nullptr) << path;
        }
}

TEST_F(GameScenesTest, TheTemplatesTheMenusCopyHoldTheirSlotsAndButtons)
{
    // The saved-games list copies the player list's window from its scene
    // for each further page: the slots move into the pages, the children of
    // type "button" stay in the window.
    const struct {
        const char* scene;
        const char* path;  // from the scene's own name
        std::vector<std::string> slots;
        std::vector<std::string> buttons;
    } cases[] = {{"profile_menu", "profile_menu/window_users",
                  {"user_text_0", "user_text_1", "user_text_2", "user_text_3", "user_text_4", "user_text_5"},
                  {"create", "rename", "delete", "ok"}}};
    for (const auto& c : cases) {
        res_ptr<cSceneResource> scene(c.scene);
        ASSERT_FALSE(scene.empty()) << c.scene;
        // The window is found with no parent given, from a path that starts with the scene's own
        // name. The slots and buttons below are looked up with the window as parent, so their
        // names don't repeat that path. This works on the templates in the resource, and no object
        // is made.
        const sObjectTemplate* window = scene->get_by_name(c.path, nullptr);
        ASSERT_NE(window, nullptr) << c.path;
        const sSceneData& data = *scene->data();
        for (const std::string& slot : c.slots)
            EXPECT_NE(scene->get_by_name(slot, window), nullptr) << c.path << "/" << slot;
        for (const std::string& button : c.buttons) {
            const sObjectTemplate* t = scene->get_by_name(button, window);
            // This is an assertion because the next line reads the template's type. The type is
            // compared by its written name, since moving the slots and leaving the buttons depends
            // on exactly that word: a button of another type would not be recognised as one to
            // stay.
            ASSERT_NE(t, nullptr) << c.path << "/" << button;
            EXPECT_EQ(std::string(data.name(t->type)), "button") << c.path << "/" << button;
        }
    }
}

TEST_F(GameScenesTest, WindowsStayOpenUntilTheyAreClosed)
{
    // A form leaves its working phase when its "working" motions have
    // played out: a window's "working" must loop, or it closes by itself.
    // The loading screen's "progress" is what its length is read from.
    for (const std::string& scene : SourceNames("scenes", ".rscene")) {
        cGameObject* top = Instantiate(scene, nullptr);
        ASSERT_NE(top, nullptr) << scene;
        top->motion().Play("working");
        // The state right after Play is taken as the standard. A scene where "working" does not
        // start gives false both times and passes, so scenes that are no windows need no list of
        // exceptions. A window whose "working" starts and has run out by the end of the time given
        // to Advance turns from true to false and fails.
        const bool working = top->motion().IsPlaying("working");
        Advance(top, "", 4.f);
        EXPECT_EQ(top->motion().IsPlaying("working"), working) << scene;
    }
    for (const char* scene : {"game_loading", "location_loading"}) {
        cGameObject* top = Instantiate(scene, nullptr);
        ASSERT_NE(top, nullptr);
        // A missing or very short motion fails here. The length is asked of a new instance without
        // playing the motion, so the check concerns the motion's data and not its progress.
        EXPECT_GT(top->motion().length("progress"), 0.5f) << scene;
    }
}

// ---------------------------------------------------------------------------
// Drawn on the game's screen, saved as PNG for a look.

class GameScenesDrawTest : public GameScenesTest {
protected:
    // How many pixels of the row y between x0 and x1 are near a colour.
    int Near(const sViewImage& frame, float y, float x0, float x1, const sRGBA& colour, int tolerance = 40)
    {
        // Both ends are sampled, one point per unit, so x0 = -110 and x1 = -70 give 41 points. The
        // thresholds in the tests have to be read against that number: "more than 30" there means
        // that about three quarters of the stretch has the colour.
        int n = 0;
        for (float x = x0; x <= x1; x += 1.f)
            n += RgbNear(ScreenPixel(frame, x, y), colour, tolerance) ? 1 : 0;
        return n;
    }
    // The same over the rows y0 to y1: a line of text, wherever the layout
    // puts its baseline.
    int NearInRows(const sViewImage& frame, float y0, float y1, float x0, float x1, const sRGBA& colour)
    {
        // The counts of the rows are added up, so the result is an area and not a length: rows -10
        // to 30 with columns -200 to 200 are 41 times 401 points. Near is called with its default
        // tolerance.
        int n = 0;
        for (float y = y0; y <= y1; y += 1.f)
            n += Near(frame, y, x0, x1, colour);
        return n;
    }
    void SetText(cGameObject* top, const std::string& path, const std::string& text)
    {
        // ASSERT_NE leaves the function it stands in, which is why this helper returns void. It
        // ends just this helper and not the test that called it: with a wrong path the failure is
        // recorded and the test goes on with the text unset.
        cGameObject* object = top->children().FindChildEx(path);
        ASSERT_NE(object, nullptr) << path;
        object->properties().SetVariable("text", text);
    }
    // The world box of an object below `top` (its model's box); an empty box
    // when there is no such object.
    cBoundingBox Box(cGameObject* top, const std::string& path)
    {
        // The function returns a value, so it can't use ASSERT, which needs a void function. It
        // records the failure and hands back a default box instead, and the calling test goes on
        // with that. Callers that compare boxes therefore also check a least width, so that a box
        // without size doesn't slip through.
        cGameObject* object = top->children().FindChildEx(path);
        EXPECT_NE(object, nullptr) << path;
        return object != nullptr ? object->geometry().GetWorldBBox() : cBoundingBox();
    }
    // The screen points between (x0, y0) and (x1, y1) whose pixel is near a
    // colour: their box, x and y each from the lowest to the highest
    // (min above max when there is none).
    struct sSpan {
        // The start values are turned round on purpose: the first point found replaces all four,
        // since any screen coordinate is below 1e9 and above -1e9. Looking at x is enough to see
        // that nothing was found, because SpanOf sets x and y together.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        bool Empty() const { return x0 > x1; }
    };
    sSpan SpanOf(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& in)
    {
        // All four limits belong to the searched area, so equal y limits search a single row and
        // equal x limits a single column; later tests use both. The result is a bounding box: two
        // separate spots give one span that also covers the gap between them. Limits in the wrong
        // order search nothing and give an empty span.
        sSpan span;
        for (float y = y0; y <= y1; y += 1.f)
            for (float x = x0; x <= x1; x += 1.f)
                if (in(x, y)) {
                    span.x0 = std::min(span.x0, x);
                    span.x1 = std::max(span.x1, x);
                    span.y0 = std::min(span.y0, y);
                    span.y1 = std::max(span.y1, y);
                }
        return span;
    }
    sSpan SpanNear(const sViewImage& frame, float x0, float y0, float x1, float y1, const sRGBA& colour,
                   int tolerance = 30)
    {
        return SpanOf(x0, y0, x1, y1,
                      [&](float x, float y) { return RgbNear(ScreenPixel(frame, x, y), colour, tolerance); });
    }
    // The same for the points whose pixel differs between two frames.
    sSpan SpanChanged(const sViewImage& a, const sViewImage& b, float x0, float y0, float x1, float y1)
    {
        // The two pictures must be taken at the same moment of the motions, or movement elsewhere
        // in the area counts as change too. Differences within the tolerance of 24 are passed
        // over, so faint edges of letters may lie outside the span.
        return SpanOf(x0, y0, x1, y1,
                      [&](float x, float y) { return !RgbNear(ScreenPixel(a, x, y), ScreenPixel(b, x, y), 24); });
    }
    // A box stands within x0..x1 and y0..y1.
    void ExpectInside(const cBoundingBox& box, float x0, float y0, float x1, float y1)
    {
        // A box that touches the limit exactly still counts as inside. The four sides are checked
        // separately, so a failure shows which side sticks out and by how much. The depth plays no
        // part.
        EXPECT_GE(box.min.x, x0);
        EXPECT_LE(box.max.x, x1);
        EXPECT_GE(box.min.y, y0);
        EXPECT_LE(box.max.y, y1);
    }
    // The world box of a piece shown over a screen leaves the box of the
    // screen's object at `path` alone (the object has a box of its own).
    void ExpectClearOf(const cBoundingBox& box, cGameObject* top, const std::string& path)
    {
        const cBoundingBox o = Box(top, path);
        // An object without a size could lie beside almost anything, and the check below would
        // then prove nothing. Asking for a width of more than 1 catches an object that has no
        // model, and also the default box that stands for a wrong path.
        EXPECT_GT(o.max.x - o.min.x, 1.f) << path << " has a box";
        // Two boxes are apart when one of them ends before the other begins in x or in y; a shared
        // edge is still apart. For example, a piece from 0 to 100 in x is clear of an object from
        // 100 to 150, but with an object from 99 to 150 they must be apart in y.
        const bool apart = box.max.x <= o.min.x || o.max.x <= box.min.x || box.max.y <= o.min.y || o.max.y <= box.min.y;
        EXPECT_TRUE(apart) << "(" << box.min.x << ", " << box.min.y << ") to (" << box.max.x << ", " << box.max.y
                           << ") covers " << path << " (" << o.min.x << ", " << o.min.y << ") to (" << o.max.x << ", "
                           << o.max.y << ")";
    }
};

// These are the colours expected in the drawn picture, compared with a tolerance. If the pictures
// or fonts change colour, the constants have to follow. The numbers of kTitle are also written out
// by hand in TheMainMenu and TheLoadingScreensAndTheTrophyBubble, so a new title colour has to be
// entered there too.
const sRGBA kButton = {222, 148, 51, 255};     // the middle of a button's face
const sRGBA kLabel = {59, 36, 16, 255};        // a button's label
const sRGBA kCream = {255, 244, 214, 255};     // a window's text
const sRGBA kGold = {227, 176, 75, 255};       // a panel's frame
const sRGBA kFloor = {16, 48, 31, 255};        // the jungle floor of the menu
const sRGBA kTitle = {255, 210, 122, 255};     // a title, a trophy's name, the total

TEST_F(GameScenesDrawTest, TheMainMenu)
{
    cGameObject* menu = Instantiate("mainmenu", nullptr);
    ASSERT_NE(menu, nullptr);
    Advance(menu, "start", 1.f);
    sViewImage frame;
    Draw(frame, "mainmenu.png");
    // The jungle floor below the buttons, the faces of the buttons with a
    // label written on each.
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, 0, -340), kFloor, 20)) << RgbText(ScreenPixel(frame, 0, -340));
    // The five buttons stand 80 apart, from 100 down to -220. The face is sampled to the left of
    // the label, where 31 of the 41 points must match; the label is sampled around the middle,
    // where letters cover just a small part of a row and 5 of 121 points are enough.
    for (float y : {100.f, 20.f, -60.f, -140.f, -220.f}) {
        EXPECT_GT(Near(frame, y, -110, -70, kButton), 30) << "button face at y " << y;
        EXPECT_GT(Near(frame, y, -60, 60, kLabel), 4) << "label at y " << y;
    }
    // The game's name on its plaque.
    EXPECT_GT(Near(frame, 258, -300, 300, {255, 210, 122, 255}), 20);
}

TEST_F(GameScenesDrawTest, TheQuitQuestionOverTheMenu)
{
    cGameObject* menu = Instantiate("mainmenu", nullptr);
    ASSERT_NE(menu, nullptr);
    // The menu is given some time in its opening motion before the question is made, so the
    // picture shows the question over a menu that is there, and not over an empty screen.
    Advance(menu, "start", 0.5f);
    cGameObject* box = Instantiate("mb_yn", nullptr);
    ASSERT_NE(box, nullptr);
    SetText(box, "window_profile_small/text_title", "Quit the game");
    SetText(box, "window_profile_small/text_window", "Do you really want to leave the jungle?\nYour progress is saved.");
    Advance(box, "appear", 0.5f);
    sViewImage frame;
    Draw(frame, "mainmenu_quit.png");
    // The panel's frame on its left edge, the question in cream, both
    // answers on buttons.
    EXPECT_GT(Near(frame, 0, -285, -270, kGold), 3);
    // The text is given with a line break, and where its lines come to stand depends on the
    // layout, so 41 rows are searched together. More than 100 points of cream in that area show
    // that letters are drawn, without fixing their place.
    EXPECT_GT(NearInRows(frame, -10, 30, -200, 200, kCream), 100);
    EXPECT_GT(Near(frame, -100, -200, -160, kButton), 20);
    EXPECT_GT(Near(frame, -100, 160, 200, kButton), 20);
}

TEST_F(GameScenesDrawTest, TheWindowsOfTheMenu)
{
    // Each window over the menu, opened, for a look; each shows its panel.
    const struct {
        const char* scene;
        const char* png;
        // The frame is searched from 4 left of this place to 8 right of it. For "options" that is
        // -337 to -325, 13 points of which at least 3 must be gold. A panel that changes its width
        // needs a new number here.
        float frameX;  // x of the panel's left frame at y 0
    } windows[] = {{"options", "options.png", -333}, {"profile_menu", "profile_menu.png", -323},
                   {"window_rating", "window_rating.png", -303}, {"edit_box", "edit_box.png", -283},
                   {"in_game_options", "in_game_options.png", -243}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.scene);
        cGameObject* menu = Instantiate("mainmenu", nullptr);
        ASSERT_NE(menu, nullptr);
        Advance(menu, "start", 0.5f);
        cGameObject* window = Instantiate(w.scene, nullptr);
        ASSERT_NE(window, nullptr);
        // The scene brings the slots without players' names, so two are filled in and one is
        // marked as chosen, to make the saved picture show the window in use. This must come
        // before the window opens and is drawn.
        if (std::string(w.scene) == "profile_menu") {
            SetText(window, "window_users/user_text_0", "Alice");
            SetText(window, "window_users/user_text_1", "Bob");
            window->children().FindChildEx("window_users/user_text_0")->properties().SetVariable("checked", "true");
        }
        if (std::string(w.scene) == "edit_box") {
            SetText(window, "window_profile_small_q/text_title", "Who is playing?");
            SetText(window, "window_profile_small_q/text_window", "Type your name and press OK.");
            SetText(window, "window_profile_small_q/edit_box", "Alice");
        }
        Advance(window, "appear", 0.5f);
        sViewImage frame;
        Draw(frame, w.png);
        EXPECT_GT(Near(frame, 0, w.frameX - 4, w.frameX + 8, kGold), 2);
        // Draw is told no object, so whatever still stands in the scene can show in the picture.
        // The window and the menu are therefore deleted, and the scene updated with no time
        // passing, before the next window is built on a new menu.
        Delete(window);
        Delete(menu);
        m_scene->Update(0.f);
    }
}

TEST_F(GameScenesDrawTest, HintPanelsStandOnTheScreenWhereTheScreensShowThem)
{
    // Each hint at the point its screen shows it: a fixed point, or the
    // world place of an object of the screen's scene and an offset (the
    // bank's hint is moved by (20, 45); an item's plus button stands 72 to
    // the right of its bar; the first level's crystal lands in cell (4, 2)),
    // clear of what the screen must keep showing.
    const struct {
        const char* id;
        const char* hint;
        const char* screen;
        const char* anchor;  // a path below the screen's top; null: the point
        float x, y;          // the point, or the offset from the anchor
        const char* png;     // "" for no picture
        std::vector<std::string> clear;  // paths below the screen's top the panel must not cover
    } cases[] = {
        {"tutor_level_screen", "tutor_window", "level_screen_form", nullptr, 0.f, 150.f, "hint_level_screen.png", {}},
        {"tutor_play", "tutor_up_left", "level_screen_form", "bottom_panel/play", 0.f, 0.f, "hint_play.png", {}},
        {"tutor_play", "tutor_up", "level_screen_form", "bottom_panel/play", 0.f, 0.f, "", {}},
        {"tutor_progress", "tutor_window", "window_timedstat", "total_row/total_score", 0.f, 0.f, "hint_results.png",
         {}},
        {"tutor_bonus_upgrade", "tutor_up", "store_totem_anim", "stars/star0", 20.f, 45.f, "", {}},
        {"tutor_bonus_upgrade", "tutor_up", "store_totem_anim", "stars/star9", 20.f, 45.f, "hint_store_bank.png", {}},
        {"tutor_redtotem_upgrade", "tutor_down_left", "store_totem_anim", "item_red_totem/bar", 72.f, 0.f,
         "hint_store_red_totem.png", {}},
        {"tutor_dynamite_upgrade", "tutor_up_right", "store_totem_anim", "item_dynamite_bonus/bar", 72.f, 0.f,
         "hint_store_dynamite.png", {}},
        {"tutor_dynamite_upgrade", "tutor_up", "store_totem_anim", "item_dynamite_bonus/bar", 72.f, 0.f, "", {}},
        {"tutor_stage_screen", "tutor_up_right", "mainmenu", "stage_screen/stages/stage_1", 0.f, 0.f, "", {}},
        {"tutor_crystal", "tutor_down", "main_scene", "frame_parent/cells_back/back_4_2", 0.f, 0.f,
         "hint_crystal.png", {"frame_parent/crystal", "frame_parent/crystal_icon", "menu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " in " + c.hint + " on " + c.screen + " at " + (c.anchor != nullptr ? c.anchor : "a point"));
        cGameObject* screen = Instantiate(c.screen, nullptr);
        ASSERT_NE(screen, nullptr);
        // Without an anchor, x and y are the place itself. With one they become an offset that is
        // added to the anchor's place in the world, so a hint follows its object when the layout
        // of the screen changes, and the test measures the new place.
        cVector3d at(c.x, c.y, 0.f);
        if (c.anchor != nullptr) {
            cGameObject* anchor = screen->children().FindChildEx(c.anchor);
            // A missing anchor ends the whole test, and not just this case, because its place is
            // read on the next line. The cases after it are then not checked.
            ASSERT_NE(anchor, nullptr);
            at = anchor->geometry().GetCurrentWorld().GetTranslation() + at;
        }
        EXPECT_FALSE(Singletone<cTextManager>::instance()->get_text(c.id).empty()) << "the hint's text";
        cGameObject* hint = Instantiate(c.hint, nullptr);
        ASSERT_NE(hint, nullptr);
        hint->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(at.x, at.y, -1300.f)));
        // The text is chosen by its id, as in the check of the id above, and before the panel
        // opens. Its looks can be judged in the saved picture; the checks below measure the panel,
        // not the text in it.
        hint->children().FindChild("text")->properties().SetVariable("text_id", c.id);
        Advance(hint, "appear", 0.5f);
        cGameObject* panel = hint->children().FindChild("window");
        ASSERT_NE(panel, nullptr);
        // The box is read after the opening motion has been run for half a second, since a motion
        // can scale or move the panel while it opens. It is also read before the hint is deleted,
        // and nothing uses it after that.
        const cBoundingBox& box = panel->geometry().GetWorldBBox();
        ExpectInside(box, -kWidth / 2.f, -kHeight / 2.f, kWidth / 2.f, kHeight / 2.f);
        // Being inside the screen proves little on its own: a tiny box in the middle would pass
        // too. A width of more than 400 shows that the panel's real size was measured.
        EXPECT_GT(box.max.x - box.min.x, 400.f) << "the panel's box is its model's";
        // In the other cases this list is empty and the loop does nothing; the crystal's hint
        // names three objects of the level. A new case on a crowded screen should list what the
        // player has to see while the hint stands there.
        for (const std::string& path : c.clear)
            ExpectClearOf(box, screen, path);
        if (c.png[0] != '\0') {
            sViewImage frame;
            Draw(frame, c.png);
        }
        Delete(hint);
        Delete(screen);
        m_scene->Update(0.f);
    }
}

TEST_F(GameScenesDrawTest, TheLoadingScreensAndTheTrophyBubble)
{
    cGameObject* loading = Instantiate("game_loading", nullptr);
    ASSERT_NE(loading, nullptr);
    Advance(loading, "appear", 0.4f);
    // The two motions are started by hand after the opening, because the fill is moved by
    // "progress" and the test needs it stopped part way. The picture is taken after 1 more second,
    // so a change to the length of "progress" moves the fill and with it the checks at both ends.
    loading->motion().Play("movie_loading_looped");
    loading->motion().Play("progress");
    Advance(loading, "", 1.f);
    sViewImage frame;
    Draw(frame, "game_loading.png");
    // Half way, the bar's fill has passed its left end and not yet its right.
    EXPECT_GT(Near(frame, -270, -200, -150, {250, 200, 110, 255}, 50), 20);
    // Zero is asked for here, not just a small number: one point of the fill's colour at the right
    // end means that the bar is already full. The wider tolerance of 50 makes this side stricter,
    // since more shades count as fill.
    EXPECT_EQ(Near(frame, -270, 170, 220, {250, 200, 110, 255}, 50), 0);
    Delete(loading);

    cGameObject* preloader = Instantiate("location_loading", nullptr);
    ASSERT_NE(preloader, nullptr);
    SetText(preloader, "screen/loading_hint_text", "Match three chips of one colour to clear them.");
    Advance(preloader, "appear", 0.4f);
    Draw(frame, "location_loading.png");
    EXPECT_GT(NearInRows(frame, -160, -120, -300, 300, kCream), 100);
    Delete(preloader);

    // The bubble stands in the top left corner of the screen.
    cGameObject* bubble = Instantiate("achievement_bubble", nullptr);
    ASSERT_NE(bubble, nullptr);
    // The corner is given through kWidth and kHeight, while the rows and columns read below are
    // written from 384 and -512. The two agree for a screen of 1024 by 768; with another size the
    // sampled area would no longer lie on the bubble.
    bubble->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(-kWidth / 2.f, kHeight / 2.f, -1700.f)));
    SetText(bubble, "bubble/text_1", "Crystal Chain");
    SetText(bubble, "bubble/text_2", "3 crystals in one cascade");
    Advance(bubble, "appear", 1.f);
    // The strip is searched from 384 - 30 to 384 - 4, that is y 354 to 380, and from -512 + 330 to
    // -512 + 600, that is x -182 to 88. The numbers after the signs are thus distances from the
    // corner in which the bubble hangs.
    Draw(frame, "achievement_bubble.png");
    // The name in gold on the strip at the top of the screen.
    EXPECT_GT(NearInRows(frame, 384 - 30, 384 - 4, -512 + 330, -512 + 600, {255, 210, 122, 255}), 100);
}

// The bubble's icon shows the picture of the trophy's level that the game
// copies into it from the trophies' pictures, on every target.
TEST_F(GameScenesDrawTest, TheTrophyBubbleShowsTheTrophysPicture)
{
    res_ptr<cSceneResource> pictures("achievement_tab");
    ASSERT_FALSE(pictures.empty());
    const struct {
        const char* id;
        int level;
        int target;
        // The expected colour differs by level: the two cases of level 1 share one, the two of
        // level 3 another. The area read below has 15 rows and 9 columns, 135 points, and more
        // than 100 must match, so the picture of a wrong level fails even though it sits in the
        // right place.
        sRGBA cup;  // the cup's fill
    } cases[] = {
        {"crystal_per_combo", 1, 0, {192, 122, 58, 255}},
        {"crystal_unbreak_level_count", 2, 0, {185, 194, 201, 255}},
        {"missing_match3_per_time", 3, 1, {242, 192, 51, 255}},
        {"chips_per_combo", 1, 3, {192, 122, 58, 255}},
        {"multiplier_per_level", 3, 4, {242, 192, 51, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " level " + std::to_string(c.level) + " on target " + std::to_string(c.target));
        cGameObject* bubble = Instantiate("achievement_bubble", nullptr);
        ASSERT_NE(bubble, nullptr);
        bubble->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(-kWidth / 2.f, kHeight / 2.f, -1700.f)));
        cGameObject* icon = bubble->children().FindChildEx("bubble/icon_size/icon");
        ASSERT_NE(icon, nullptr);
        // The template found here belongs to the scene resource held by pictures, which is why
        // that resource is fetched once, outside the loop, and kept until the end of the test.
        const sObjectTemplate* picture = FindTrophyPicture(*pictures, c.id, c.level, c.target);
        ASSERT_NE(picture, nullptr);
        // The picture is made as a child of the icon, so it takes over the icon's place and size
        // in the bubble and moves with it. This has to happen before the motions run and the
        // bubble is drawn.
        ASSERT_NE(m_scene->CreateObject(picture, icon), nullptr);
        bubble->motion().Play("idle");
        Advance(bubble, "appear", 1.f);
        sViewImage frame;
        // Just the first case meets the condition, with target 0 and level 1, so one picture is
        // saved under this name and the other cases don't write over it. The frame is filled and
        // checked in every case.
        Draw(frame, c.target == 0 && c.level == 1 ? "achievement_bubble_icon.png" : "");
        // The cup's bowl fills the middle of the circle at the strip's left
        // end (the circle's own colour is a dark brown).
        EXPECT_GT(NearInRows(frame, 384 - 36, 384 - 22, -512 + 298, -512 + 306, c.cup), 100);
        Delete(bubble);
        m_scene->Update(0.f);
    }
    // An unknown id and a level above the highest both have to give null and not some other
    // trophy's picture. The levels of the pictures end at 3, so 4 is the first one that must fail.
    EXPECT_EQ(FindTrophyPicture(*pictures, "no_such_trophy", 1, 0), nullptr);
    EXPECT_EQ(FindTrophyPicture(*pictures, "crystal_per_combo", 4, 0), nullptr);
}

// What the level shows over its screen at times (a trophy's bubble, the
// score frenzy's glow at its largest) stands clear of the level's buttons,
// labels and clock; the bubble also clear of the board.
TEST_F(GameScenesDrawTest, PopupsAndGlowsKeepClearOfTheLevelsControls)
{
    const struct {
        const char* scene;   // "main_scene" itself, or a scene shown over it
        const char* piece;   // the path of the piece drawn over the level
        const char* first;   // motions played one after the other, each for its time
        float firstTime;
        const char* then;
        float thenTime;
        std::vector<std::string> clear;  // paths in "main_scene" the piece must not cover
        const char* png;
    } cases[] = {
        {"achievement_bubble", "bubble/back", "appear", 1.f, "", 0.f,
         {"menu", "res_level_label", "res_level", "frame_parent/field", "frame_parent/crystal", "crystal_receiver/rail"},
         "level_trophy_bubble.png"},
        {"main_scene", "score_frenzy_placement/score_frenzy_back", "score_frenzy_start", 1.4f,
         "score_frenzy_working", 0.6f,
         {"default_mod_parent/shuffle", "default_mod_parent/hint", "clock/time", "clock/clock_face", "menu"},
         "level_score_frenzy.png"},
        {"main_scene", "score_frenzy_placement/score_frenzy_front", "score_frenzy_start", 0.8f,
         "score_frenzy_working", 0.45f,
         {"default_mod_parent/shuffle", "default_mod_parent/hint", "clock/time", "clock/clock_face", "menu"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " of " + c.scene);
        cGameObject* level = Instantiate("main_scene", nullptr);
        ASSERT_NE(level, nullptr);
        Advance(level, "main", 0.5f);
        // The piece either belongs to the level itself, as the glows do, or to a scene of its own
        // laid over it. With over pointing at one or the other, the code below is the same for
        // both; the clean-up at the end has to tell them apart again.
        cGameObject* over = level;
        if (std::string(c.scene) != "main_scene") {
            over = Instantiate(c.scene, nullptr);
            ASSERT_NE(over, nullptr);
            // Where the game hangs the bubble: the top left corner of the screen.
            over->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(-kWidth / 2.f, kHeight / 2.f, -1700.f)));
        }
        cGameObject* piece = over->children().FindChildEx(c.piece);
        ASSERT_NE(piece, nullptr);
        // The motions are started on the piece and not on the top of its scene. The times are
        // chosen to stop where the piece is large: the back glow runs 1.4 seconds of its start and
        // 0.6 of its working motion, the front one 0.8 and 0.45. If a motion's timing changes,
        // these numbers must be set anew.
        Advance(piece, c.first, c.firstTime);
        if (c.then[0] != '\0')
            Advance(piece, c.then, c.thenTime);
        const cBoundingBox& box = piece->geometry().GetWorldBBox();
        EXPECT_GT(box.max.x - box.min.x, 300.f) << "the piece's box is its model's";
        ExpectInside(box, -kWidth / 2.f, -kHeight / 2.f, kWidth / 2.f, kHeight / 2.f);
        for (const std::string& path : c.clear)
            ExpectClearOf(box, level, path);
        if (c.png[0] != '\0') {
            sViewImage frame;
            Draw(frame, c.png);
        }
        // For the glows over is the level itself, and deleting both would delete the same object
        // twice. The bubble is an object of its own beside the level and has to be deleted
        // separately.
        if (over != level)
            Delete(over);
        Delete(level);
        m_scene->Update(0.f);
    }
}

}  // namespace

namespace {

// The results window over the level at the top of the total's swell, with
// figures as long as a good level gives and the chest of three medals where
// the form builds it: "Total" and its figure stay inside the window's rim
// and clear of the chest, the title stands in the middle of the window, and
// the window covers the level's column of score and medal slots whole.
TEST_F(GameScenesDrawTest, TheResultsStayInsideTheirWindowWhileTheTotalSwells)
{
    cGameObject* level = Instantiate("main_scene", nullptr);
    ASSERT_NE(level, nullptr);
    Advance(level, "main", 0.5f);
    SetText(level, "scores_right", "12,345");
    sViewImage frame;
    Draw(frame);
    // The score and the medal slot are measured now, before the window exists. Later the window is
    // meant to cover them, and the score could no longer be found in the picture; the measured
    // places are compared with the window's edge at the very end.
    const cBoundingBox slot = Box(level, "special_slot_1");
    const sSpan score = SpanNear(frame, -kWidth / 2.f, -214.f, -200.f, -154.f, kCream);
    ASSERT_FALSE(score.Empty()) << "the level's score is drawn";

    cGameObject* window = Instantiate("window_timedstat", nullptr);
    ASSERT_NE(window, nullptr);
    // In front of the level, as the form stands.
    window->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, -1010.f), cVector3d(1.f, 1.f, 0.01f)));
    SetText(window, "score_row/res_score", "123,456");
    SetText(window, "crystal_row/res_crystal_1", "12");
    SetText(window, "crystal_row/res_crystal_bonus", "12,000");
    SetText(window, "total_row/res_total_score", "135,456");
    cGameObject* chests = Instantiate("window_timedstat_chests", nullptr);
    ASSERT_NE(chests, nullptr);
    // The chest is a scene of its own that is put where the window has the empty object
    // "main_chest_parent". The place is read in world terms, after the window was moved, and the
    // chest stands 1 further along z, so the two don't lie in the same plane.
    const cVector3d at = window->children().FindChildEx("main_chest_parent")->geometry().GetCurrentWorld().GetTranslation();
    chests->geometry().SetLocalMatrix(cMatrix4x4(at - cVector3d(0.f, 0.f, 1.f)));
    // Five chests come with the scene, and the one with three medals is the one measured, so the
    // four others are hidden. Left visible, they would be drawn over the window and could cover
    // the total row that is searched by colour.
    for (const char* other : {"chest_1", "chest_2", "chest_4", "chest_5"})
        chests->children().FindChild(other)->SetVisible(false);
    // The rows appear one after the other, so the three motions must run in this order. The last
    // one is left after 0.3 seconds and not played to its end, since afterwards the total is
    // smaller and the test would miss the moment when it is widest.
    Advance(window, "show_score1", 1.f);
    Advance(window, "show_score2", 0.5f);
    Advance(window, "show_score3", 0.3f);  // the swell at its largest
    Draw(frame, "results_total_swell.png");

    const cBoundingBox panel = Box(window, "panel");
    const cBoundingBox lid = Box(chests, "chest_3/box/lid");
    const float row = window->children().FindChildEx("total_row")->geometry().GetCurrentWorld().GetTranslation().y;
    // The two widths are checked first, because the limits of the searches below are computed from
    // these boxes. A box without size would put the searches in the wrong place.
    ASSERT_GT(panel.max.x - panel.min.x, 800.f);
    ASSERT_GT(lid.max.x - lid.min.x, 150.f);
    // The window's rim is 16 wide: the row keeps 8 more inside it.
    const sSpan total = SpanNear(frame, panel.min.x - 60.f, row - 26.f, lid.min.x - 1.f, row + 26.f, kTitle);
    ASSERT_FALSE(total.Empty()) << "the total row is drawn";
    // The search began 60 outside the window, so that a word passing the rim is found there and
    // fails; had it begun at the rim, the part outside would have been cut off unseen. The margin
    // is 16 for the rim and 8 more, so with a left edge at -420 the word may start at -396 at the
    // earliest.
    EXPECT_GE(total.x0, panel.min.x + 24.f) << "\"Total\" passes the window's rim";
    // The search ended 1 before the chest and the figure must end 12 before it, so what lies in
    // the last stretch in between is found and fails. A figure that reaches further still leaves
    // points in that stretch.
    EXPECT_LE(total.x1, lid.min.x - 12.f) << "the total's figure touches the chest";
    // The title's rows, right of the level's gold "Level" under the window.
    const sSpan title = SpanNear(frame, -340.f, 240.f, 340.f, 285.f, kTitle);
    ASSERT_FALSE(title.Empty());
    // The middle is taken from the outer edges of the drawn letters, not from the object's place,
    // so a text that is anchored wrongly is noticed. Letters differ in their side space, which the
    // allowance of 4 covers.
    EXPECT_NEAR((title.x0 + title.x1) / 2.f, panel.GetCenter().x, 4.f) << "the title stands in the window's middle";
    // The window has to begin at least 8 to the left of where the score's drawn letters and the
    // slot's box begin. This compares left edges: covering the column whole means here that
    // nothing of it looks out on that side.
    EXPECT_GE(score.x0, panel.min.x + 8.f) << "the level's score stands out of the window";
    EXPECT_GE(slot.min.x, panel.min.x + 8.f) << "the level's medal slots stand out of the window";
}

// A piece held by a strip or a panel stands inside its border.
TEST_F(GameScenesDrawTest, PiecesStandInsideTheBorderOfWhatHoldsThem)
{
    const struct {
        const char* scene;
        const char* piece;
        const char* holder;
        // The border counts along x only. With a holder from -400 to 400 and a border of 20, the
        // piece must lie between -380 and 380, while in y it may use the holder's full height.
        float border;  // the holder's border at its ends, with room to spare
    } cases[] = {
        {"level_screen_form", "top_bar/socket_1", "top_bar/bar", 20.f},
        {"level_screen_form", "top_bar/socket_8", "top_bar/bar", 20.f},
        {"level_screen_form", "top_bar/key_socket", "top_bar/bar", 20.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " in " + c.holder + " of " + c.scene);
        cGameObject* top = Instantiate(c.scene, nullptr);
        ASSERT_NE(top, nullptr);
        // No motion is played here, so the scene is updated once without time passing before the
        // boxes are read. The first socket, the last one and the key's socket are the ones tested:
        // the first and last stand for the row of sockets between them.
        m_scene->Update(0.f);
        const cBoundingBox piece = Box(top, c.piece);
        const cBoundingBox holder = Box(top, c.holder);
        ExpectInside(piece, holder.min.x + c.border, holder.min.y, holder.max.x - c.border, holder.max.y);
        Delete(top);
        m_scene->Update(0.f);
    }
}

// The game's name stands between the dots at its plaque's ends, and every
// button's label keeps clear of the button's rim, in the menu and in the
// options window over it.  What a text draws is what changes when it shows.
TEST_F(GameScenesDrawTest, TheMenusNameAndLabelsKeepClearOfTheirFrames)
{
    cGameObject* menu = Instantiate("mainmenu", nullptr);
    ASSERT_NE(menu, nullptr);
    Advance(menu, "start", 1.f);
    const struct {
        const char* button;  // null: the game's name on its plaque
        const char* label;
        bool inOptions;
    } texts[] = {
        {nullptr, "main_menu_back/title", false},
        {"main_menu_back/start", "label", false},
        {"main_menu_back/options", "label", false},
        {"main_menu_back/achievements", "label", false},
        {"main_menu_back/more_games", "label", false},
        {"main_menu_back/submenu", "subscribe", false},
        {"main_menu_back/newsletter_zvq", "label", false},
        {"window_options/support", "label", true},
        {"window_options/tell_a_friend", "label", true},
        {"window_options/subscribe", "label", true},
        {"window_options/more_games", "label", true},
        {"window_options/newsletter_zvq", "label", true},
    };
    cGameObject* options = nullptr;
    // The menu has to come first: its labels are measured while nothing stands over it. In the
    // second round the options window is opened on top and stays there, and the menu behind it is
    // still part of both pictures.
    for (bool inOptions : {false, true}) {
        SCOPED_TRACE(inOptions ? "the options window" : "the menu");
        if (inOptions) {
            options = Instantiate("options", nullptr);
            ASSERT_NE(options, nullptr);
            Advance(options, "appear", 0.5f);
        }
        std::vector<cGameObject*> labels;
        for (const auto& t : texts) {
            cGameObject* top = t.inOptions ? options : menu;
            // In the first round options is still null, so top is null for the entries of the
            // options window. The first test of this chain gives null for them before top is used;
            // moving the search in front of it would read through a null pointer.
            cGameObject* label = t.inOptions != inOptions ? nullptr
                                 : t.button == nullptr    ? top->children().FindChildEx(t.label)
                                                          : top->children().FindChildEx(std::string(t.button) + "/" + t.label);
            if (t.inOptions == inOptions) {
                ASSERT_NE(label, nullptr) << t.label;
            }
            // A null entry is added for the texts of the other round as well. This keeps labels[i]
            // and texts[i] about the same text, which the loop over the results relies on.
            labels.push_back(label);
        }
        sViewImage without, with;
        // No time passes between the two pictures, so the hidden labels are the difference between
        // them. Finding letters by that difference works for labels of any colour, on any face,
        // where a search by colour would need to know both.
        for (cGameObject* label : labels)
            if (label != nullptr)
                label->SetVisible(false);
        Draw(without);
        for (cGameObject* label : labels)
            if (label != nullptr)
                label->SetVisible(true);
        Draw(with, inOptions ? "options_labels.png" : "mainmenu_labels.png");
        for (size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == nullptr)
                continue;
            const auto& t = texts[i];
            SCOPED_TRACE(t.button != nullptr ? t.button : t.label);
            if (t.button == nullptr) {
                // The dots: the plaque's gold nearest to its middle on each side.
                const cBoundingBox plaque = Box(menu, "main_menu_back/plaque");
                const float y = plaque.GetCenter().y;
                // The dots are searched in the picture without the name, so that golden letters
                // can't be taken for them. The search skips 20 at the plaque's end, where its own
                // gold border is, and stops at the middle of the screen: the highest x on the left
                // and the lowest on the right are the inner edges of the dots.
                const sSpan left = SpanNear(without, plaque.min.x + 20.f, y, 0.f, y, kGold);
                const sSpan right = SpanNear(without, 0.f, y, plaque.max.x - 20.f, y, kGold);
                ASSERT_FALSE(left.Empty());
                ASSERT_FALSE(right.Empty());
                const sSpan name = SpanChanged(without, with, plaque.min.x, y - 40.f, plaque.max.x, y + 40.f);
                ASSERT_FALSE(name.Empty());
                // Eight points must stay free. If the left dot ends at -180, the name may begin at
                // -172 at the earliest. The two sides are checked separately, so a name that is
                // off centre fails on one side even if it is short enough.
                EXPECT_GE(name.x0, left.x1 + 8.f) << "the name's first letter sits on the left dot";
                EXPECT_LE(name.x1, right.x0 - 8.f) << "the name's last letter sits on the right dot";
                continue;
            }
            const cBoundingBox face = Box(t.inOptions ? options : menu, t.button);
            const float mid = face.GetCenter().y;
            // The search is limited to the button's own width and 41 rows around its middle. A
            // label too long for its button still fails: its letters then reach the limit of the
            // search, and the span starts at face.min.x or near it, less than 16 inside.
            const sSpan ink = SpanChanged(without, with, face.min.x, mid - 20.f, face.max.x, mid + 20.f);
            ASSERT_FALSE(ink.Empty()) << "the label is drawn";
            EXPECT_GE(ink.x0, face.min.x + 16.f) << "the label fills its button to the rim";
            EXPECT_LE(ink.x1, face.max.x - 16.f) << "the label fills its button to the rim";
        }
    }
}

// The trophies' list: a description of two lines keeps clear of its
// trophy's name above it and of the next trophy's name below it.
TEST_F(GameScenesDrawTest, TrophyDescriptionsKeepClearOfTheNames)
{
    cGameObject* window = Instantiate("achievement_window", nullptr);
    ASSERT_NE(window, nullptr);
    const std::string page = "window_trophies/tabs/tab_1/view/content/page/";
    const struct {
        const char* trophy;
        const char* name;
        const char* text;  // "" for the shipped one
    } rows[] = {
        {"crystal_per_combo", "Crystal Chain", ""},
        {"crystals_per_time", "Crystal Rush",
         "Collect crystals quickly: many of them within ten seconds, in any level of any stage you play."},
        {"score_frenzy_per_level", "Frenzied",
         "Start the score frenzy several times in one level, and keep it going for as long as you can."},
        {"chips_per_combo", "Avalanche", ""},
        {"multiplier_per_level", "Multiplier", ""},
    };
    for (const auto& r : rows) {
        SetText(window, page + r.trophy + "/title", r.name);
        // An empty text here leaves the description that comes with the scene. Two trophies get a
        // long sentence instead, so that their description breaks into two lines, which is the
        // case that can come too close to the names.
        if (r.text[0] != '\0')
            SetText(window, page + r.trophy + "/text", r.text);
    }
    Advance(window, "appear", 0.5f);
    sViewImage frame;
    Draw(frame, "trophies_descriptions.png");
    // From the top of the first name (below the tabs) to the middle of the
    // last one.
    const cBoundingBox first = Box(window, page + rows[0].trophy + "/title");
    // The search begins 16 above the middle of the first name, so that its letters are covered
    // whole, and ends at the middle of the last one, which takes in the descriptions of the first
    // four trophies. The distance asked for below also shows that the last row really stands under
    // the first.
    const float top = first.GetCenter().y + 16.f;
    const float bottom = Box(window, page + rows[4].trophy + "/title").GetCenter().y;
    ASSERT_GT(top, bottom + 200.f);
    // Each screen row of the list holds name letters, description letters
    // or neither; between a name's rows and a description's stand at least
    // two empty ones.
    // Right of the trophies' cups.
    const float x0 = window->children().FindChildEx(page + rows[0].trophy)->geometry().GetCurrentWorld().GetTranslation().x + 40.f;
    // The stretch begins 40 right of the trophy's place and is 600 long, the same for all rows. It
    // must be wide enough to meet letters of both names and descriptions but must leave the cups
    // out, since their colours could be taken for text.
    const float x1 = x0 + 600.f;
    std::vector<int> kind;  // from the top: 1 name, 2 description, 3 both
    for (float y = top; y >= bottom; y -= 1.f) {
        // Names and descriptions are told apart by colour alone: kTitle and kCream differ by 92 in
        // blue, far more than the tolerance of 30. The two answers are kept as bits, so 0 is an
        // empty row and 3 one where both were found.
        const bool name = !SpanNear(frame, x0, y, x1, y, kTitle).Empty();
        const bool text = !SpanNear(frame, x0, y, x1, y, kCream).Empty();
        kind.push_back((name ? 1 : 0) | (text ? 2 : 0));
    }
    int names = 0, texts = 0;
    std::vector<float> touching;  // the screen rows where a name and a description meet
    for (size_t i = 0; i < kind.size(); ++i) {
        names += (kind[i] & 1) != 0 ? 1 : 0;
        texts += (kind[i] & 2) != 0 ? 1 : 0;
        // The rows i to i + 2 are compared. A name in row 10 and a description in row 12 have one
        // empty row between them and are reported; with the description in row 13 the rows 11 and
        // 12 are empty and nothing is. Starting at j = i also catches a single row that holds
        // both. The break keeps a row from being listed twice.
        for (size_t j = i; j < kind.size() && j <= i + 2; ++j)
            if (kind[i] != 0 && (kind[i] | kind[j]) == 3) {
                touching.push_back(top - static_cast<float>(i));
                break;
            }
    }
    // The message reads the first element, which would be wrong for an empty list, but gtest
    // evaluates what is streamed only when the check fails, and then the list has an element.
    EXPECT_TRUE(touching.empty()) << "a name and a description meet at y " << touching.front();
    // These two counts protect the check above: if no text were drawn, or in other colours, no row
    // could touch another and the test would pass without having seen anything.
    EXPECT_GT(names, 40) << "the names are drawn";
    EXPECT_GT(texts, 60) << "four descriptions, two of them of two lines, are drawn";
}

// The level's "Mix" and "?" in the screen's corner: two round buttons
// apart from each other and from the screen's edges.
TEST_F(GameScenesDrawTest, TheLevelsCornerButtonsStandApart)
{
    cGameObject* level = Instantiate("main_scene", nullptr);
    ASSERT_NE(level, nullptr);
    Advance(level, "main", 0.5f);
    // The signs are drawn in the middle of the buttons, on the very row that is read below. Their
    // pixels are not in the buttons' colours and would cut a button into several runs, so the
    // count of two would fail.
    for (const char* sign : {"default_mod_parent/shuffle/sign", "default_mod_parent/hint/sign"})
        level->children().FindChildEx(sign)->SetVisible(false);
    sViewImage frame;
    Draw(frame, "level_corner_buttons.png");
    const cBoundingBox hint = Box(level, "default_mod_parent/hint");
    const cBoundingBox shuffle = Box(level, "default_mod_parent/shuffle");
    ASSERT_LT(shuffle.GetCenter().x, hint.GetCenter().x);
    // Along the row through the middle of "?": the faces and rims of the
    // two buttons, as runs of button pixels.
    const sRGBA face = {217, 138, 38, 255}, rim = {255, 241, 201, 255};
    const float y = hint.GetCenter().y;
    std::vector<std::pair<float, float>> runs;
    // The row begins 20 left of the first button and goes on to the screen's right edge, so a
    // button that stands too far out is followed to the edge. Points that are neither face nor rim
    // are skipped and end a run by leaving a gap.
    for (float x = shuffle.min.x - 20.f; x < kWidth / 2.f; x += 1.f) {
        const sRGBA p = ScreenPixel(frame, x, y);
        if (!RgbNear(p, face, 40) && !RgbNear(p, rim, 40))
            continue;
        // A point extends the last run if it lies next to it, and one missing point is enough to
        // start another. The points 400, 401, 402 and 405 give the runs 400 to 402 and 405 to 405.
        if (runs.empty() || x > runs.back().second + 1.f)
            runs.emplace_back(x, x);
        else
            runs.back().second = x;
    }
    // The count is an assertion because the next lines read runs[0] and runs[1]. Two buttons that
    // touch or overlap along this row melt into one run and are reported here, so the gap checked
    // next is that between two separate buttons.
    ASSERT_EQ(runs.size(), 2u) << "two buttons side by side, not one on the other";
    EXPECT_GE(runs[1].first - runs[0].second, 5.f) << "the buttons touch";
    EXPECT_LE(runs[1].second, kWidth / 2.f - 7.f) << "\"?\" stands on the screen's right edge";
    // The bottom edge is measured along a single column through the middle of "?", from the
    // screen's lowest row up to the button's middle. The lowest point of the rim's colour found
    // there is the button's foot, and it must stay at least 7 above the edge, as the right side
    // does from its own.
    const sSpan column = SpanNear(frame, hint.GetCenter().x, -kHeight / 2.f, hint.GetCenter().x, y, rim, 40);
    ASSERT_FALSE(column.Empty());
    EXPECT_GE(column.y0, -kHeight / 2.f + 7.f) << "\"?\" stands on the screen's bottom edge";
}

}  // namespace
