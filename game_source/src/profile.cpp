/*
 * Holds one player's saved game record and the operations on it: named variables, buildings and
 * their stars, awards, help flags and level settings. Load and Save pass the whole record through
 * the profile_record functions. OnSelect makes a profile the active one, tells the hooks and fills
 * in the award thresholds, which the record does not store. Many settings live as text in the
 * variables map, so the typed getters and setters all go through GetVariable and SetVariable.
 * Hooks may be unset and are tested before each call.
 */
#include "profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "converter.h"
#include "game_center_api.h"
#include "game_core_hooks.h"
#include "game_variables.h"
#include "levels.h"
#include "log.h"
#include "platform.h"
#include "platform_manager.h"
#include "xml_parameters.h"

// Indexed by SpecialBonusType::en. The names become part of variable names that are saved with the
// profile, so changing one cuts off the counts stored under the old name.
const char* const SpecialBonusType::BONUS_NAMES[SpecialBonusType::COUNT] = {
    "explosion_detonator", "explosion_linear", "explosion_discard", "super_totem",
    "score_multiplier",    "random_bonus",     "crystals",          "add_score",
};

Profile* Profile::m_active = nullptr;

// These ids are the keys of m_record.awards, the names in the "trophy/" parameters and part of the
// achievement ids, so they have to agree in all three places.
const char* const Profile::kTrophies[22] = {
    "crystal_per_combo",           "crystals_per_time",        "score_frenzy_per_level",
    "chips_per_combo",             "multiplier_per_level",     "score_per_level",
    "score_frenzy_count",          "total_chips_destructed",   "total_crystals",
    "total_score_count",           "medals_count",             "stage_complete",
    "missing_match3_per_time",     "missing_medal_level_count", "crystal_unbreak_level_count",
    "door_click_count",            "progress_bar_click_count", "all_chips_destructed",
    "stage_complete_in_first_time", "all_bonus_star",          "all_gold_achievement",
    "double_score_frenzy",
};

namespace {

std::string IntText(long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    return text;
}

// The buildings of the city data, in name order.
std::vector<sCityBuildingInfo> CityBuildings()
{
    // Without the hook the list is empty, and every bonus then counts as having no building.
    std::vector<sCityBuildingInfo> buildings;
    if (GetGameCoreHooks().city_buildings != nullptr)
        GetGameCoreHooks().city_buildings(buildings);
    return buildings;
}

// Leaderboards take unsigned 32-bit scores.
unsigned long LeaderboardScore(long long score)
{
    // Clamps before the cast, so a negative score is sent as 0 and one above 4294967295 as
    // 4294967295 instead of wrapping round.
    return static_cast<unsigned long>(std::max<long long>(0, std::min<long long>(score, UINT32_MAX)));
}

const char kColourDiscardBonus[] = "color_discard_bonus";
const char kHintBonus[] = "hint_bonus";

}  // namespace

cProfileBase* ProfileCreator() { return new Profile; }

Profile::Profile() { Restart(); }

Profile::~Profile()
{
    // Clears the shared pointer only if it points here, so destroying an unselected profile leaves
    // the active one selected.
    if (m_active == this)
        m_active = nullptr;
}

// ---------------------------------------------------------------------------
// New game, end of the game
// ---------------------------------------------------------------------------

