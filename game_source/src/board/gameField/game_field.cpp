/*
 * Holds the grid of cells and the objects that work on it: swappers, animators, hints, mixer,
 * scorer and running effects. A cell owns its chip until GiveBack returns it to its pool or
 * deletes it. init has to come before InitGrid, which lays out the cells and sets up mixer and
 * hints only when a board is known. Reset takes the field back to an empty state, stopping
 * whatever refers to chips before the cells let go of them.
 */
#include "game_field.h"

#include <cmath>
#include <utility>

#include "board.h"
#include "chip.h"
#include "chip_mixer.h"
#include "chip_model.h"
#include "game_effect.h"
#include "game_object.h"
#include "match_hints.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_host.h"
#include "selection_frame.h"

// ---------------------------------------------------------------------------
// sCell

void sCell::SwapChip(sCell& other)
{
    // Either cell may be empty. Each chip is told its new cell and set on that cell's centre,
    // which also drops any offset left from a glide.
    std::swap(m_chip, other.m_chip);
    for (sCell* cell : {this, &other})
        if (cell->m_chip != nullptr) {
            cell->m_chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
            cell->m_chip->SetCell(cell);
        }
}

// Empties and unlocks the cell, with or without a chip in it; collect decides whether the chip's
// crystal and bonus are credited first.
void sCell::GiveBack(bool collect)
{
    if (cChip* chip = m_chip) {
        // The cell lets go first, so code reached through the collecting calls already finds it
        // empty.
        m_chip = nullptr;
        if (collect) {
            chip->CollectCrystal();
            chip->CollectBonus();
        }
        // A chip from a pool must go back to that pool; only one without a manager is deleted.
        if (cBaseKeyObjectManager* pool = chip->GetManager())
            pool->Destroy(chip);
        else
            cGameObject::Delete(chip);
    }
    m_swapper = nullptr;
    m_locked = false;
}

void sCell::Clear() { GiveBack(true); }

void sCell::Reset() { GiveBack(false); }

bool sCell::IsInsideCell() const
{
    iSceneHost* host = cGameObject::GetSceneHost();
    if (Singletone<PlatformManager>::instance()->IsSmallScreen()) {
        const cVector3d touch = host != nullptr ? host->GetCursorRay().origin : cVector3d();
        // On a small screen the whole cell area counts, chip or not: with a width of 64 and a
        // centre at x = 100, touches between 68 and 132 are inside. Elsewhere the pointer has to
        // hit the chip's model, so an empty cell is not hit.
        return std::fabs(touch.x - m_center.x) < m_size.x * 0.5f && std::fabs(touch.y - m_center.y) < m_size.y * 0.5f;
    }
    if (m_chip == nullptr || m_chip->GetModel() == nullptr)
        return false;
    const cGameObject* model = m_chip->GetModel();
    return model->geometry().collision().IsRayIntersect(model->get_ray());
}

// ---------------------------------------------------------------------------
// cGameField

cGameField::cGameField() : m_hintManager(new cMatchHintManager()), m_chipMixer(new cChipMixer())
{
    m_parts.hints = m_hintManager.get();
    m_parts.mixer = m_chipMixer.get();
    m_parts.rewards = this;
    m_newCells.reserve(64);
    m_scorer.SetField(this);
}

cGameField::~cGameField()
{
    // The swappers' destructors still write to the cells, so they are deleted here while m_cells
    // exists.
    ClearCollections();
    for (CellSwapper* s : m_freeSwappers)
        delete s;
    for (cChipAnimator* a : m_freeAnimators)
        delete a;
}

void cGameField::init(cBoard* board)
{
    m_board = board;
    if (board != nullptr && m_selectionFrame == nullptr)
        m_selectionFrame = new cSelectionFrame("selection_frame", board);
    m_matcher.Init(this);
    m_scorer.SetField(this);
    if (board != nullptr)
        board->GetParts().scorer = &m_scorer;
}

void cGameField::ClearCollections()
{
    for (CellSwapper* s : m_swappers)
        delete s;
    m_swappers.clear();
    for (cChipAnimator* a : m_animators)
        delete a;
    m_animators.clear();
}

