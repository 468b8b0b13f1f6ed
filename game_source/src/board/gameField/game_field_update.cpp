// The game field's update pass: swaps tested, falls landed, the field
// tutorials, the cascade check, gravity and refill, and the combo's end at
// rest; the falls' pool.
#include <algorithm>
#include <string>
#include <vector>

#include "animation_queue.h"
#include "board.h"
#include "bonus_factory.h"
#include "chip.h"
#include "chip_mixer_alg.h"
#include "game_core_hooks.h"
#include "game_field.h"
#include "help_manager.h"
#include "match3_level.h"
#include "phys_engine2d.h"
#include "platform_manager.h"
#include "profile.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "xml_parameters.h"

namespace {

float Param(const char* key) { return Singletone<XmlParameters>::instance()->GetFloat(key); }

// Points into the active profile, so it is fetched anew on each use and is null without a profile.
Match3Level* Level() { return Profile::m_active != nullptr ? &Profile::m_active->GetLevel() : nullptr; }

bool IsPuzzle() { return Level() != nullptr && Level()->m_mode == Match3Level::MODE_PUZZLE; }

void PlayOnce(const char* sound)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(sound), false, 0.f, 1.f);
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

cChipAnimator* cGameField::CreateChipAnimator() { return FromPool(m_freeAnimators); }

// As with the swaps, the loop in UpdateFalls relies on the iterator being moved on to the next
// fall.
cGameField::tAnimatorIterator cGameField::EraseChipAnimator(tAnimatorIterator& it)
{
    return ToPool(m_animators, m_freeAnimators, it);
}

// Rest means no falls, no swaps, no blocked update and no shuffle. Update ends the combo on it, so
// anything new that keeps the field moving has to be counted here too.
bool cGameField::IsIdle() const
{
    return m_animators.empty() && m_swappers.empty() && !IsUpdateBlocked() &&
           (m_parts.mixer == nullptr || !m_parts.mixer->IsMixing());
}

bool cGameField::HasChips() const
{
    for (const sCell& cell : m_cells)
        if (cell.m_chip != nullptr)
            return true;
    return false;
}

// The order of the steps matters. Swaps and falls are finished first, then matches are looked for,
// then chips drop into the holes. The combo's end comes last, so that a fall begun in this very
// pass keeps the combo alive.
void cGameField::Update(float dt)
{
    HelpManager* help = m_board != nullptr ? m_board->GetHelpManager() : nullptr;
    // The idle time stands still while a help window is open, so reading a tutorial does not count
    // as waiting.
    if (help == nullptr || !help->IsHelpVisible())
        m_idleTime += dt;
    if (help != nullptr && !IsPuzzle() && m_idleTime > 2.f && !help->IsHelpVisible() &&
        help->IsHelpShown("tutor_match3") && help->IsHelpShown("tutor_crystal") && !help->IsHelpShown("tutor_time"))
        help->ShowHelp("tutor_time", "tutor_down_right", m_board->GetClock(), m_board->GetClock());

    UpdateSwaps(dt);
    UpdateFalls(dt);
    // Tutorials point at single chips, so they wait until nothing is falling.
    if (!IsPuzzle() && !IsEditingLevel() && m_animators.empty())
        ShowFieldTutorials();

    if (!IsEditingLevel()) {
        m_matcher.Match();
        // Gravity waits for the swaps because a swap works on two fixed cells, and a fall could
        // take a chip from one of them. Bonuses are spread only at the level's opening, hence the
        // 0.
        if (m_swappers.empty() && !IsUpdateBlocked())
            MoveDown(Profile::m_active != nullptr ? Profile::m_active->getMaxCrystals() : 4, 0);
        // Tested after the refill, so holes that were just filled do not count as a cleared field.
        if (!m_clearedByLevelEnd && !HasChips())
            WinTrophy("all_chips_destructed", 1);
    }
    if (m_parts.hints != nullptr)
        m_parts.hints->UpdateHints(dt);
    Singletone<cAnimationQueue>::instance()->processAnimations();
    if (m_parts.mixer != nullptr)
        m_parts.mixer->Update(dt);
    if (IsIdle())
        ResetComboLength();
}

