// The shipped packs: mounted as the start-up mounts them, they hold every
// source of data/ under its name and every resource the road from the
// start to the main menu names; the configuration, the tuning and the
// texts say what the game reads of them, and every text the code names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "font_resource.h"
#include "graphics_text.h"
#include "gscene.h"
#include "magic_emitter_render.h"
#include "magic_emitter_resource.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "shader_resource.h"
#include "sound_resource.h"
#include "stderr_capture.h"
#include "support_game_bundle.h"
#include "text_manager.h"
#include "texture_resource.h"
#include "webm_movie_resource.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

class GamePacksTest : public GameBundleTest {};

template <class T>
bool Exists(const std::string& name)
{
    return Singletone<cResourceManager>::instance()->IsExists<T>(name);
}

const std::wstring& Text(const std::string& key) { return Singletone<cTextManager>::instance()->get_text(key); }

// The keys a tuning file gives, as the tuning container builds them: the
// element and attribute names below the top element joined by "/", typed
// children (with a "type") standing for their own key too.
void CollectKeys(const cXmlNode* node, const std::string& prefix, std::set<std::string>& out)
{
    for (const cXmlNode* a = node->first_attrib(); a; a = a->next())
        out.insert(prefix + a->name);
    for (const cXmlNode* child = node->first_child(); child; child = child->next()) {
        if (child->find_attrib("type"))
            out.insert(prefix + child->name);
        CollectKeys(child, prefix + child->name + "/", out);
    }
}

// The trophies: those whose levels the tuning gives, and the two that a
// screen awards at one level.
std::vector<std::string> TrophyIds()
{
    std::vector<std::string> ids;
    res_ptr<cXmlResource> params("game_params");
    if (params.empty())
        return ids;
    if (const cXmlNode* trophies = params->root()->find_child("trophy"))
        for (const cXmlNode* t = trophies->first_child(); t; t = t->next())
            ids.push_back(t->name);
    ids.push_back("more_games");
    ids.push_back("credits_viewed");
    return ids;
}

// --- The texts the code names ----------------------------------------------------------

// The source with its comments blanked out (string and character literals
// kept whole, line breaks kept).
std::string WithoutComments(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (std::size_t i = 0; i < source.size();) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '/' && next == '/') {
            while (i < source.size() && source[i] != '\n')
                ++i;
        } else if (c == '/' && next == '*') {
            const std::size_t end = source.find("*/", i + 2);
            for (std::size_t j = i; j < (end == std::string::npos ? source.size() : end + 2); ++j)
                if (source[j] == '\n')
                    out += '\n';
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (c == 'R' && next == '"' && (i == 0 || !identifier(source[i - 1]))) {
            // A raw string: R"delimiter( ... )delimiter".
            const std::size_t open = source.find('(', i + 2);
            const std::string close =
                open == std::string::npos ? std::string() : ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = open == std::string::npos ? std::string::npos : source.find(close, open);
            const std::size_t stop = end == std::string::npos ? source.size() : end + close.size();
            out.append(source, i, stop - i);
            i = stop;
        } else if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < source.size() && source[j] != c && source[j] != '\n')
                j += source[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, source.size());
            out.append(source, i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Reads a plain string literal that names a text ("name" or "section/name")
// at `at`, after blanks; moves `at` past it.
bool ReadTextName(const std::string& code, std::size_t& at, std::string& name)
{
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at])))
        ++at;
    if (at >= code.size() || code[at] != '"')
        return false;
    const std::size_t end = code.find('"', at + 1);
    if (end == std::string::npos || end == at + 1)
        return false;
    name = code.substr(at + 1, end - at - 1);
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/' || c == '.'))
            return false;
    at = end + 1;
    return true;
}

// The character after blanks at `at` ('\0' at the end); `at` moves onto it.
char NextMark(const std::string& code, std::size_t& at)
{
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at])))
        ++at;
    return at < code.size() ? code[at] : '\0';
}

// The ways the code asks for a text by its name: the text manager's getter
// in its one-argument form and the helpers over it, each with how many of
// its first arguments are text names and whether they are all it takes; a
// text object told its text ("text_id") is the other way.
struct sTextCall {
    const char* name;
    int names;
    bool alone;
};
const sTextCall kTextCalls[] = {
    {"get_text", 1, true},    {"Text", 1, true},      {"LocalText", 1, true}, {"TextUtf8", 1, true},
    {"SetCaption", 1, true},  {"ShareText", 1, true}, {"AskYesNo", 1, false},
    {"cGameMessageBox", 2, true},  // the OK box by its title's and its text's names
};