void Profile::Restart()
{
    // Brings the record to the state of a new game; the constructor and CompleteGame both rely on
    // it. The variables are cleared before the defaults are written, so a variable missing from
    // the table below is gone afterwards and reads as empty text or 0.
    sProfileGameRecord& r = m_record;
    r.score = 0;
    r.freeStars = 0;
    r.crystals = 0;
    r.currentLevel = 1;
    r.gameLevel = 0;
    r.buildings.clear();
    r.awards.clear();
    r.variables.clear();
    r.nameFlags.clear();
    r.storyFlags.clear();
    r.playedSections.clear();
    r.shownHelp.clear();
    r.timedLevels.clear();
    r.autoBalance.clear();
    r.level.Reset();
    r.stat.Reset();
    r.levelHistory.clear();
    // Room for 50 undo steps is set aside up front, so the vector does not move its level records,
    // each with its own board, until it grows past that.
    r.levelHistory.reserve(50);
    r.newGame = true;
    r.storeState = sStoreState();

    static const char* const kDefaults[][2] = {
        {"global.bronzeMedalCount", "0"},
        {"global.silverMedalCount", "0"},
        {"global.goldMedalCount", "0"},
        {"global.currentStage", "0"},
        {"global.stageScreenOpened", "false"},
        {"global.animateProgressToLevel", "1"},
        {"global.animateProgressToStage", "0"},
        {"global.medalsCount", "0"},
        {"global.levelsWithoutFail", "0"},
        {"global.levelsWithoutMedals", "0"},
        {"global.levelsWithoutMedalsMarketing", "0"},
        {"global.levelsWithoutCrystals", "0"},
        {"global.doorClickCount", "0"},
        {"global.progressBarClickCount", "0"},
        {"global.levelsWithoutMedalsPerStage", "0"},
        {"global.bonusStar_earned", "0"},
        {"global.difficultyModifier", "0"},
        {"global.difficultyLevel", "0"},
        {"global.difficultyLevelChoosed", "false"},
        {"global.autoBalanceLevel", "0"},
        {"global.autoBalanceLevelsWithoutMedals", "0"},
        {"global.preloaderHintId", "0"},
        {"global.puzzleLevel", "0"},
        {"global.gameCompletedCount", "0"},
        {"global.helpWindowShowed", "false"},
        {"global.doDoubleScore", "false"},
    };
    for (const auto& entry : kDefaults)
        SetVariable(entry[0], entry[1]);
    // Each chip colour gets its own pair of flags, with the colour's number at the end of the
    // name: colour 2 has "global.spawnSpecificColor2" and "global.spawnSpecificColorUsed2".
    for (int c = 0; c < CHIP_COLOR_COUNT; ++c) {
        SetVariable("global.spawnSpecificColor" + std::to_string(c), "false");
        SetVariable("global.spawnSpecificColorUsed" + std::to_string(c), "false");
    }
}

void Profile::CompleteGame()
{
    // Whatever outlives the finished game is copied out first, because Restart wipes the record.
    // The awards and shown help are copies for the same reason; references would be empty after
    // the call.
    const int completed = GetVariableInt("global.gameCompletedCount");
    const int modifier = GetVariableInt("global.difficultyModifier");
    const int difficulty = GetVariableInt("global.difficultyLevel");
    const int rank = GetVariableInt("global.playerRank");
    // Parsed as long long rather than through GetVariableInt, which would cap the score at
    // INT_MAX.
    const long long score = std::strtoll(GetVariable("global.playerScore").c_str(), nullptr, 10);
    const std::string help = ToBool(GetVariable("global.helpWindowShowed")) ? "true" : "false";
    const std::map<std::string, sAward> awards = m_record.awards;
    const std::set<std::string> shown = m_record.shownHelp;

    Restart();

    // The modifier goes on only when the finished game was at difficulty 1: a modifier of 2
    // becomes 3. At other difficulties it stays at the "0" that Restart wrote.
    SetVariableInt("global.gameCompletedCount", completed + 1);
    if (difficulty == 1)
        SetVariableInt("global.difficultyModifier", modifier + 1);
    SetVariable("global.difficultyLevel", "1");
    SetVariable("global.difficultyLevelChoosed", "true");
    SetVariableInt("global.playerRank", rank);
    SetVariable("global.playerScore", IntText(score));
    SetVariable("global.helpWindowShowed", help);
    m_record.awards = awards;
    m_record.shownHelp = shown;
    // Comes last, when the difficulty variables hold their new values.
    Singletone<Levels>::instance()->RecomputeDifficulty();
}

void Profile::SubmitData()
{
    // Sends three scores and then one achievement for each award level reached. An award at level
    // 2 sends its id with "_1" and "_2", each at 100 percent.
    GameCenterAPI* service = Singletone<GameCenterAPI>::instance();
    const std::string bundle = GetFullBundleName();
    const GameCenterAPIConsts::API api = static_cast<GameCenterAPIConsts::API>(0);
    const sGameStat& stat = m_record.stat;
    service->SubmitHighscore(LeaderboardScore(stat.m_bestCombo[sGameStat::KIND_SCORE]), bundle + ".OneCombo", api);
    service->SubmitHighscore(LeaderboardScore(m_record.score), bundle + ".TotalScore", api);
    service->SubmitHighscore(LeaderboardScore(stat.m_bestLevelScore), bundle + ".OneLevel", api);
    // A trophy has three levels; a larger number read from a damaged file
    // does not send more.
    for (const auto& award : m_record.awards)
        for (int n = 1; n <= std::min(award.second.level, 3); ++n)
            service->SubmitAchievement(bundle + "." + award.first + "_" + std::to_string(n), api, 100.f);
}

// ---------------------------------------------------------------------------
// Record, selection
// ---------------------------------------------------------------------------

void Profile::Save(cStream* stream)
{
    if (stream != nullptr)
        WriteGameRecord(stream, m_record);
}

