// The field's rewards and the level's shape around the moves: the combo's
// sounds and picture, the random bonus of a big match, the shuffle, the
// level's opening fall and closing explosion, the field tutorials and the
// scripted demonstrations.
#include "game_field.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "board.h"
#include "chip.h"
#include "chip_mixer.h"
#include "chip_model.h"
#include "converter.h"
#include "game_core_hooks.h"
#include "game_effect.h"
#include "game_stat.h"
#include "help_manager.h"
#include "layer_height.h"
#include "match3_settings.h"
#include "object_property.h"
#include "phys_engine2d.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "text_manager.h"
#include "xml_parameters.h"

namespace {

// Without an active profile the level counts as no puzzle.
bool IsPuzzle()
{
    return Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
}

int LevelScore() { return Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_score : 0; }

// A sound that cannot be found is passed over in silence.
void PlayOnce(const std::string& name)
{
    res_ptr<cSoundResource> sound(name);
    if (!sound.empty())
        Singletone<cSoundManager>::instance()->PlaySound(sound, false, 0.f, 1.f);
}

std::string Text(const char* id) { return converter::to_utf8(Singletone<cTextManager>::instance()->get_text(id)); }

// The extras of a timed level by a special bonus's panel level 1 to 3.
struct sTimedExtra {
    int crystals;
    int bonuses;
};
// A level outside 1 to 3 gives no extras; level 2 gives 7 crystals and 4 bonuses.
sTimedExtra TimedExtra(int level)
{
    static const sTimedExtra kExtras[] = {{5, 3}, {7, 4}, {10, 5}};
    return level >= 1 && level <= 3 ? kExtras[level - 1] : sTimedExtra{0, 0};
}

// The bonus tutorial's bonuses, in the order it looks for them.
const char* const kTutorialBonuses[] = {"dynamite_bonus", "color_discard_bonus", "time_adder_bonus"};

// The scripted demonstration's chips are in place.
bool sScenarioChipSet = false;

}  // namespace

// ---------------------------------------------------------------------------
// The combo

void cGameField::AddComboLength(int n)
{
    // The first match of a combo is silent. The second plays "combo2", and from the seventh on the
    // sound stays "combo7".
    m_comboLength += n;
    if (m_comboLength > 1)
        PlayOnce("combo" + std::to_string(std::min(m_comboLength, 7)));
}

// Tested from the longest down, so the first hit is the right one: 6 to 12 give "combo1", 13 to 20
// "combo2", 21 and more "combo3". Below 6 there is no picture.
const char* cGameField::ComboPicture(int length)
{
    if (length >= 21)
        return "combo3";
    if (length >= 13)
        return "combo2";
    if (length >= 6)
        return "combo1";
    return nullptr;
}

std::string cGameField::GroupDigits(int points)
{
    // Widened before the sign is turned, because the lowest int has no positive counterpart of its
    // own type.
    const std::string digits = std::to_string(points < 0 ? -static_cast<long long>(points) : points);
    std::string out = points < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever a multiple of three digits remains: 12345 has three left at
        // index 2 and becomes "12 345". The test of i keeps 123456 from starting with a space.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// Update calls this on every pass at rest, mostly with no combo to end. The start score then just
// follows the level's score, so that a combo's points are counted from the score before its first
// match.
void cGameField::ResetComboLength()
{
    if (m_comboLength == 0) {
        m_comboStartScore = LevelScore();
        return;
    }
    const char* picture = ComboPicture(m_comboLength);
    // Only the picture depends on this; the statistics and the reset below run for short combos
    // and puzzles as well.
    if (!IsPuzzle() && picture != nullptr && m_board != nullptr) {
        res_ptr<cSceneResource> scene("combo_text_effect");
        cGameEffectAnimation* effect = m_board->GetObjectsManager()
                                           .GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>()
                                           .Create(cGameEffectAnimationKey(m_board, scene, true));
        if (effect != nullptr) {
            const int points = LevelScore() - m_comboStartScore;
            SetVariableRec(effect, "text", "text_id", std::string());
            SetVariableRec(effect, "text", "text", Text(picture) + " x " + std::to_string(m_comboLength));
            SetVariableRec(effect, "text2", "text_id", std::string());
            SetVariableRec(effect, "text2", "text", GroupDigits(points) + " " + Text("combo_score_received"));
            CheckWinTrophyGreater("chips_per_combo", points);
            // The picture goes to column 4, row 1, or to the field's origin on a field too small
            // to have that cell.
            const sCell* at = GetCell(4, 1);
            const cVector3d c = at != nullptr ? at->m_center : m_origin;
            // The depth is scaled to a hundredth, which makes the text nearly flat.
            effect->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(c.x, c.y, Singletone<cLayerHeight>::instance()->m_comboText),
                                                         cVector3d(1.f, 1.f, 0.01f)));
            effect->Start(m_board, "effect");
            effect->m_tag = 10;
            m_board->StartIdleEffect(1);
        }
    }
    if (Profile::m_active != nullptr)
        Profile::m_active->GetStat().OnNewCombo(m_comboLength);
    // The statistics need the finished length, so they are told before it is set to zero.
    Singletone<MarketingStats>::instance()->OnComboEnded(m_comboLength);
    m_comboLength = 0;
    m_comboStartScore = LevelScore();
}