// Every text name a literal of the code asks for, with a file that asks.
std::map<std::string, std::string> TextNamesTheCodeAsksFor(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> names;
    const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (const char* folder : {"Engine", "game_source", "app"}) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root + "/" + folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string extension = it->path().extension().string();
            if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string code =
                WithoutComments(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            const std::string file = it->path().lexically_relative(root).string();
            for (const sTextCall& call : kTextCalls) {
                const std::string opening = std::string(call.name) + "(";
                for (std::size_t at = code.find(opening); at != std::string::npos; at = code.find(opening, at + 1)) {
                    if (at > 0 && (identifier(code[at - 1]) || code[at - 1] == '~'))
                        continue;
                    std::size_t pos = at + opening.size();
                    std::vector<std::string> read;
                    std::string name;
                    while (static_cast<int>(read.size()) < call.names && ReadTextName(code, pos, name)) {
                        read.push_back(name);
                        if (static_cast<int>(read.size()) < call.names && NextMark(code, pos) == ',')
                            ++pos;
                    }
                    const char after = NextMark(code, pos);
                    if (static_cast<int>(read.size()) == call.names && (after == ')' || (!call.alone && after == ',')))
                        for (const std::string& n : read)
                            names.emplace(n, file);
                }
            }
            const std::string textId = "\"text_id\"";
            for (std::size_t at = code.find(textId); at != std::string::npos; at = code.find(textId, at + 1)) {
                std::size_t pos = at + textId.size();
                std::string name;
                if (NextMark(code, pos) == ',' && ReadTextName(code, ++pos, name))
                    names.emplace(name, file);
            }
        }
    }
    return names;
}

TEST_F(GamePacksTest, MountingAndTheConfigurationLogNoError)
{
    EXPECT_EQ(m_mountLog.find("Error"), std::string::npos) << m_mountLog;
    EXPECT_EQ(m_mountLog.find("Warning"), std::string::npos) << m_mountLog;
    EXPECT_NE(m_mountLog.find("Engine is initialized."), std::string::npos) << m_mountLog;
}

TEST_F(GamePacksTest, EverySourceIsInItsPackUnderItsName)
{
    struct Case {
        const char* folder;
        const char* extension;
        bool (*exists)(const std::string&);
    } cases[] = {
        {"scenes", ".rscene", &Exists<cSceneResource>},
        {"models", ".model", &Exists<cGSceneResource>},
        {"images", ".svg", &Exists<cTextureResource>},
        {"particles", ".svg", &Exists<cTextureResource>},
        {"particles", ".ptcdesc", &Exists<cMagicEmitterResource>},
        {"shaders", ".glsl", &Exists<cShaderResource>},
        {"config", ".xml", &Exists<cXmlResource>},
        {"game", ".xml", &Exists<cXmlResource>},
        {"texts/en", ".xml", &Exists<cXmlResource>},
        {"sounds", ".sound", &Exists<cSoundResource>},
        {"movies", ".movie", &Exists<WebmMovieResourceBase>},
        {"levels", ".level", &Exists<cDataResource>},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names = SourceNames(c.folder, c.extension);
        EXPECT_FALSE(names.empty()) << c.folder;
        for (const std::string& name : names)
            EXPECT_TRUE(c.exists(name)) << c.folder << "/" << name << c.extension;
    }
}

TEST_F(GamePacksTest, TheNamesTheRoadReadsResolve)
{
    // Scenes, sounds, models, textures and shaders that the start-up, the
    // loading screen, the form flow and the menus ask for by name.
    for (const char* name : {"game_loading", "location_loading", "mb_ok", "mb_yn", "edit_box", "mainmenu", "options",
                             "profile_menu", "window_rating", "achievement_bubble", "achievement_tab",
                             "in_game_options", "tutor_match3", "tutor_match3_four", "tutor_down_right",
                             "tutor_down", "main_scene", "elder_moku", "scout_tala", "window_choice_totem",
                             "choice_picture_blue", "choice_picture_green", "window_timedstat",
                             "window_timedstat_chests", "window_timedstat_chests_level_screen", "coins_timedstat",
                             "coins_timedstat_level_screen", "window_levelstat", "tutor_window"})
        EXPECT_TRUE(Exists<cSceneResource>(name)) << "scene " << name;
    for (const char* name : {"jungle", "music_menu_1", "mainmenu", "window", "close_window", "panel_appear",
                             "panel_disappear", "button_click", "tickloop", "show_score", "progress_bar_grow",
                             "progress_bar_full", "progress_coin_rotate", "extra_star_achieved", "change_buttons",
                             "win_medal", "star_achieved", "chest_open", "endlevel"})
        EXPECT_TRUE(Exists<cSoundResource>(name)) << "sound " << name;
    EXPECT_TRUE(Exists<cGSceneResource>("achievement_tab"));
    for (const char* name : {"achievements_bubble", "particle_glow", "particle_spark", "particle_star",
                             "particle_smoke", "particle_sand", "particle_coin", "particle_ring", "particle_flare",
                             "particle_confetti", "white_totem_particle", "crystal_point", "native_white"})
        EXPECT_TRUE(Exists<cTextureResource>(name)) << "texture " << name;
    // The preloader's backdrop of each stage's level screen.
    for (int stage = 1; stage <= 5; ++stage)
        EXPECT_TRUE(Exists<cTextureResource>("match3_back_" + std::to_string(stage) + "_blurred")) << stage;
    for (const char* name : {"game_config", "system_settings", "game_params", "puzzle_levels", "levels", "medals",
                             "chip_desc", "mask", "screenplay_timed", "city_data", "match3_v2_settings"})
        EXPECT_TRUE(Exists<cXmlResource>(name)) << "xml " << name;
}