// A finished swap is tested with the cell that now holds the selected chip
// first: a match makes a move; without one it goes back once and is tested
// again when it has come back.
void cGameField::UpdateSwaps(float dt)
{
    for (tSwapperIterator it = m_swappers.begin(); it != m_swappers.end();) {
        CellSwapper* swapper = *it;
        // While the chips are still moving there is nothing to test.
        swapper->Update(dt);
        if (swapper->m_moving) {
            ++it;
            continue;
        }
        // A match is looked for on the way back as well, and then counts as a move like any other.
        if (m_matcher.Match(*swapper->m_second, *swapper->m_first)) {
            if (Match3Level* level = Level())
                ++level->m_movesMade;
            if (m_board != nullptr)
                m_board->m_snapshotPending = true;
            // Erasing already moves the iterator on, so this branch must not step it again.
            EraseCellSwapper(it);
        } else if (!swapper->m_ended) {
            // The swapper stays in the list for the way back. When it stops again without a match,
            // m_ended is set and the last branch returns it to the pool.
            swapper->Revert();
            ++it;
        } else {
            EraseCellSwapper(it);
        }
    }
}

void cGameField::UpdateFalls(float dt)
{
    // However many chips land in one pass, the sound is played once.
    bool landed = false;
    for (tAnimatorIterator it = m_animators.begin(); it != m_animators.end();) {
        (*it)->Update(dt);
        if ((*it)->m_active) {
            ++it;
            continue;
        }
        landed = true;
        EraseChipAnimator(it);
    }
    if (landed)
        PlayOnce("drop");
}

void cGameField::ShowFieldTutorials()
{
    HelpManager* help = m_board != nullptr ? m_board->GetHelpManager() : nullptr;
    iFieldRewards* rewards = m_parts.rewards;
    auto cell = [this](int x, int y) -> sCell* { return GetCell(x, y); };
    // Asked for on each pass; the rewards part refuses a tutorial that was shown before or would
    // cover another window.
    if (rewards != nullptr && cell(5, 4) != nullptr && cell(4, 4) != nullptr)
        rewards->ShowMatch3Help("tutor_match3", *cell(5, 4), *cell(4, 4));
    if (help != nullptr && help->IsHelpShown("tutor_match3") && !help->IsHelpShown("tutor_crystal"))
        for (sCell& c : m_cells)
            if (c.m_chip != nullptr && c.m_chip->HasCrystal()) {
                // Starts the wait for the time tutorial afresh, so it does not follow right behind
                // this one. The first crystal in cell order is the one pointed at.
                m_idleTime = 0.f;
                if (HelpWindow* window = help->ShowHelp("tutor_crystal", "tutor_down", c.m_chip, c.m_chip))
                    window->SetScreenBlackOut(false);
                break;
            }
    if (rewards == nullptr || help == nullptr)
        return;
    if (m_match4TutorialPending && !help->IsHelpShown("tutor_match4") && !help->IsHelpShown("tutor_bonus") &&
        Profile::m_active != nullptr) {
        std::vector<std::string> names;
        Profile::m_active->GetBonuses(names, true, 0);
        // These are the names SpawnRandomBonus looks for in its tutorial branch, so the two lists
        // have to stay alike; otherwise this tutorial could promise a bonus that branch does not
        // give.
        if ((Contains(names, "dynamite_bonus") || Contains(names, "color_discard_bonus") ||
             Contains(names, "time_adder_bonus")) &&
            cell(2, 3) != nullptr && cell(1, 3) != nullptr)
            rewards->ShowMatch3Help("tutor_match4", *cell(2, 3), *cell(1, 3));
    }
    if (m_totemTutorialPending && !help->IsHelpShown("tutor_totem") && cell(6, 6) != nullptr && cell(5, 6) != nullptr &&
        cell(3, 4) != nullptr && cell(2, 5) != nullptr)
        rewards->ShowMatch3Help("tutor_totem", *cell(6, 6), *cell(5, 6), *cell(3, 4), *cell(2, 5));
}