void Profile::Load(cStream* stream, int)
{
    // ReadGameRecord works on a copy, so after a failure m_record is still what it was before the
    // call. A null or empty stream counts as success and also changes nothing.
    if (!ReadGameRecord(stream, m_record)) {
        std::string player;
        converter::convert(name(), player);
        LOG_ERROR("GameProfile: the game record of \"%s\" is damaged; the profile keeps its state", player.c_str());
        RejectLoadedRecord();
    }
}

// The value is the medals of all timed levels plus the earned bonus stars: levels with 3 and 2
// medals and 4 stars give 9. A missing star variable counts as 0.
int Profile::GetCompareProfilesValue() const
{
    int medals = 0;
    for (const auto& entry : m_record.timedLevels)
        medals += entry.second.CountMedals();
    const auto it = m_record.variables.find("global.bonusStar_earned");
    return medals + (it != m_record.variables.end() ? ToInt(it->second) : 0);
}

void Profile::OnSelect()
{
    // The profile becomes active before the hooks run, so code they call already finds it in
    // m_active.
    m_active = this;
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    if (hooks.reset_screenplay != nullptr)
        hooks.reset_screenplay();
    if (hooks.profile_changed != nullptr)
        hooks.profile_changed();
    Singletone<Levels>::instance()->RecomputeDifficulty();
    Singletone<cGameVariables>::instance()->m_properties.Set("system_cursor", "true");
    // Thresholds are not part of the saved record and reading one resets them, so they are loaded
    // on each selection. This also creates an entry for each trophy the record lacks.
    for (const char* trophy : kTrophies)
        LoadAwardLevels(trophy);
}