TEST_F(GamePacksTest, EveryEffectFindsEachTextureItNames)
{
    // An effect draws blank quads where a texture is missing; the kit files
    // name their textures by the file they were drawn from.
    for (const std::string& name : SourceNames("particles", ".ptcdesc")) {
        StderrCapture capture;
        cMagicEmitterRender render;
        render.SetEmitter(name);
        const std::string log = capture.Text();
        ASSERT_FALSE(render.file().empty()) << name << "\n" << log;
        EXPECT_FALSE(render.textures().empty()) << name;
        for (size_t i = 0; i < render.textures().size(); ++i)
            EXPECT_FALSE(render.textures()[i].empty()) << name << " texture " << i;
        EXPECT_EQ(log.find("failed"), std::string::npos) << name << "\n" << log;
    }
}

TEST_F(GamePacksTest, TheShadersTheGameCachesBuild)
{
    for (const char* name : {"default", "bump"}) {
        StderrCapture capture;
        res_ptr<cShaderResource> shader(name);
        const std::string log = capture.Text();
        ASSERT_FALSE(shader.empty()) << name;
        EXPECT_NE(shader->GetEffect(), nullptr) << name << "\n" << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << name << "\n" << log;
    }
}

TEST_F(GamePacksTest, TheConfigurationGivesEveryFontItsId)
{
    // Scenes name the fonts by these ids; the debug overlay uses 32.
    const std::map<int, cFontResource*>& fonts = Singletone<cGraphicsText>::instance()->GetFonts();
    for (int id : {0, 1, 2, 3, 4, 32}) {
        ASSERT_EQ(fonts.count(id), 1u) << "font " << id;
        ASSERT_NE(fonts.at(id), nullptr);
        res_ptr<cFontResource> font(fonts.at(id));
        EXPECT_GT(font->GetLineHeight(), 0) << "font " << id;
        // Every page of the font loads.
        for (const std::string& page : font->GetPageNames())
            EXPECT_TRUE(Exists<cTextureResource>(page)) << page;
    }
}

TEST_F(GamePacksTest, SystemSettingsAndTuningHoldWhatTheGameReads)
{
    res_ptr<cXmlResource> settings("system_settings");
    ASSERT_FALSE(settings.empty());
    const cXmlNode* meter = settings->root()->find_attrib("one_meter_size_in_pixels");
    ASSERT_NE(meter, nullptr);
    EXPECT_GT(std::atof(meter->value.c_str()), 0.0);

    // The first definition of a tuning key wins: no key may come from both
    // files, or one file's value would silently lose.
    std::set<std::string> params, puzzles;
    res_ptr<cXmlResource> paramsXml("game_params"), puzzlesXml("puzzle_levels");
    ASSERT_FALSE(paramsXml.empty());
    ASSERT_FALSE(puzzlesXml.empty());
    CollectKeys(paramsXml->root(), "", params);
    CollectKeys(puzzlesXml->root(), "", puzzles);
    EXPECT_FALSE(params.empty());
    EXPECT_NE(puzzles.count("puzzle_levels/l1/round1/count"), 0u);
    for (const std::string& key : puzzles)
        EXPECT_EQ(params.count(key), 0u) << key;
    // What the level results read: the crystal's points by the upgrade's
    // level, and the auto-balance's bounds by stage.
    for (int level = 0; level <= 4; ++level)
        EXPECT_NE(params.count("level_time/l" + std::to_string(level)), 0u) << level;
    for (int stage = 1; stage <= 5; ++stage)
        for (const char* bound : {"autoBalance/complicateOnFails/stage", "autoBalance/stayOnFails/stage"})
            EXPECT_NE(params.count(bound + std::to_string(stage)), 0u) << bound << stage;
    // What the bonuses on chips read, by upgrade level, and the colour
    // discard's timing.
    for (int level = 1; level <= 4; ++level)
        for (const char* key : {"hint_bonus/l", "score_multiplier/l", "time_adder_bonus/l"})
            EXPECT_NE(params.count(key + std::to_string(level)), 0u) << key << level;
    for (const char* key : {"color_discard/end_delay", "color_discard/show_time", "color_discard/hide_time"})
        EXPECT_NE(params.count(key), 0u) << key;
}