void cGameField::MoveDown(int maxCrystals, int bonusCount)
{
    const float columnOffset = Param("match3/fallAnim/columnOffset") * world_scale::g_MetersToPixels;
    const bool frenzy = IsScoreFrenzy();
    // The records of the columns are made new on each call; Refill reads from them how many chips
    // each column lacks.
    m_columns.assign(static_cast<std::size_t>(m_width), sGameFieldPerColumn());
    bool holes = false;
    for (int x = 0; x < m_width; ++x) {
        // Counts the free cells from row 0 down to the first locked one, which acts as a floor.
        // With a lock at row 5, only rows 0 to 4 take part, and the cells beneath the lock stay as
        // they are.
        int top = 0;
        while (top < m_height && !GetCell(x, top)->m_locked)
            ++top;
        int h = 0;
        // Going upwards, h is the number of holes met so far and so the distance to fall. With
        // chips in rows 0, 1 and 3 of five, row 3 drops to 4, row 1 to 3 and row 0 to 2, which
        // leaves two new chips to make.
        for (int y = top - 1; y >= 0; --y) {
            sCell* cell = GetCell(x, y);
            if (cell->m_chip == nullptr) {
                ++h;
                continue;
            }
            if (h == 0)
                continue;
            cChip* chip = cell->m_chip;
            // The cell is emptied before the loop moves up, as it may be the target of a chip from
            // above.
            cell->m_chip = nullptr;
            cChipAnimator* fall = CreateChipAnimator();
            fall->Set(chip, GetCell(x, y + h), cell->m_center, frenzy);
            m_animators.push_back(fall);
        }
        m_columns[static_cast<std::size_t>(x)].offset = columnOffset;
        m_columns[static_cast<std::size_t>(x)].count = h;
        holes = holes || h > 0;
    }
    // Without holes the colour draw over the whole field is spared; this runs on nearly each quiet
    // pass.
    if (m_refillEnabled && holes)
        Refill(maxCrystals);
    // After the refill, so the new chips can receive bonuses too.
    if (bonusCount > 0)
        SpreadBonuses(bonusCount);
}

// The new chips: their colours from the colour draw over the whole field;
// crystals, as the level allows, drawn in a shuffled order of the new cells
// (a fixed pattern while the crystal tutorial is due).
void cGameField::Refill(int maxCrystals)
{
    // The draw sees the whole field, so the new colours can be chosen with regard to the chips
    // that stay. Those are copied in; the empty cells are left for Run to fill.
    cChipMixerAlg draw;
    draw.Init(m_width, m_height);
    draw.m_refill = true;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const sCell* cell = GetCell(x, y);
            sChip& image = draw.Cell(x, y);
            if (cell->m_chip != nullptr) {
                image.m_color = cell->m_chip->GetColor();
                image.m_blocked = cell->m_chip->IsBlocked() ? 1 : 0;
            }
        }
    draw.Run();
    ++m_refills;
    m_lastRefillAttempts = draw.m_attempts;

    m_newCells.clear();
    // The holes of a column have gathered at its top, so the new cells are rows 0 to count - 1.
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_columns[static_cast<std::size_t>(x)].count; ++y)
            m_newCells.push_back(GetCell(x, y));
    // A full shuffle: each place from the back swaps with a random one at or before it. Crystals
    // are given out in this order, and without it the limit would be used up in the left columns.
    for (std::size_t i = m_newCells.size(); i > 1; --i)
        std::swap(m_newCells[i - 1], m_newCells[math_lib::rand() % i]);

    HelpManager* help = m_board != nullptr ? m_board->GetHelpManager() : nullptr;
    const bool crystalTutorial =
        help != nullptr && help->IsHelpShown("tutor_match3") && !help->IsHelpShown("tutor_crystal");
    Match3Level* level = Level();
    cKeyObjectManager<cChipKey>* pool =
        m_board != nullptr ? &m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>() : nullptr;
    for (sCell* cell : m_newCells) {
        const sChip& image = draw.Cell(cell->m_column, cell->m_row);
        eChipColor colour = image.m_color;
        bool blocked = image.m_blocked != 0;
        bool crystal = false;
        if (crystalTutorial) {
            // In each column rows 0 to 2 come out orange, blue and green, with the crystal on the
            // green one. The limits on crystals are not consulted here; deeper rows keep the drawn
            // colours and get no crystal.
            static const eChipColor kTutorial[3] = {CHIP_ORANGE, CHIP_BLUE, CHIP_GREEN};
            if (cell->m_row <= 2) {
                colour = kTutorial[cell->m_row];
                blocked = false;
                crystal = cell->m_row == 2;
            }
        } else if (level != nullptr) {
            const int collected = static_cast<int>(level->m_collectedColors.size());
            // Both limits must leave room. With a maximum of 4, a target of 10 and 8 colours
            // collected, only 2 crystals may lie on the board. A target of 0 sets no limit of its
            // own.
            const bool possible = level->m_crystalsOnBoard < maxCrystals &&
                                  (level->m_crystalsTarget == 0 ||
                                   level->m_crystalsOnBoard < level->m_crystalsTarget - collected);
            // Where there is room, each new chip has an even chance of a crystal.
            crystal = possible && math_lib::rand() % 2 == 0;
        }
        // A cell without a drawn colour stays empty.
        if (pool == nullptr || colour == CHIP_EMPTY)
            continue;
        cChip* chip = pool->Create(cChipKey(m_board, colour, crystal));
        if (chip == nullptr)
            continue;
        // Only the crystals that made it onto a chip count: a steel chip
        // takes none.
        if (chip->HasCrystal() && level != nullptr)
            ++level->m_crystalsOnBoard;
        if (blocked)
            chip->SetBlocked(true);
        cell->m_chip = chip;
        chip->SetCell(cell);
        // The rank falls with the row: of three new chips, row 2 gets 1 and row 0 gets 3, so the
        // lowest starts nearest and they do not cross on the way.
        AnimateFallFromTop(*cell, m_columns[static_cast<std::size_t>(cell->m_column)].offset,
                           m_columns[static_cast<std::size_t>(cell->m_column)].count - cell->m_row);
    }
}