// ---------------------------------------------------------------------------
// Random bonuses

void cGameField::SpawnRandomBonus(int cellCount)
{
    // Between the tutorials "tutor_match4" and "tutor_bonus" the bonus is not random: it goes to
    // the chip at (3,4), in the same row as the cells (5,4) and (4,4) that the tutorial points at.
    // This branch returns even if it could place nothing.
    HelpManager* help = m_board != nullptr ? m_board->GetHelpManager() : nullptr;
    if (help != nullptr && help->IsHelpShown("tutor_match4") && !help->IsHelpShown("tutor_bonus")) {
        std::vector<std::string> offered;
        if (Profile::m_active != nullptr)
            Profile::m_active->GetBonuses(offered, true, 0);
        // The first name on offer wins, and the search ends there even when the cell has no chip
        // to take it.
        for (const char* name : kTutorialBonuses)
            if (std::find(offered.begin(), offered.end(), name) != offered.end()) {
                sCell* cell = GetCell(3, 4);
                if (cell != nullptr && cell->m_chip != nullptr)
                    cell->m_chip->CreateBonus(name);
                break;
            }
        sCell* a = GetCell(5, 4);
        sCell* b = GetCell(4, 4);
        if (!IsPuzzle() && a != nullptr && b != nullptr)
            ShowMatch3Help("tutor_bonus", *a, *b);
        return;
    }
    std::vector<sCell*> cells;
    GetCellsWithChips(cells, true);
    // Removes by moving the last cell into the gap. The index stays put after a removal, so the
    // moved cell is tested too: with A, B, C and a bonus on A, the list becomes C, B and C is
    // looked at next.
    for (std::size_t i = 0; i < cells.size();) {
        const cChip* chip = cells[i]->m_chip;
        if (chip->GetBonus() != nullptr || chip->IsBlocked()) {
            cells[i] = cells.back();
            cells.pop_back();
        } else {
            ++i;
        }
    }
    // An empty list has to leave here, since the draw below divides by its size.
    if (cells.empty())
        return;
    SpawnRandomBonus(cellCount, cells[static_cast<std::size_t>(math_lib::rand()) % cells.size()], true);
}

// The profile picks the names that suit the match's size, and one of them is drawn with equal
// weight for each entry. No names means no bonus.
void cGameField::SpawnRandomBonus(int cellCount, sCell* cell, bool unlockedOnly)
{
    if (cell == nullptr || cell->m_chip == nullptr || Profile::m_active == nullptr)
        return;
    std::vector<std::string> names;
    Profile::m_active->GetBonuses(names, unlockedOnly, cellCount);
    if (names.empty())
        return;
    cell->m_chip->CreateBonus(names[static_cast<std::size_t>(math_lib::rand()) % names.size()]);
}

// ---------------------------------------------------------------------------
// The shuffle

bool cGameField::Shuffle()
{
    // The mixer needs a field at rest: falls, swaps, a blocked update or a shuffle already running
    // refuse the request. So does any locked or empty cell, and true comes back only when mixing
    // has begun.
    if (!m_animators.empty() || !m_swappers.empty() || IsUpdateBlocked() || m_chipMixer->IsMixing())
        return false;
    for (const sCell& cell : m_cells)
        if (cell.m_locked || cell.m_chip == nullptr)
            return false;
    m_chipMixer->Mix();
    PlayOnce("lifelostback");
    return true;
}

// ---------------------------------------------------------------------------
// The level's opening and end

void cGameField::AnimateStartLevel(bool spreadBonuses)
{
    // The parameter is in metres and is turned into pixels once for all columns.
    const float columnOffset =
        Singletone<XmlParameters>::instance()->GetFloat("match3/fallAnim/columnOffset") * world_scale::g_MetersToPixels;
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y) {
            sCell* cell = GetCell(x, y);
            // The rank counts from the bottom. On a field of 8 rows, row 7 gets 1 and row 0 gets
            // 8, so the upper chips start higher and keep their order as they fall.
            if (cell->m_chip != nullptr)
                AnimateFallFromTop(*cell, columnOffset, m_height - y);
        }
    // Without a profile the limit is 4, the same fallback as in Update.
    int crystals = Profile::m_active != nullptr ? Profile::m_active->getMaxCrystals() : 4;
    int bonuses = 0;
    if (Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_TIMED &&
        m_board != nullptr) {
        const SpecialBonusPanel& panel = m_board->GetSpecialBonusPanel();
        // The panel raises the limit for this opening only: a limit of 4 at panel level 1 becomes
        // 9. Update passes the plain limit again later.
        crystals += TimedExtra(panel.GetBonusLevel(SpecialBonusType::CRYSTALS)).crystals;
        if (spreadBonuses)
            bonuses = TimedExtra(panel.GetBonusLevel(SpecialBonusType::RANDOM_BONUS)).bonuses;
    }
    // Comes after the loop above, because the refill starts the falls of its own new chips, and
    // the loop would give them a second one.
    MoveDown(crystals, bonuses);
    PlayOnce("newlevel");
}

