#pragma once
// Profile: the selected player's saved game on top of the framework's
// profile (cProfileBase): progress through the levels, currencies, city
// buildings and the stars put into them, trophies, story state, tutorial
// flags, store state, named string variables, timed-level medals and the
// auto-balance steps.  The profile manager makes one per selected player
// through ProfileCreator, loads it from the player's file and saves it
// back; the bytes the profile writes there are its game record
// (profile_record.h).  Profile::m_active is the selected profile.
//
//     Profile* p = Profile::m_active;
//     p->SetVariable("global.currentStage", "2");
//     int stage = p->GetVariableInt("global.currentStage");
//     p->GetLevel().SetUpTimed(levelId);
//     p->GetStat().AddChipDestructed();
//     p->Save();                                  // the profile's file
//
// Variables are strings: integers written "%i" (the score "%lld") and read
// with the base taken from the text ("0x" hexadecimal, leading "0" octal;
// unreadable or missing is 0); booleans "true" or "false".  Names that begin
// "global." hold game-wide state.  "SCORE", "MONEY", "CRYSTALS",
// "MATCH3_LEVEL", "GAME_LEVEL" and "LEVEL_OF:" + building name are computed
// from the profile when read.
//
// Game thread only; the save of the app going to the background runs while
// the game thread waits at its frame boundary.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chip_color.h"
#include "profile_base.h"
#include "profile_record.h"
#include "panel_bonus_type.h"

class Profile : public cProfileBase {
public:
    // The selected profile, or null.
    static Profile* m_active;

    // The trophies whose thresholds OnSelect reads, in that order.
    static const char* const kTrophies[22];

    Profile();
    ~Profile() override;

    using cProfileBase::Load;
    using cProfileBase::Save;
    // The game record (profile_record.h).  A damaged record changes nothing
    // and makes the profile count as not valid.
    void Save(cStream* stream) override;
    void Load(cStream* stream, int game_data_version) override;
    // Medals won over all timed levels + "global.bonusStar_earned".
    int GetCompareProfilesValue() const override;
    void OnSelect() override;
    void OnUnselect() override;

    // A new game: everything back to its start and the default variables.
    void Restart();
    // The player starts again after the end of the game: trophies, shown
    // help, rank and score, help and the completed count carry over; expert
    // difficulty raises the modifier.
    void CompleteGame();
    // Scores and trophies to the leaderboard service.
    void SubmitData();

    // --- Variables ----------------------------------------------------------------
    std::string GetVariable(const std::string& name) const;
    // An empty value erases the name.
    void SetVariable(const std::string& name, const std::string& value);
    int GetVariableInt(const std::string& name) const;
    bool GetVariableBool(const std::string& name) const;
    void SetVariableInt(const std::string& name, int value);
    void SetVariableBool(const std::string& name, bool value);
    // The text rules of variables.
    static int ToInt(const std::string& text);
    static bool ToBool(const std::string& text) { return text == "true" || text == "1"; }

    // --- Story flags, help, special bonuses -----------------------------------------
    void flagSet(char flag) { m_record.storyFlags.insert(static_cast<signed char>(flag)); }
    void flagUnset(char flag) { m_record.storyFlags.erase(static_cast<signed char>(flag)); }
    bool flagIsSet(char flag) const { return m_record.storyFlags.count(static_cast<signed char>(flag)) != 0; }
    // True for every id once the game was completed.
    bool IsHelpShown(const std::string& id) const;
    void SetHelpShown(const std::string& id, bool shown);
    // Variable "special_bonus_<name>_<level>" = count; nothing for kind 9.
    void SetSpecialBonusTypeCount(SpecialBonusType::en kind, int level, int count);

    // --- Difficulty and auto-balance --------------------------------------------------
    void SetDifficultyLevel(int level);
    int GetAutoBalanceValue(int level_id) const;
    void SetAutoBalanceValue(int level_id, int step);
    // Adds to "global.bonusStar_earned" of the active profile and checks the
    // trophy "all_bonus_star".
    static void AddBonusStar(int n);
    // Points of the level: its score and the statistics' combo and level
    // score.
    void AddLevelScore(int points);
    // The medals of a timed level (an empty entry on first access).
    sTimedLevelSaveData& GetTimedLevelSaveData(int level_id);