// A chosen cell leaves the list, so no chip is picked twice. With fewer chips than bonuses, or no
// names on offer, it stops early.
void cGameField::SpreadBonuses(int count)
{
    std::vector<sCell*> cells;
    for (sCell& cell : m_cells)
        if (cell.m_chip != nullptr)
            cells.push_back(&cell);
    const std::vector<std::string>& names = Singletone<cBonusFactory>::instance()->GetOfferedNames();
    for (int i = 0; i < count && !cells.empty() && !names.empty(); ++i) {
        const std::size_t pick = math_lib::rand() % cells.size();
        const std::string& name = names[math_lib::rand() % names.size()];
        // A bonus the profile rates below 1 is still made at level 1.
        const int level = Profile::m_active != nullptr ? std::max(1, Profile::m_active->bonusLevel(name)) : 1;
        cells[pick]->m_chip->CreateBonus(name, level);
        cells[pick] = cells.back();
        cells.pop_back();
    }
}

// Starts the chip above its column's top cell, at a height set by the rank, and lets it fall to
// its own cell. The chip must already be in the cell.
void cGameField::AnimateFallFromTop(sCell& cell, float columnOffset, int rank)
{
    const sCell* top = GetCell(cell.m_column, 0);
    if (top == nullptr || cell.m_chip == nullptr)
        return;
    const float g = world_scale::g_MetersToPixels;
    float startOffset = Param("match3/fallAnim/startOffset");
    // Added before the scaling, so it is in metres like the parameter.
    if (Singletone<PlatformManager>::instance()->IsSmallScreen())
        startOffset += 1.5f;
    const float r = static_cast<float>(rank);
    // The gaps widen with the rank. On a field of 8 rows with a height factor of 0.5 and a
    // distance factor of 1, rank 4 adds 1.25 * 4 = 5 cell steps, and rank 8 adds 1.5 * 8 = 12.
    const float rise = Param("match3/fallAnim/deltaBetweenChips") * g + columnOffset + startOffset * g +
                       (1.f + r * Param("match3/fallAnim/distFactorWithHeight") / static_cast<float>(m_height)) * r *
                           Param("match3/fallAnim/distFactorBetweenChips") * m_step.y;
    const cVector3d start(top->m_center.x, top->m_center.y + rise, top->m_center.z);
    cChipAnimator* fall = CreateChipAnimator();
    fall->Set(cell.m_chip, &cell, start, IsScoreFrenzy());
    m_animators.push_back(fall);
}

void cGameField::AddExplosion(const cVector3d& centre, float radius, float force)
{
    if (Singletone<PlatformManager>::instance()->GetTargetPlatform() == 6)
        return;
    for (sCell& cell : m_cells) {
        // Only chips with a dynamic body can be pushed; the others are passed over.
        if (cell.m_locked || cell.m_chip == nullptr || cell.m_chip->GetPhysActor() == nullptr)
            continue;
        b2Body* body = cell.m_chip->GetPhysActor()->GetBody();
        if (body == nullptr || body->GetType() != b2_dynamicBody)
            continue;
        const b2Vec2 at = body->GetPosition();
        const b2Vec2 d(at.x - centre.x, at.y - centre.y);
        const float d2 = d.LengthSquared();
        // Compared as squares to spare the root. The lower limit is a distance of 0.5: nearer than
        // that the division by the length would make the push very large, or undefined at the
        // centre itself.
        if (d2 >= radius * radius || d2 <= 0.25f)
            continue;
        const float length = std::sqrt(d2);
        // Dividing by the length once gives the direction and a second time makes the push fade: a
        // force of 10 gives an impulse of 5 at distance 2 and 2.5 at distance 4.
        body->ApplyLinearImpulse(b2Vec2(d.x / length * force / length, d.y / length * force / length), at, true);
    }
}