void cGameField::InitGrid(const cVector3d& origin, const cVector3d& step)
{
    m_origin = origin;
    m_step = step;
    m_width = m_height = Singletone<PlatformManager>::instance()->IsSmallScreen() ? kSmallSize : kSize;
    // Swappers, animators and chips keep pointers to cells, and a resize may move them, so nothing
    // may be under way when the grid is laid out.
    m_cells.resize(static_cast<std::size_t>(m_width * m_height));
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            sCell& cell = m_cells[static_cast<std::size_t>(x + y * m_width)];
            cell.m_column = x;
            cell.m_row = y;
            // Rows run downwards while y runs upwards: with the origin at (100, 500) and steps of
            // 60, column 2, row 1 lies at (220, 440).
            cell.m_center = cVector3d(origin.x + x * step.x, origin.y - y * step.y, origin.z);
            cell.m_size = step;
        }
    if (m_board != nullptr) {
        m_chipMixer->Init(this);
        m_hintManager->Init(this);
    }
}

sCell* cGameField::GetCell(int x, int y)
{
    return const_cast<sCell*>(static_cast<const cGameField*>(this)->GetCell(x, y));
}

const sCell* cGameField::GetCell(int x, int y) const
{
    // Neighbours beyond the edge may be asked for; they come back as null.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    return &m_cells[static_cast<std::size_t>(x + y * m_width)];
}

// Appends to out without clearing it. Locked cells are left out, since their chips are in motion
// or otherwise taken.
void cGameField::GetCellsWithChips(std::vector<sCell*>& out, bool skipSteel)
{
    out.reserve(out.size() + m_cells.size());
    for (sCell& cell : m_cells) {
        if (cell.m_locked || cell.m_chip == nullptr)
            continue;
        if (skipSteel && cell.m_chip->GetColor() == CHIP_STEEL)
            continue;
        out.push_back(&cell);
    }
}

cVector3d cGameField::GetCenterOfTheField() const
{
    // The middle is taken between two cells: columns 3 and 4 of row 3 on the large field, rows 2
    // and 3 of column 3 on the small one.
    const sCell* a = m_width == kSize ? GetCell(3, 3) : GetCell(3, 2);
    const sCell* b = m_width == kSize ? GetCell(4, 3) : GetCell(3, 3);
    if (a == nullptr || b == nullptr)
        return m_origin;
    return (a->m_center + b->m_center) * 0.5f;
}

void cGameField::Reset()
{
    // A combo still open is dropped, not closed: a new level shows and
    // counts nothing of it.
    m_comboLength = 0;
    m_comboStartScore = 0;
    if (m_parts.hints != nullptr)
        m_parts.hints->Reset();
    m_scorer.ResetAll();
    m_refillEnabled = true;
    // A selected cell implies a frame, so m_selectionFrame needs no test of its own.
    if (GetSelectedCell() != nullptr)
        m_selectionFrame->Set(nullptr);
    ClearCollections();
    // Before the cells are reset, because the mixer's pieces hold pointers to the chips that are
    // about to be given back.
    if (m_parts.mixer != nullptr)
        m_parts.mixer->Reset();
    for (sCell& cell : m_cells)
        cell.Reset();
    // Every stop takes the effect out of the list.
    while (cGameEffect* effect = m_liveEffects.First())
        effect->DoStop();
    if (Profile::m_active != nullptr)
        Profile::m_active->GetLevel().m_crystalsOnBoard = 0;
    m_idleTime = 0.f;
    m_clearedByLevelEnd = false;
}

bool cGameField::IsEffectPlaying(int tag) const
{
    for (const cGameEffect* e = m_liveEffects.First(); e != nullptr; e = m_liveEffects.Next(e))
        if (e->m_tag == tag)
            return true;
    return false;
}

bool cGameField::IsUpdateBlocked() const
{
    // One blocking effect is enough to hold the field.
    for (cGameEffect* e = m_liveEffects.First(); e != nullptr; e = m_liveEffects.Next(e))
        if (e->IsGameFieldUpdateBlocked())
            return true;
    return false;
}

bool cGameField::IsScoreFrenzy() const { return m_parts.sand != nullptr && m_parts.sand->IsScoreFrenzy(); }

int cGameField::GetCrystalMultiplier() const
{
    // Without a crystals part the multiplier is 1, which leaves a product unchanged.
    return m_parts.crystals != nullptr ? m_parts.crystals->GetCurrentMultiplier() : 1;
}

bool cGameField::IsEditingLevel()
{
    // A level opened in the editor counts as being edited only while it is not being played from
    // there.
    return Profile::m_active != nullptr && !Profile::m_active->GetEditorLevelPath().empty() &&
           !Profile::m_active->IsEditorPlay();
}

sCell* cGameField::GetSelectedCell() const
{
    return m_selectionFrame != nullptr ? m_selectionFrame->GetCell() : nullptr;
}