void cGameField::AnimateEndLevel()
{
    // Tells Update that the field was emptied by the level's end, so it gives no trophy for a
    // cleared field. LoadRecord takes the flag back once a layout has chips.
    m_clearedByLevelEnd = true;
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y) {
            sCell* cell = GetCell(x, y);
            if (cell->m_chip != nullptr)
                cell->m_chip->Explode("match3", false);
        }
}

// ---------------------------------------------------------------------------
// Field tutorials

namespace {

// A field tutorial over the chips of the cells, one stage a cell (its
// flags and the motion the window plays when it is done), placed at the
// first cell.
void ShowTutorial(cBoard* board, const std::string& id, const char* scene, const std::vector<sCell*>& cells,
                  const std::vector<std::pair<int, const char*>>& stages)
{
    // The update pass asks for its tutorials again and again; this test is what keeps each from
    // opening twice or over another window.
    HelpManager* help = board != nullptr ? board->GetHelpManager() : nullptr;
    if (help == nullptr || help->IsHelpVisible() || Profile::m_active == nullptr || Profile::m_active->IsHelpShown(id))
        return;
    // One missing or locked chip calls the whole tutorial off, since each stage points at a chip's
    // model.
    for (const sCell* cell : cells)
        if (cell->m_chip == nullptr || cell->m_locked)
            return;
    HelpWindow* window = new HelpWindow(id, help);
    window->LoadWindow(res_ptr<cSceneResource>(scene));
    window->SetHelpId(id, true);
    // Cells and stages are paired by index, so there must be a stage for each cell, and at least
    // one cell for the position below.
    for (std::size_t i = 0; i < cells.size(); ++i)
        window->m_stages.push_back(HelpStage(cells[i]->m_chip->GetModel(), stages[i].first, stages[i].second));
    window->SetPosition(cells.front()->m_center);
    help->ShowHelp(window);
}

}  // namespace

void cGameField::ShowMatch3Help(const std::string& id, sCell& a, sCell& b)
{
    // The variant scene is used only for "tutor_match4" on a small screen.
    const bool four = Singletone<PlatformManager>::instance()->IsSmallScreen() && id == "tutor_match4";
    ShowTutorial(m_board, id, four ? "tutor_match3_four" : "tutor_match3", {&a, &b}, {{1, "click"}, {3, ""}});
}

void cGameField::ShowMatch3Help(const std::string& id, sCell& a, sCell& b, sCell& c, sCell& d)
{
    ShowTutorial(m_board, id, "tutor_totem", {&a, &b, &c, &d}, {{1, "click"}, {3, "click2"}, {1, "click3"}, {3, ""}});
}

// ---------------------------------------------------------------------------
// Scripted scenarios

void cGameField::Scenario_Clear()
{
    // With row 0 locked, MoveDown finds no free cell in a column, so nothing falls or is refilled
    // until the cells are unlocked.
    for (sCell& cell : m_cells) {
        cell.Clear();
        cell.m_locked = true;
    }
}

bool cGameField::IsScenarioChipSet() { return sScenarioChipSet; }

// Works in two calls. The first clears the field and sets three chips in row 4, columns 3 to 5;
// the second blows them up. The flag between the calls belongs to the whole program, not to one
// field.
void cGameField::Scenario_DynamiteBonus(eChipColor colour)
{
    if (!sScenarioChipSet) {
        Scenario_Clear();
        for (int x = 3; x <= 5; ++x) {
            sCell* cell = GetCell(x, 4);
            if (cell == nullptr || m_board == nullptr)
                continue;
            cChip* chip = m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>().Create(
                cChipKey(m_board, colour, false));
            if (chip == nullptr)
                continue;
            chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
            cell->m_chip = chip;
            chip->SetCell(cell);
            // The middle one of the three chips carries the bonus.
            if (x == 4)
                chip->CreateBonus("dynamite_bonus");
        }
        sScenarioChipSet = true;
        return;
    }
    // Lowered before the loop, so the next call sets up a new scene even if the loop breaks off
    // early.
    sScenarioChipSet = false;
    for (int x = 3; x <= 5; ++x) {
        sCell* cell = GetCell(x, 4);
        if (cell == nullptr || cell->m_chip == nullptr)
            break;
        cChip* chip = cell->m_chip;
        // The chip is put back at its cell's centre before its physics starts, and physics is on
        // before the explosion.
        chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
        chip->EnablePhysics(true);
        chip->Explode(Singletone<v2::cMatch3Settings>::instance()->m_chipExplosion, true);
        // Nothing falls into the row.
        cell->m_locked = true;
    }
}
