/*
 * Turns groups of matching chips into running match effects. The accessor flattens the field into
 * arrays of colours and marks for the search. Matches come from a pass over the whole field, from
 * one cell, or from the two cells of a finished swap, and all three ways end in the overload that
 * takes a found match, which starts the effect, counts it in the profile and lengthens the combo.
 * Init has to set the field first, as the effects are started on its board.
 */
#include "game_field_matcher.h"

#include <algorithm>
#include <memory>

#include "board.h"
#include "chip.h"
#include "game_field.h"
#include "match3_effect.h"
#include "match3_level.h"
#include "profile.h"

// ---------------------------------------------------------------------------
// cGameFieldGridAccessor

cChipType cGameFieldGridAccessor::GetType(int index) const
{
    // The index is not checked, so it must lie within the field's cells.
    const sCell& cell = field->GetCells()[static_cast<std::size_t>(index)];
    if (cell.m_locked || cell.m_chip == nullptr)
        return cChipType();
    return cChipType(cell.m_chip->GetColor(), cell.m_chip->IsBlocked());
}

// Has to run again whenever the chips have changed, since the colours are a copy. Blocked chips
// keep their colour here; only GetType tells them apart. Without a field the grid is 0 by 0.
void cGameFieldGridAccessor::Prepare()
{
    width = field != nullptr ? field->GetWidth() : 0;
    height = field != nullptr ? field->GetHeight() : 0;
    const std::size_t count = static_cast<std::size_t>(width * height);
    colors.resize(count);
    // The marks are cleared on each call, while the colours are only resized because the loop
    // below overwrites them.
    marks.assign(count, 0);
    if (field == nullptr)
        return;
    const std::vector<sCell>& cells = field->GetCells();
    const sCell* cell = cells.data();
    eChipColor* colour = colors.data();
    for (std::size_t i = 0, n = std::min(count, cells.size()); i < n; ++i)
        colour[i] = cell[i].m_locked || cell[i].m_chip == nullptr ? CHIP_EMPTY : cell[i].m_chip->GetColor();
}

// ---------------------------------------------------------------------------
// cGameFieldMatcher

namespace {

eChipColor ColourOf(const sCell& cell) { return cell.m_chip != nullptr ? cell.m_chip->GetColor() : CHIP_EMPTY; }

}  // namespace

void cGameFieldMatcher::Init(cGameField* field)
{
    m_accessor.field = field;
    m_nextDoubleMatchId = 1;
}

void cGameFieldMatcher::Match()
{
    if (m_accessor.field == nullptr)
        return;
    // Taken out while the effects start, so that a search they make
    // cannot change the list under the loop.
    std::vector<sMatch> matches;
    matches.swap(m_found);
    GetAllMatches(matches);
    for (sMatch& match : matches)
        Match(&match);
    // Handing the list back keeps its storage for the next pass.
    m_found.swap(matches);
}

// Each effect adds one to the combo, so a swap that matches at both cells adds two. The result is
// null only without a field or a board.
v2::cMatch3* cGameFieldMatcher::Match(sMatch* match)
{
    cGameField* field = m_accessor.field;
    if (field == nullptr || field->GetBoard() == nullptr)
        return nullptr;
    v2::cMatch3* effect = new v2::cMatch3(field->GetBoard());
    effect->Load(match);
    effect->DoStart(field->GetBoard());
    effect->m_tag = v2::cMatch3::kTag;
    if (Profile::m_active != nullptr)
        Profile::m_active->GetStat().AddMatch3();
    field->AddComboLength(1);
    return effect;
}

v2::cMatch3* cGameFieldMatcher::Match(sCell& cell, bool notify)
{
    std::unique_ptr<sMatch> match(new sMatch());
    if (!CheckMatch(cell.m_column, cell.m_row, match.get()))
        return nullptr;
    v2::cMatch3* effect = Match(match.get());
    cGameField* field = m_accessor.field;
    // The swap overload passes false, because it reports both colours to the totems in a single
    // call.
    if (notify)
        if (iFieldTotems* totems = field->GetParts().totems)
            totems->OnMatch3(ColourOf(cell));
    const bool puzzle =
        Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
    const int cells = match->GetCellsCount();
    // Three chips are an ordinary match; a fourth earns a bonus, and the count goes along to
    // narrow the choice. Puzzles give none.
    if (!puzzle && cells > 3)
        if (iFieldRewards* rewards = field->GetParts().rewards)
            rewards->SpawnRandomBonus(cells);
    return effect;
}

bool cGameFieldMatcher::Match(sCell& first, sCell& second)
{
    // Both cells are tested even when the first one matches, as a swap can complete two matches at
    // once.
    v2::cMatch3* a = Match(first, false);
    v2::cMatch3* b = Match(second, false);
    iFieldTotems* totems = m_accessor.field != nullptr ? m_accessor.field->GetParts().totems : nullptr;
    if (a != nullptr && b != nullptr) {
        if (totems != nullptr)
            totems->OnMatch3(ColourOf(first), ColourOf(second));
        // The shared number ties the two effects together as a pair. After kLastDoubleMatchId the
        // numbering starts again at 1.
        a->m_doubleMatchId = m_nextDoubleMatchId;
        b->m_doubleMatchId = m_nextDoubleMatchId;
        if (++m_nextDoubleMatchId > kLastDoubleMatchId)
            m_nextDoubleMatchId = 1;
    } else if (a != nullptr || b != nullptr) {
        if (totems != nullptr)
            totems->OnMatch3(ColourOf(a != nullptr ? first : second));
    }
    return a != nullptr || b != nullptr;
}