    // --- Awards ---------------------------------------------------------------------------
    int getAwardLevel(const std::string& id) { return getAward(id).level; }
    sAward& getAward(const std::string& id) { return m_record.awards[id]; }
    // Raises the reached level, never lowers it.
    void addAward(const std::string& id, int level);
    void setAwardLevel(const std::string& id, int level) { getAward(id).level = level; }
    void setAward(const std::string& id, const sAward& award) { m_record.awards[id] = award; }
    // Thresholds 1..3 from "trophy/<id>/level_<n>".
    void LoadAwardLevels(const std::string& id);

    // --- Buildings, bonuses, store -------------------------------------------------------
    static std::string bonusNameToBuildingName(const std::string& bonus);
    int buildingLevel(const std::string& building) const;
    // Sets the building's level (creating its entry).
    void setBuildingStars(const std::string& building, int level);
    int bonusStars(const std::string& bonus) const;
    void setBonusStars(const std::string& bonus, int stars);
    // Upgrade level from the stars: 0, 1, 2, 2, 3, 3, 4...
    int bonusLevel(const std::string& bonus) const;
    // Star cap from the building level: 0, 1, 2, 4, 6.
    int bonusTopStars(const std::string& bonus) const;
    void setMaxBonusLevel(const std::string& bonus, int level);
    int getMaxCrystals() const { return 4 + bonusLevel("crystal_count"); }
    int GetTotalStars() const;
    // The bonuses a match of `match_size` chips may put on a chip.
    void GetBonuses(std::vector<std::string>& out, bool unlocked_only, int match_size) const;
    void MakeCurrentStoreState(sStoreState& state) const;
    void SaveState() { MakeCurrentStoreState(m_record.storeState); }
    const sStoreState& GetStoreState() const { return m_record.storeState; }
    // The stars the store shows arriving on its next opening (the store
    // state's value); the level results add the stars a level earned.
    void SetNewStars(int stars) { m_record.storeState.value = stars; }

    // --- Level helpers -----------------------------------------------------------------------
    int GetStageProgress() const { return (m_record.currentLevel - 1) / 8; }
    int GetLevelCountInStage(int) const { return 8; }
    // 8 for a stage passed, the current level's place for the current stage,
    // 0 for a stage ahead.
    int GetLevelProgressInStage(int stage) const;
    float GetSandLeakFactor() const;
    bool IsColorEnabled(eChipColor colour) const;

    // --- Fields ---------------------------------------------------------------------------------
    Match3Level& GetLevel() { return m_record.level; }
    sGameStat& GetStat() { return m_record.stat; }
    std::vector<Match3Level>& GetLevelHistory() { return m_record.levelHistory; }
    int64_t GetScore() const { return m_record.score; }
    void SetScore(int64_t score) { m_record.score = score; }
    int GetFreeStars() const { return m_record.freeStars; }
    void SetFreeStars(int stars) { m_record.freeStars = stars; }
    int GetCrystals() const { return m_record.crystals; }
    void SetCrystals(int crystals) { m_record.crystals = crystals; }
    int GetCurrentLevel() const { return m_record.currentLevel; }
    void SetCurrentLevel(int level) { m_record.currentLevel = level; }
    int GetGameLevel() const { return m_record.gameLevel; }
    void SetGameLevel(int level) { m_record.gameLevel = level; }
    std::vector<std::string>& GetPlayedSections() { return m_record.playedSections; }
    std::map<std::string, bool>& GetNameFlags() { return m_record.nameFlags; }
    const std::map<std::string, std::string>& GetVariables() const { return m_record.variables; }
    const std::map<std::string, sBuilding>& GetBuildings() const { return m_record.buildings; }
    const std::map<int32_t, sTimedLevelSaveData>& GetTimedLevelSaves() const { return m_record.timedLevels; }
    bool IsNewGame() const { return m_record.newGame; }
    // A level file from the developer command line (not saved).
    const std::string& GetEditorLevelPath() const { return m_editorLevelPath; }
    void SetEditorLevelPath(const std::string& path) { m_editorLevelPath = path; }
    const sProfileGameRecord& GetRecord() const { return m_record; }

private:
    sProfileGameRecord m_record;
    std::string m_editorLevelPath;
};

// The profile manager's creator of game profiles.
cProfileBase* ProfileCreator();