void Profile::OnUnselect()
{
    // The story takes back its open section on the profile it changed.
    if (m_active == this && GetGameCoreHooks().rollback_screenplay != nullptr)
        GetGameCoreHooks().rollback_screenplay();
    // Cleared only after the rollback, which still needs the active profile.
    m_active = nullptr;
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

int Profile::ToInt(const std::string& text)
{
    // Base 0 lets the prefix choose the number system: "0x1F" is 31 and "010" is 8, not 10. Text
    // without a leading number gives 0, and values beyond int are clamped, so "3000000000" gives
    // 2147483647.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// The fixed names read fields of the record and come before the map, so a map entry with the same
// name is not seen here. "LEVEL_OF:" plus a building key gives that building's level; an unknown
// building is logged and gives empty text, as does an unset variable.
std::string Profile::GetVariable(const std::string& name) const
{
    const sProfileGameRecord& r = m_record;
    if (name == "SCORE")
        return IntText(r.score);
    if (name == "MONEY")
        return IntText(r.freeStars);
    if (name == "CRYSTALS")
        return IntText(r.crystals);
    if (name == "MATCH3_LEVEL")
        return IntText(r.currentLevel);
    if (name == "GAME_LEVEL")
        return IntText(r.gameLevel);
    static const std::string kLevelOf = "LEVEL_OF:";
    if (name.compare(0, kLevelOf.size(), kLevelOf) == 0) {
        const std::string building = name.substr(kLevelOf.size());
        const auto it = r.buildings.find(building);
        if (it == r.buildings.end()) {
            LOG_ERROR("GameProfile: No such building: \"%s\"", building.c_str());
            return std::string();
        }
        return IntText(it->second.level);
    }
    const auto it = r.variables.find(name);
    return it != r.variables.end() ? it->second : std::string();
}

// Storing empty text removes the entry, so a variable set to "" and one never set are the same to
// readers and in the saved record.
void Profile::SetVariable(const std::string& name, const std::string& value)
{
    if (value.empty())
        m_record.variables.erase(name);
    else
        m_record.variables[name] = value;
}

int Profile::GetVariableInt(const std::string& name) const { return ToInt(GetVariable(name)); }

bool Profile::GetVariableBool(const std::string& name) const { return ToBool(GetVariable(name)); }

void Profile::SetVariableInt(const std::string& name, int value) { SetVariable(name, IntText(value)); }

void Profile::SetVariableBool(const std::string& name, bool value) { SetVariable(name, value ? "true" : "false"); }

// ---------------------------------------------------------------------------
// Help, special bonuses, difficulty, medals
// ---------------------------------------------------------------------------

bool Profile::IsHelpShown(const std::string& id) const
{
    // Once a game has been completed, all help counts as shown, whatever shownHelp holds.
    return GetVariableInt("global.gameCompletedCount") != 0 || m_record.shownHelp.count(id) != 0;
}

void Profile::SetHelpShown(const std::string& id, bool shown)
{
    if (shown)
        m_record.shownHelp.insert(id);
    else
        m_record.shownHelp.erase(id);
}

void Profile::SetSpecialBonusTypeCount(SpecialBonusType::en kind, int level, int count)
{
    // The range check guards the index into BONUS_NAMES. The kind named "crystals" at level 2 is
    // stored as "special_bonus_crystals_2".
    if (kind < 0 || kind >= SpecialBonusType::COUNT)
        return;
    SetVariableInt(std::string("special_bonus_") + SpecialBonusType::BONUS_NAMES[kind] + "_" + std::to_string(level),
                   count);
}

// The streak counters restart at 0 so that results from the old difficulty do not count towards
// the new one. The levels are recomputed after the new value is stored.
void Profile::SetDifficultyLevel(int level)
{
    SetVariable("global.levelsWithoutMedals", "0");
    SetVariable("global.levelsWithoutFail", "0");
    SetVariableInt("global.difficultyLevel", level);
    Singletone<Levels>::instance()->RecomputeDifficulty();
}

// The list only reaches as far as the highest id ever set; ids beyond it, and negative ones, read
// as 0.
int Profile::GetAutoBalanceValue(int level_id) const
{
    if (level_id < 0 || static_cast<std::size_t>(level_id) >= m_record.autoBalance.size())
        return 0;
    return m_record.autoBalance[static_cast<std::size_t>(level_id)];
}

void Profile::SetAutoBalanceValue(int level_id, int step)
{
    if (level_id < 0 || level_id > Levels::kMaxId)
        return;
    // Grows the list on demand and fills the gap with 0: setting id 4 in an empty list makes five
    // entries. The check against kMaxId bounds that growth.
    const std::size_t index = static_cast<std::size_t>(level_id);
    if (index >= m_record.autoBalance.size())
        m_record.autoBalance.resize(index + 1, 0);
    m_record.autoBalance[index] = step;
}

// The total is kept on the selected profile, not necessarily on this one; with none selected the
// call does nothing. The trophy check gets the new total, not the n stars just added.
void Profile::AddBonusStar(int n)
{
    if (m_active == nullptr)
        return;
    const int total = m_active->GetVariableInt("global.bonusStar_earned") + n;
    m_active->SetVariableInt("global.bonusStar_earned", total);
    CheckWinTrophyGreater("all_bonus_star", total);
}

// Counts the points for the level in play and in the statistics; m_record.score is left as it is.
void Profile::AddLevelScore(int points)
{
    m_record.level.m_score += points;
    m_record.stat.AddScore(points);
}

// Asking for a level without an entry creates an empty one, which is saved from then on. The
// reference stays valid while other levels are added, as timedLevels keeps its entries in place.
sTimedLevelSaveData& Profile::GetTimedLevelSaveData(int level_id) { return m_record.timedLevels[level_id]; }

// ---------------------------------------------------------------------------
// Awards
// ---------------------------------------------------------------------------

void Profile::addAward(const std::string& id, int level)
{
    sAward& award = getAward(id);
    // An award level can only rise here: adding level 1 to an award at level 3 leaves 3.
    award.level = std::max(award.level, static_cast<int32_t>(level));
}

// Levels count from 1 in the parameters and from 0 in the array, so
// "trophy/total_crystals/level_1" goes to thresholds[0].
void Profile::LoadAwardLevels(const std::string& id)
{
    sAward& award = getAward(id);
    XmlParameters* params = Singletone<XmlParameters>::instance();
    for (int n = 1; n <= 3; ++n)
        award.thresholds[n - 1] = params->GetInt("trophy/" + id + "/level_" + std::to_string(n));
}

// ---------------------------------------------------------------------------
// Buildings, bonuses, store
// ---------------------------------------------------------------------------

std::string Profile::bonusNameToBuildingName(const std::string& bonus)
{
    // The first building with this bonus wins. Callers take the empty answer as "no such
    // building".
    for (const sCityBuildingInfo& building : CityBuildings())
        if (building.bonus == bonus)
            return building.name;
    return std::string();
}

int Profile::buildingLevel(const std::string& building) const
{
    const auto it = m_record.buildings.find(building);
    return it != m_record.buildings.end() ? it->second.level : 0;
}

// Writes the building's level and creates the entry if needed; its stars field is written by
// setBonusStars.
void Profile::setBuildingStars(const std::string& building, int level)
{
    sBuilding& entry = m_record.buildings[building];
    entry.name = building;
    entry.level = level;
}

// Looks the bonus up through its building, since stars are stored per building. No building, or
// one without an entry yet, gives 0.
int Profile::bonusStars(const std::string& bonus) const
{
    const std::string building = bonusNameToBuildingName(bonus);
    if (building.empty())
        return 0;
    const auto it = m_record.buildings.find(building);
    return it != m_record.buildings.end() ? it->second.stars : 0;
}

void Profile::setBonusStars(const std::string& bonus, int stars)
{
    const std::string building = bonusNameToBuildingName(bonus);
    if (building.empty())
        return;
    sBuilding& entry = m_record.buildings[building];
    entry.name = building;
    entry.stars = stars;
}

// Turns stars into a level: 0 to 2 stand for themselves, 3 is still level 2, 4 and 5 give 3, and 6
// or more give 4.
int Profile::bonusLevel(const std::string& bonus) const
{
    const int s = bonusStars(bonus);
    if (s <= 2)
        return s;
    if (s == 3)
        return 2;
    if (s <= 5)
        return 3;
    return 4;
}

namespace {

// Gives the star count at which bonusLevel reaches the building's level: level 3 needs 4 stars and
// level 4 needs 6, while lower levels equal their stars.
int TopStarsOfBuildingLevel(int level)
{
    if (level == 3)
        return 4;
    if (level == 4)
        return 6;
    return level;
}

}  // namespace

int Profile::bonusTopStars(const std::string& bonus) const
{
    const std::string building = bonusNameToBuildingName(bonus);
    const auto it = m_record.buildings.find(building);
    if (building.empty() || it == m_record.buildings.end())
        return 0;
    return TopStarsOfBuildingLevel(it->second.level);
}

void Profile::setMaxBonusLevel(const std::string& bonus, int level)
{
    const int value = level <= 2 ? level : (level == 3 ? 4 : 6);
    setBuildingStars(bonusNameToBuildingName(bonus), value);
}

int Profile::GetTotalStars() const
{
    // Adds the unspent stars to those placed in buildings, so moving a star from one to the other
    // keeps the total.
    int total = m_record.freeStars;
    for (const auto& entry : m_record.buildings)
        total += entry.second.stars;
    return total;
}

void Profile::GetBonuses(std::vector<std::string>& out, bool unlocked_only, int match_size) const
{
    std::vector<std::string> registered;
    if (GetGameCoreHooks().bonus_names != nullptr)
        GetGameCoreHooks().bonus_names(registered);
    // The set drops duplicates and puts the names in order. With unlocked_only, a bonus needs at
    // least one star to enter.
    std::set<std::string> names;
    for (const std::string& bonus : registered)
        if (!unlocked_only || bonusStars(bonus) > 0)
            names.insert(bonus);
    // A match of 5 or more offers just the two special bonuses, as far as they are in the set; a
    // match of 4 offers everything except them. If neither special one is there, the fallback
    // below offers the whole set. That fallback tests `out`, so callers should pass it in empty.
    if (match_size >= 5) {
        if (names.count(kColourDiscardBonus) != 0)
            out.push_back(kColourDiscardBonus);
        if (names.count(kHintBonus) != 0)
            out.push_back(kHintBonus);
    }
    if (match_size == 4) {
        names.erase(kColourDiscardBonus);
        names.erase(kHintBonus);
    }
    if (out.empty())
        out.assign(names.begin(), names.end());
}

// Sets a cap for each building's bonus; caps already in `state` under other names stay.
void Profile::MakeCurrentStoreState(sStoreState& state) const
{
    state.value = 0;
    for (const sCityBuildingInfo& building : CityBuildings())
        state.caps[building.bonus] = bonusTopStars(building.bonus);
}

// ---------------------------------------------------------------------------
// Level helpers
// ---------------------------------------------------------------------------

int Profile::GetLevelProgressInStage(int stage) const
{
    // A stage has 8 levels and level numbers start at 1. At level 12, stage 0 is complete (8 < 12)
    // and gives 8, while stage 1 gives (12 - 1) % 8 = 3 levels done. At level 16 stage 1 gives 7,
    // because its last level is still to be won.
    if (stage * 8 + 8 < m_record.currentLevel)
        return 8;
    if (stage > GetStageProgress())
        return 0;
    return (m_record.currentLevel - 1) % 8;
}

float Profile::GetSandLeakFactor() const
{
    // A level number without a timed description gives 1, which leaves a product unchanged.
    const TimedLevelDesc* level = Singletone<Levels>::instance()->FindTimedById(m_record.level.m_levelNumber);
    return level != nullptr ? level->sandLeakFactor : 1.f;
}

bool Profile::IsColorEnabled(eChipColor colour) const
{
    return !(colour == CHIP_YELLOW && Singletone<PlatformManager>::instance()->IsSmallScreen());
}
