// The result of a finished timed level, worked out once per run of the
// results form and written into the active profile: score and crystal
// bonus, the medal won (at most one a play), the bar toward the next mark,
// the stars, the next level, and the counters behind the auto-balance, the
// tutorials and the analytics.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "game_core_hooks.h"
#include "input.h"
#include "levels.h"
#include "profile.h"
#include "profile_manager.h"
#include "timed_stats_form.h"
#include "xml_parameters.h"

namespace {

Profile& Player() { return *Profile::m_active; }

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

void AddToVariable(const std::string& name, int amount)
{
    Player().SetVariableInt(name, Player().GetVariableInt(name) + amount);
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

int64_t Points(int thousands) { return static_cast<int64_t>(thousands) * 1000; }

bool AllWon(const TimedLevelDesc& desc, const sTimedLevelSaveData& save)
{
    for (std::size_t i = 0; i < desc.medals.size(); ++i)
        if (!save.HasMedal(static_cast<int>(i)))
            return false;
    return true;
}

}  // namespace

// Stage A: the score, the crystals and the total.
void TimedStatsForm::EvaluateScore()
{
    Player().GetStat().OnLevelEnd();
    const Match3Level& level = Player().GetLevel();
    m_score = level.m_score;
    m_crystals = static_cast<int>(level.m_collectedColors.size());

    XmlParameters* params = Singletone<XmlParameters>::instance();
    m_crystalValue = params->GetInt(Numbered("level_time/l", Player().bonusLevel("level_time")));
    switch (SpecialBonusLevel(SpecialBonusType::CRYSTALS)) {
    case 1: m_crystalValue += 300; break;
    case 2: m_crystalValue += 500; break;
    case 3: m_crystalValue += 1000; break;
    default: break;
    }
    m_crystalMultiplier = CrystalMultiplier(m_crystals);
    m_crystalBonus = ClampToInt(static_cast<int64_t>(m_crystalValue) * m_crystals * m_crystalMultiplier);
    m_total = ClampToInt(static_cast<int64_t>(m_score) + m_crystalBonus);
    int32_t& bestTotal = Player().GetStat().m_bestLevelScore;
    bestTotal = std::max(bestTotal, m_total);
}

// Stage A, last step: the developer's shortcuts.
void TimedStatsForm::ApplyCheats(const TimedLevelDesc& desc)
{
    if (!Singletone<cProfileManager>::instance()->IsCheats())
        return;
    const cInput* input = Singletone<cInput>::instance();
    if (input->IsHeld(DEVICE_KEYBOARD, input_const::KEY_END) || m_allMedalsRequest) {
        m_allMedalsRequest = false;
        sTimedLevelSaveData& save = Player().GetTimedLevelSaveData(desc.id);
        save.m_medals.clear();
        save.m_wonOrder.clear();
        for (std::size_t i = 0; i + 1 < desc.medals.size(); ++i)
            save.AddMedal(static_cast<int>(i));
        m_total = 1000000;
    }
    if (input->IsHeld(DEVICE_KEYBOARD, input_const::KEY_HOME))
        Player().SetVariable("global.levelsWithoutMedals", "10");
}

// Stage B, first steps: the highest medal the total reaches that is not won
// yet (the lower index between equal scores) is won; one a play.
void TimedStatsForm::ChooseNewMedal(const TimedLevelDesc& desc)
{
    sTimedLevelSaveData& save = Player().GetTimedLevelSaveData(desc.id);
    m_newMedal = -1;
    for (std::size_t i = 0; i < desc.medals.size(); ++i) {
        const int score = desc.medals[i];
        if (Points(score) > m_total || save.HasMedal(static_cast<int>(i)))
            continue;
        if (m_newMedal < 0 || score > desc.medals[static_cast<std::size_t>(m_newMedal)])
            m_newMedal = static_cast<int>(i);
    }
    if (m_newMedal >= 0)
        save.AddMedal(m_newMedal);
}

// Stage B, the rest: the bar, the stars, the next level and the
// auto-balance step of a new stage.
int TimedStatsForm::EvaluateMedals(const TimedLevelDesc& desc, bool& allWon)
{
    sTimedLevelSaveData& save = Player().GetTimedLevelSaveData(desc.id);
    const int m = static_cast<int>(desc.medals.size());

    // The bar has m + 1 equal sections, one per medal and the last for the
    // star; the section the total is in fills in proportion to its points.
    int below = -1;
    for (int i = 0; i < m; ++i)
        if (Points(desc.medals[static_cast<std::size_t>(i)]) < m_total &&
            (below < 0 || desc.medals[static_cast<std::size_t>(i)] > desc.medals[static_cast<std::size_t>(below)]))
            below = i;
    const double lower = below < 0 ? 0.0 : desc.medals[static_cast<std::size_t>(below)];
    const double upper = below + 1 < m ? desc.medals[static_cast<std::size_t>(below + 1)] : desc.star;
    // A section whose upper mark is not above its lower one (equal medals,
    // or no star above the top medal) counts as full.
    const double share = upper > lower ? (m_total * 0.001 - lower) / (upper - lower) : 1.0;
    m_progress = static_cast<float>(std::min(1.0, ((below + 1) + share) / (m + 1)));

    allWon = AllWon(desc, save);
    int stars = 0;
    if (allWon && m_newMedal >= 0) {
        // A replay of an earlier level never takes the player back.
        Player().SetCurrentLevel(std::max(Player().GetCurrentLevel(), desc.id + 1));
        Player().SetVariableInt("global.animateProgressToLevel", desc.id + 1);
        stars = 1;
    }
    if (m_levelHasStar && !save.m_flag) {
        if (m_progress >= 1.f) {
            save.m_flag = true;
            m_starWonNow = true;
            Profile::AddBonusStar(1);
            ++stars;
        } else {
            AddToVariable(Numbered("global.starAttempt", desc.id), 1);
        }
    }
    Player().SetFreeStars(Player().GetFreeStars() + stars);
    // The store may not have shown the stars of an earlier level yet.
    Player().SetNewStars(Player().GetStoreState().value + stars);

    m_notComplete = !allWon;
    m_nothingLeft = allWon && m_newMedal < 0 && (save.m_flag || !m_levelHasStar);

    int autoBalance = Player().GetVariableInt("global.autoBalanceLevel");
    if ((m_newMedal >= 0 || m_notComplete) && !m_nothingLeft &&
        Player().GetVariableInt("global.currentStage") < Player().GetStageProgress()) {
        Player().SetVariableInt("global.animateProgressToStage", Player().GetStageProgress());
        if (autoBalance > 0)
            autoBalance /= 2;
    }
    if (m > 0 && !save.HasMedal(m - 1))
        AddToVariable(Numbered("global.lastMedalAttempt", desc.id), 1);
    return autoBalance;
}

// Stage C: the counters of plays without medals, the medals, the crystals,
// and the auto-balance when the level is complete.
void TimedStatsForm::EvaluateCounters(const TimedLevelDesc& desc, bool allWon, int autoBalance)
{
    const sTimedLevelSaveData& save = Player().GetTimedLevelSaveData(desc.id);
    const bool missed = m_newMedal < 0 && m_notComplete && !m_nothingLeft;
    if (missed) {
        const int v = Player().GetVariableInt("global.levelsWithoutMedals");
        Player().SetVariableInt("global.levelsWithoutMedals", v + 1);
        if (v > 3 && desc.id < 12)
            Player().SetVariable("global.doDoubleScore", "true");
        AddToVariable("global.levelsWithoutMedalsMarketing", 1);
    }
    if (m_newMedal >= 0) {
        const int top = static_cast<int>(desc.medals.size()) - 1;
        bool lowerWon = false;
        for (int i = 0; i < top; ++i)
            lowerWon = lowerWon || save.HasMedal(i);
        if (top < 1 || !lowerWon)
            AddToVariable("global.levelsWithoutFail", 1);
        else if (save.CountMedals() == 1)
            Player().SetVariableInt("global.levelsWithoutFail", 0);
        AddToVariable("global.medalsCount", 1);
        Player().SetVariableInt("global.levelsWithoutMedals", 0);
    }
    if (m_crystals == 0)
        AddToVariable("global.levelsWithoutCrystals", 1);
    else
        Player().SetVariableInt("global.levelsWithoutCrystals", 0);

    const int withoutMedals = Player().GetVariableInt("global.autoBalanceLevelsWithoutMedals");
    if (missed) {
        AddToVariable("global.levelsWithoutMedalsPerStage", 1);
        Player().SetVariableInt("global.autoBalanceLevelsWithoutMedals", withoutMedals + 1);
    }
    if (m_newMedal < 0)
        return;
    Player().SetScore(Player().GetScore() + m_total);
    if (!allWon)
        return;
    XmlParameters* params = Singletone<XmlParameters>::instance();
    const int stage = (desc.id - 1) / 8 + 1;
    const int complicate = params->GetInt(Numbered("autoBalance/complicateOnFails/stage", stage));
    const int stay = params->GetInt(Numbered("autoBalance/stayOnFails/stage", stage));
    if (withoutMedals <= complicate)
        ++autoBalance;  // harder
    else if (withoutMedals > stay)
        --autoBalance;  // easier
    Player().SetVariable("global.doDoubleScore", "false");
    for (int colour = 0; colour < CHIP_COLOR_COUNT; ++colour) {
        const std::string name = Numbered("global.spawnSpecificColor", colour);
        if (Profile::ToBool(Player().GetVariable(name)))
            Player().SetVariable(name, "false");
    }
    Player().SetVariableInt("global.autoBalanceLevel", autoBalance);
    Player().SetVariable("global.autoBalanceLevelsWithoutMedals", "0");
    Player().SetAutoBalanceValue(desc.id + 1, autoBalance);
    Singletone<Levels>::instance()->RecomputeDifficulty();
}

// Stage C, the two steps every level gets.
void TimedStatsForm::FinishEvaluation()
{
    // The total score is 64-bit; the trophy counts in int and sees at most
    // its largest value.
    CheckWinTrophyGreater("total_score_count", ClampToInt(Player().GetScore()));
    // The finished level can no longer be resumed.
    Player().GetLevel().m_board.resize(0);
}
