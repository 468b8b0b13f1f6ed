// The game field's input pass: a tap selects, a tap on a neighbour or a
// drag past 0.3 of a cell swaps; the swaps' pool.
#include <algorithm>
#include <cmath>

#include "board.h"
#include "chip.h"
#include "game_field.h"
#include "input.h"
#include "log.h"
#include "profile_manager.h"
#include "scene_host.h"
#include "selection_frame.h"

namespace {

// The origin of the cursor's ray stands for the touched point. The press and the drag both read it
// here, so their difference is taken in one space.
cVector3d TouchPoint()
{
    iSceneHost* host = cGameObject::GetSceneHost();
    return host != nullptr ? host->GetCursorRay().origin : cVector3d();
}

// The distances by column and row must add up to one: (3,4) and (4,4) give 1, while a diagonal
// pair gives 2 and a cell with itself gives 0, and both are refused.
bool AreNeighbours(const sCell& a, const sCell& b)
{
    const int dx = std::abs(a.m_column - b.m_column);
    const int dy = std::abs(a.m_row - b.m_row);
    return dx + dy == 1;
}

// A cell a move may take: free, with a chip that is not blocked.
bool IsMovable(const sCell* cell)
{
    return cell != nullptr && !cell->m_locked && cell->m_chip != nullptr && !cell->m_chip->IsBlocked();
}

}  // namespace

// Null clears the selection. A repeated call with the cell already held does not reach Set.
void cGameField::SelectCell(sCell* cell)
{
    if (m_selectionFrame != nullptr && m_selectionFrame->GetCell() != cell)
        m_selectionFrame->Set(cell);
}

CellSwapper* cGameField::CreateCellSwapper() { return FromPool(m_freeSwappers); }

// The loop in UpdateSwaps takes no step of its own after this call, so the iterator, passed by
// reference, has to be left at the next swapper.
cGameField::tSwapperIterator cGameField::EraseCellSwapper(tSwapperIterator& it)
{
    return ToPool(m_swappers, m_freeSwappers, it);
}

// Only puts the swap in motion; UpdateSwaps drives it from the list and tests it for a match once
// it has stopped.
void cGameField::StartSwap(sCell& a, sCell& b)
{
    CellSwapper* swapper = CreateCellSwapper();
    swapper->SetCells(&a, &b, IsScoreFrenzy());
    m_swappers.push_back(swapper);
}

void cGameField::Swap(sCell& a, sCell& b)
{
    if (a.m_chip != nullptr && b.m_chip != nullptr)
        StartSwap(a, b);
}

int cGameField::DoProcessInput()
{
    const cInput* input = Singletone<cInput>::instance();
    const bool editing = IsEditingLevel();
    sCell* selected = GetSelectedCell();
    // Matches and falls between two passes can empty or lock the selected cell, so a stale
    // selection is dropped before anything below uses it.
    if (selected != nullptr && (selected->m_locked || selected->m_chip == nullptr)) {
        SelectCell(nullptr);
        selected = nullptr;
    }
    if (input->IsPressed(DEVICE_POINTER, 1) && selected != nullptr) {
        SelectCell(nullptr);
        selected = nullptr;
    }

    // A tap: the selection, or a swap with the selected chip's neighbour.
    sCell* tapped = nullptr;
    // Set when the tap has already made a swap, which keeps the same press from being read as a
    // drag too.
    bool tapEnded = false;
    if (input->IsPressed(DEVICE_POINTER, 0)) {
        for (sCell& cell : m_cells)
            if (IsMovable(&cell) && cell.IsInsideCell()) {
                tapped = &cell;
                break;
            }
        // A press on no movable chip clears the selection.
        if (tapped == nullptr) {
            SelectCell(nullptr);
        } else {
            m_idleTime = 0.f;
            if (selected != nullptr && AreNeighbours(*selected, *tapped) && !editing) {
                Swap(*selected, *tapped);
                SelectCell(nullptr);
                tapEnded = true;
            } else {
                // A press on the selected chip keeps it selected, yet the press point is still
                // renewed below, so a drag is measured from the latest press.
                if (tapped != selected)
                    SelectCell(tapped);
                m_pressPoint = TouchPoint();
            }
        }
    }

    // A drag of the selected chip, while pressed or as it is released.
    selected = GetSelectedCell();
    // The selection was read again above, since the tap may have changed it; a chip selected by
    // this very press can be dragged at once.
    if (!tapEnded && !editing && selected != nullptr &&
        (input->IsHeld(DEVICE_POINTER, 0) || input->IsReleased(DEVICE_POINTER, 0))) {
        const cVector3d d = TouchPoint() - m_pressPoint;
        // Short of the threshold the target is the tapped cell: null without a press, or the
        // selected cell itself, and either way nothing happens below.
        sCell* target = tapped;
        bool refused = false;
        // With a cell step of 50 and a threshold of 0.3, the drag must be longer than 15.
        if (std::sqrt(d.x * d.x + d.y * d.y) > kDragThreshold * m_step.x) {
            // The longer axis decides, a tie going to the rows. A drag of (20, -5) goes one column
            // right; (5, -20) goes one row on, because rows grow as y falls.
            int x = selected->m_column, y = selected->m_row;
            if (std::fabs(d.x) > std::fabs(d.y))
                x += d.x >= 0.f ? 1 : -1;
            else
                y += d.y >= 0.f ? -1 : 1;
            target = GetCell(x, y);
            // A target off the field or not movable leaves the selection in place, so the player
            // can go on dragging another way.
            refused = !IsMovable(target);
        }
        if (!refused && target != nullptr && target != selected) {
            if (AreNeighbours(*selected, *target))
                Swap(*selected, *target);
            // Clearing the selection here stops the pointer, still held in the next pass, from
            // swapping again.
            SelectCell(nullptr);
        }
    }

    // The debug aids.
    const bool manyHints = input->IsHeld(DEVICE_KEYBOARD, 4);
    const bool oneHint = input->IsReleased(DEVICE_KEYBOARD, 38);
    const bool floatChip = input->IsPressed(DEVICE_POINTER, 1);
    if (!editing && (manyHints || oneHint || floatChip) && Singletone<cProfileManager>::instance()->IsCheats()) {
        if (m_parts.hints != nullptr) {
            if (manyHints)
                m_parts.hints->ShowManyHints(3.f);
            if (oneHint)
                m_parts.hints->ShowOneHint();
        }
        // Only the first chip found under the pointer is set floating and logged.
        if (floatChip)
            for (sCell& cell : m_cells)
                if (cell.m_chip != nullptr && cell.IsInsideCell()) {
                    if (cJerker* jerker = cell.m_chip->GetJerker())
                        jerker->AddFloating();
                    LOG_MESSAGE("%d %d %d", static_cast<int>(cell.m_chip->GetColor()), cell.m_column, cell.m_row);
                    break;
                }
    }
    return 0;
}