TEST_F(GamePacksTest, TheTextsOfTheRoadAndTheWindowsAreThere)
{
    for (const char* key :
         {"game_title", "exit_title", "quit_game", "player", "default_player_name", "tutor_store_empty_slot",
          "enter_title", "enter_your_name", "profile_welcome_0", "profile_welcome_1", "delete_profile_title",
          "delete_profile_text_0", "delete_profile_text_1", "name_conflict_title", "name_conflict_text", "rename",
          "sound_error_title", "sound_error_text", "window_mode_title", "window_mode_text", "support",
          "tell_a_friend/support", "tell_a_friend/tell_a_friend_1", "subscribe", "not_supported", "loading",
          "continue_match3_text", "twitter_not_sent", "tutor_star", "tutor_progress",
          "enjoy_five_match3_two_seconds", "enjoy_three_bonuses", "enjoy_three_match_crystals", "enjoy_five_chips",
          "enjoy_seven_chips", "enjoy_double_match3", "enjoy_three_crystals", "enjoy_two_crystals"})
        EXPECT_FALSE(Text(key).empty()) << key;
    EXPECT_NE(Text("tell_a_friend/tell_a_friend_2").find(L"%link%"), std::wstring::npos);
    // The level results' share texts carry the total.
    for (const char* key : {"tellafriend_1", "twitter"})
        EXPECT_NE(Text(key).find(L"%score%"), std::wstring::npos) << key;

    // The preloader counts its tips from 1 up to the first gap, at most 99.
    int tips = 0;
    while (tips < 99 && !Text("loading_hint_text_" + std::to_string(tips + 1)).empty())
        ++tips;
    EXPECT_GE(tips, 3);
    EXPECT_LT(tips, 99);
    for (int n = tips + 2; n <= 99; ++n)
        EXPECT_TRUE(Text("loading_hint_text_" + std::to_string(n)).empty()) << "a tip after the gap: " << n;

    // Every trophy has its name, its goal and a short text per level (the
    // bubble drops a popup whose short text is missing).
    const std::vector<std::string> trophies = TrophyIds();
    EXPECT_EQ(trophies.size(), 24u);
    for (const std::string& id : trophies) {
        for (const char* suffix : {"_name", "_0", "_mini_1", "_mini_2", "_mini_3"})
            EXPECT_FALSE(Text("achievements/" + id + suffix).empty()) << id << suffix;
    }
}

TEST_F(GamePacksTest, EveryTextTheCodeNamesIsThere)
{
    const std::map<std::string, std::string> names = TextNamesTheCodeAsksFor(std::string(GAME_DATA_SOURCE_DIR) + "/..");
    // The scan reads the code: names of the engine, the game and the app's
    // services are among those it found.
    for (const char* known : {"profile_damaged_title", "profile_damaged_text", "exit_title", "window_mode_text",
                              "puzzle_round_win", "chest_empty_text", "rename", "nag_screen/earn_reward"})
        EXPECT_NE(names.count(known), 0u) << known;
    for (const auto& name : names)
        EXPECT_FALSE(Text(name.first).empty()) << "\"" << name.first << "\" asked for in " << name.second;
    // The damaged-profile box names the player.
    EXPECT_NE(Text("profile_damaged_text").find(L"%1"), std::wstring::npos);
}

TEST_F(GamePacksTest, TheIntroMovieAndTheSoundsRead)
{
    res_ptr<WebmMovieResourceBase> intro("retina_intro");
    ASSERT_FALSE(intro.empty());
    ASSERT_NE(intro->video(), nullptr);
    sRect size;
    intro->video()->GetSize(size);
    EXPECT_EQ(size.right - size.left, 512);
    EXPECT_EQ(size.bottom - size.top, 384);
    for (const std::string& name : SourceNames("sounds", ".sound")) {
        res_ptr<cSoundResource> sound(name);
        ASSERT_FALSE(sound.empty()) << name;
        ASSERT_NE(sound->GetReader(), nullptr) << name;
        ASSERT_NE(sound->GetReader()->GetFormat(), nullptr) << name;
        EXPECT_GT(sound->GetReader()->GetFormat()->samplesPerSec, 0u) << name;
    }
}

}  // namespace
