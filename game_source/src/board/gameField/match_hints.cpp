/*
 * Finds the swaps of neighbouring cells that would make a line of three and shows arrows on them.
 * The finder copies the field into flat arrays of colours and movability with a border round them,
 * then tests swaps by index arithmetic. While hints are wanted, the manager runs it on every
 * update and walks the moves and the current arrows together in key order, so its effects are
 * sorted again at the end of each update. Arrows come from a pool that Init fills, and return
 * there when they are no longer needed.
 */
#include "match_hints.h"

#include <algorithm>

#include "board.h"
#include "chip.h"
#include "game_scene.h"
#include "scene_resource.h"

namespace {

// Whether a chip is blocked, asked only of chips that carry a bonus.
bool Blocked(const cChip* chip) { return chip->GetBonus() != nullptr && chip->IsBlocked(); }

// The neighbour's offset of a direction.
void Step(eDirection d, int& columns, int& rows)
{
    // Rows grow downwards, so up is row -1; left gives columns -1 and rows 0.
    columns = d == DIRECTION_RIGHT ? 1 : d == DIRECTION_LEFT ? -1 : 0;
    rows = d == DIRECTION_DOWN ? 1 : d == DIRECTION_UP ? -1 : 0;
}

// True until both players have finished the clip, to match PlayBoth, which starts it on both.
bool PlaysEither(const cGameObject* object, const char* name)
{
    return object->motion().IsPlaying(name) || object->animation().IsPlaying(name);
}

void PlayBoth(cGameObject* object, const char* name)
{
    object->motion().Play(name);
    object->animation().Play(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding the moves

const cMatchCheck::tPattern cMatchHelper::MatchCheckConnectCoords = {{2, 0}, {3, 0}};
// Offsets count from the chip's present cell, so along 1 is the cell it lands in; here it lands
// between two chips of its colour.
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveInCoords = {{1, 1}, {1, -1}};
// The chip lands at the end of a line that lies wholly on the negative side; the next pattern is
// its mirror image.
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveTopCoords = {{1, -1}, {1, -2}};
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveBottomCoords = {{1, 1}, {1, 2}};

// Tests one pattern against the live field. The direction is the one stored in the helper's
// m_check, so that has to be set before the call.
bool cMatchCheck::willMatch(const sCell& cell, const tPattern& pattern) const
{
    const cGameField* field = m_helper->GetField();
    if (cell.m_chip == nullptr || field == nullptr)
        return false;
    const eChipColor colour = cell.m_chip->GetColor();
    for (const sOffset& offset : pattern) {
        int dx = 0;
        int dy = 0;
        m_helper->ToGrid(offset, dx, dy);
        const sCell* other = field->GetCell(cell.m_column + dx, cell.m_row + dy);
        // Off the grid, locked and empty cells all break the pattern, just as a different colour
        // does.
        if (other == nullptr || other->m_locked || other->m_chip == nullptr || other->m_chip->GetColor() != colour)
            return false;
    }
    return true;
}

// Rotates a pattern offset into grid steps, so one pattern serves all four directions. With along
// 1 and side -2, RIGHT gives column +1, row -2, and LEFT gives column -1, row +2.
void cMatchHelper::ToGrid(const cMatchCheck::sOffset& offset, int& columns, int& rows) const
{
    switch (m_check.direction) {
    case DIRECTION_UP: columns = offset.side; rows = -offset.along; break;
    case DIRECTION_DOWN: columns = -offset.side; rows = offset.along; break;
    case DIRECTION_RIGHT: columns = offset.along; rows = offset.side; break;
    case DIRECTION_LEFT: columns = -offset.along; rows = -offset.side; break;
    }
}

// Refreshes the flat copy of the field that Lines reads. checkCell passes false to keep the hint
// masks it has gathered; findHints passes true to start afresh.
void cMatchHelper::Prepare(bool clearMasks)
{
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    const int stride = width + 2 * kPad;
    if (width != m_width || height != m_height) {
        // The border stays off the grid: only the cells are written below.
        m_width = width;
        m_height = height;
        m_stride = stride;
        const std::size_t size = static_cast<std::size_t>(stride * (height + 2 * kPad));
        // Border entries keep colour -1 and movable 0, so a look past the edge finds no chip there
        // and needs no bounds check.
        m_colours.assign(size, -1);
        m_movable.assign(size, 0);
    }
    for (sCell& cell : m_field->GetCells()) {
        if (clearMasks && cell.m_hintMask != 0)
            cell.m_hintMask = 0;
        const std::size_t at = static_cast<std::size_t>((cell.m_row + kPad) * stride + cell.m_column + kPad);
        int colour = -1;
        unsigned char movable = 0;
        // Locked and empty cells keep colour -1 and cannot take part in a swap or a line.
        if (!cell.m_locked && cell.m_chip != nullptr) {
            colour = cell.m_chip->GetColor();
            // A blocked chip still lends its colour to a line but cannot be swapped. Steel can be
            // displaced by another chip's move but never counts as the one that makes the line.
            if (!Blocked(cell.m_chip))
                movable = colour == CHIP_STEEL ? kTarget : kTarget | kMover;
        }
        m_colours[at] = colour;
        m_movable[at] = movable;
    }
}

// Whether a chip of this colour landing at `at` completes a line. `along` is the index step of its
// move and `side` the step across it. The cell at -along is not read, because the moving chip has
// just left it. Reads go up to two cells away, which the border has to cover.
bool cMatchHelper::Lines(const int* at, int along, int side, int colour)
{
    // Each of the four patterns holds a cell next to `at`: where none of
    // the three has the colour, nothing is read further.
    return (at[along] == colour && at[2 * along] == colour) ||
           (at[side] == colour && (at[-side] == colour || at[2 * side] == colour)) ||
           (at[-side] == colour && at[-2 * side] == colour);
}

// Tests moving one cell's chip in one direction and returns the target cell, or null when there is
// no new hint. The field must be set. A found move is recorded in the target's mask, so asking
// again for the same move gives null until the masks are cleared.
sCell* cMatchHelper::checkCell(sCell& cell, eDirection direction)
{
    if (cell.m_chip == nullptr)
        return nullptr;
    m_check.direction = direction;
    m_check.column = cell.m_column;
    m_check.row = cell.m_row;
    Prepare(false);
    int dx = 0;
    int dy = 0;
    Step(direction, dx, dy);
    const int x = cell.m_column + dx;
    const int y = cell.m_row + dy;
    // The landing cell itself must be on the grid; the border only covers the cells Lines looks at
    // around it.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    const int* at = m_colours.data() + (y + kPad) * m_stride + x + kPad;
    // The sign of the side step does not matter, since Lines looks both ways across the move.
    if (!Lines(at, dy * m_stride + dx, dx != 0 ? m_stride : 1, cell.m_chip->GetColor()))
        return nullptr;
    sCell* target = &m_field->GetCells()[static_cast<std::size_t>(x + y * m_width)];
    if (target->m_chip == nullptr || Blocked(target->m_chip))
        return nullptr;
    const int opposite = OppositeDirection(direction);
    if ((target->m_hintMask & opposite) != 0)
        return nullptr;
    target->m_hintMask |= opposite;
    return target;
}

void cMatchHelper::findHints(std::vector<sMatchHint>& out)
{
    out.clear();
    if (m_field == nullptr)
        return;
    Prepare(true);
    const int width = m_width;
    const int height = m_height;
    const int stride = m_stride;
    const int* colours = m_colours.data();
    const unsigned char* movable = m_movable.data();
    sCell* cells = m_field->GetCells().data();
    // The swap of the cells a (left or up) and b: a's chip moving when that
    // makes a line, otherwise b's.  The border is never movable.
    const auto swap = [&](int a, int b, int step, int side, sCell* cellA, sCell* cellB, eDirection toB) {
        // Only a's movability needs checking here, as the loop below has already skipped an
        // immovable b.
        const unsigned char ma = movable[a];
        if (ma == 0)
            return;
        sMatchHint hint;
        // One swap gives one hint even when both chips would make a line. In a row R R G R,
        // swapping columns 2 and 3 does nothing for G, but R moving left finds R at one and two
        // steps on, so the hint goes from column 3 to column 2.
        if ((ma & kMover) != 0 && Lines(colours + b, step, side, colours[a])) {
            hint.cell = cellA;
            hint.target = cellB;
            hint.direction = toB;
        } else if ((movable[b] & kMover) != 0 && Lines(colours + a, -step, side, colours[b])) {
            hint.cell = cellB;
            hint.target = cellA;
            hint.direction = OppositeDirection(toB);
        } else {
            return;
        }
        hint.key = sMatchHint::MakeKey(*cellA, *cellB);
        out.push_back(hint);
    };
    // In key order: by the swap's cell that comes later in column order,
    // then by the earlier one (the left neighbour before the upper).
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // Each pair is visited once, from its right or lower cell, which is why only the left
            // and upper neighbours are tried.
            const int b = (y + kPad) * stride + x + kPad;
            if (movable[b] == 0)
                continue;
            sCell* cell = cells + x + y * width;
            if (x > 0)
                swap(b - 1, b, 1, stride, cell - 1, cell, DIRECTION_RIGHT);
            if (y > 0)
                swap(b - stride, b, stride, 1, cell - width, cell, DIRECTION_DOWN);
        }
}

// ---------------------------------------------------------------------------
// The arrows

void cMatchHintManager::Init(cGameField* field)
{
    m_field = field;
    m_finder = cMatchHelper(field);
    // Arrows on show and arrows in the pool are separate lists, so both are deleted before a new
    // pool is made.
    for (sHintEffect& e : m_effects)
        cGameObject::Delete(e.arrow);
    m_effects.clear();
    for (cGameObject* arrow : m_free)
        cGameObject::Delete(arrow);
    m_free.clear();
    cBoard* board = field != nullptr ? field->GetBoard() : nullptr;
    res_ptr<cSceneResource> scene("hint_arrow");
    if (board == nullptr || scene.empty() || scene->get() == nullptr)
        return;
    // The whole pool is made here and hidden; later code only takes arrows from it. Without a
    // board or scene it stays empty and effects simply have no arrow.
    for (int i = 0; i < kArrows; ++i)
        if (cGameObject* arrow = Singletone<cGameScene>::instance()->CreateObject(scene->get(), board->GetEffectRoot())) {
            arrow->SetVisible(false);
            m_free.push_back(arrow);
        }
}

void cMatchHintManager::Free(cGameObject* arrow)
{
    if (arrow == nullptr)
        return;
    arrow->SetVisible(false);
    m_free.push_back(arrow);
}

void cMatchHintManager::Reset()
{
    // Arrows return to the pool at once, without playing their disappearing clip.
    for (sHintEffect& e : m_effects)
        Free(e.arrow);
    m_effects.clear();
    m_wanted = 0;
    m_single = false;
}

void cMatchHintManager::ShowOneHint()
{
    // A request still running, for one hint or many, is left as it is. ShowManyHints, by contrast,
    // replaces whatever runs.
    if (m_wanted != 0)
        return;
    m_wanted = 1;
    m_timeLeft = kOneHintTime;
    m_single = true;
}

void cMatchHintManager::ShowManyHints(float seconds)
{
    m_wanted = kArrows;
    m_timeLeft = seconds;
    m_single = false;
}

void cMatchHintManager::PlaceArrow(sHintEffect& effect)
{
    // With the pool empty the effect stays without an arrow, and OnUpdateHint tries again on later
    // updates.
    if (m_free.empty())
        return;
    cGameObject* arrow = m_free.back();
    m_free.pop_back();
    cMatrix4x4 m = cMatrix4x4::Identity;
    // Up and down share one quarter turn, so the arrow marks the pair of cells and not which chip
    // moves.
    if (effect.hint.direction == DIRECTION_UP || effect.hint.direction == DIRECTION_DOWN)
        m.BuildRotateZ(1.5707964f);
    const cVector3d a = effect.hint.cell->m_center;
    const cVector3d b = effect.hint.target->m_center;
    m.SetTranslation(cVector3d((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, -1000.f));
    arrow->geometry().SetLocalMatrix(m);
    arrow->SetVisible(true);
    PlayBoth(arrow, "hint_appear");
    effect.arrow = arrow;
}

void cMatchHintManager::OnAddHint(const sMatchHint& hint)
{
    sHintEffect effect;
    effect.hint = hint;
    PlaceArrow(effect);
    m_effects.push_back(effect);
}

void cMatchHintManager::OnUpdateHint(sHintEffect& effect)
{
    // Runs for a move that is still possible: it supplies a missing arrow, brings back one that
    // was going away, or passes from the appearing clip to the working one when the first has
    // ended.
    if (effect.arrow == nullptr) {
        PlaceArrow(effect);
        return;
    }
    if (effect.disappearing) {
        PlayBoth(effect.arrow, "hint_appear");
        effect.disappearing = false;
        return;
    }
    if (!PlaysEither(effect.arrow, "hint_appear") && !PlaysEither(effect.arrow, "hint_working"))
        PlayBoth(effect.arrow, "hint_working");
}

void cMatchHintManager::StartDisappearing(sHintEffect& effect)
{
    // UpdateHints may call this on every update while the arrow leaves; the flag keeps the clip
    // from starting over.
    if (effect.disappearing)
        return;
    effect.disappearing = true;
    if (effect.arrow != nullptr)
        PlayBoth(effect.arrow, "hint_disappear");
}

void cMatchHintManager::UpdateHints(float dt)
{
    m_timeLeft -= dt;
    // With nothing wanted the move list stays empty, so the comparison below sends every arrow
    // away.
    if (m_timeLeft < 0.f)
        m_wanted = 0;
    m_hints.clear();
    if (m_wanted != 0)
        m_finder.findHints(m_hints);

    if (m_single && m_wanted == 1) {
        // One arrow at a time: the arrows still going away do not count, so
        // that a hint asked for while they go gets its own arrow once.
        sHintEffect* shown = nullptr;
        int live = 0;
        for (sHintEffect& e : m_effects)
            if (!e.disappearing) {
                shown = &e;
                ++live;
            }
        if (live == 1) {
            const unsigned key = shown->hint.key;
            // The single hint ends early once its move is no longer among the possible ones.
            if (std::none_of(m_hints.begin(), m_hints.end(), [key](const sMatchHint& h) { return h.key == key; })) {
                m_wanted = 0;
                m_single = false;
                StartDisappearing(*shown);
            }
        } else if (live == 0 && !m_hints.empty()) {
            OnAddHint(m_hints[static_cast<std::size_t>(math_lib::rand()) % m_hints.size()]);
        }
    } else {
        // The moves and the arrows side by side in key order.
        const std::size_t effects = m_effects.size();
        std::size_t i = 0;
        std::size_t k = 0;
        while (i < m_hints.size() || k < effects) {
            // With moves 3 and 5 and arrows 5 and 8, move 3 gets a new arrow, arrow 5 is kept and
            // arrow 8 starts to disappear.
            if (k >= effects || (i < m_hints.size() && m_hints[i].key < m_effects[k].hint.key)) {
                OnAddHint(m_hints[i++]);
            } else if (i >= m_hints.size() || m_effects[k].hint.key < m_hints[i].key) {
                StartDisappearing(m_effects[k++]);
            } else {
                ++i;
                OnUpdateHint(m_effects[k++]);
            }
        }
    }

    for (std::size_t k = 0; k < m_effects.size();) {
        sHintEffect& e = m_effects[k];
        // An effect without an arrow has nothing to play and goes at once; otherwise both players
        // must have finished.
        if (e.disappearing && (e.arrow == nullptr || (!e.arrow->motion().IsPlaying("hint_disappear") &&
                                                      !e.arrow->animation().IsPlaying("hint_disappear")))) {
            Free(e.arrow);
            // The last effect fills the gap, so k stays put to examine it next. This breaks the
            // key order, which the sort below restores for the next update.
            e = m_effects.back();
            m_effects.pop_back();
        } else {
            ++k;
        }
    }
    std::sort(m_effects.begin(), m_effects.end());
}
