// The field's board state record: SaveBinary, LoadBinary (board_record.h
// holds the layout).
#include <string>

#include "board.h"
#include "board_record.h"
#include "bonus.h"
#include "chip.h"
#include "game_field.h"
#include "log.h"
#include "stream.h"

// Taken from the record's own version, so the two cannot drift apart.
const int cGameField::VERSION = sBoardRecord::kVersion;

// Each cell gets an entry, with or without a chip, so that loading also empties the cells that
// were empty when saved.
void cGameField::SaveBinary(cStream* stream) const
{
    if (stream == nullptr)
        return;
    sBoardRecord record;
    record.cells.reserve(m_cells.size());
    for (const sCell& cell : m_cells) {
        sBoardRecordCell entry = sBoardRecordCell::Empty(cell.m_column, cell.m_row);
        if (const cChip* chip = cell.m_chip) {
            entry.colour = static_cast<int32_t>(chip->GetColor());
            entry.blocked = chip->IsBlocked();
            entry.crystal = chip->HasCrystal();
            // The block is the blocked byte, not a name.
            if (!entry.blocked && chip->GetBonus() != nullptr) {
                entry.bonus = chip->GetBonus()->GetName();
                entry.bonusLevel = chip->GetBonus()->GetLevel();
            }
        }
        record.cells.push_back(entry);
    }
    WriteBoardRecord(record, *stream);
}

// A null or empty stream counts as nothing to load: the result is true and the field stays as it
// is. False means a damaged record.
bool cGameField::LoadBinary(cStream* stream)
{
    if (stream == nullptr || stream->size() == 0)
        return true;
    sBoardRecord record;
    std::string error;
    if (!ReadBoardRecord(*stream, record, &error)) {
        LOG_ERROR("the board record is damaged and left unread: %s", error.c_str());
        return false;
    }
    // The cells are touched only after the whole record has been read, so a damaged one cannot
    // leave the field half loaded.
    LoadRecord(record);
    return true;
}

void cGameField::LoadRecord(const sBoardRecord& record)
{
    // Without a board no chips can be made, and the loop below only resets the cells.
    auto* chips = m_board != nullptr
                      ? &m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>()
                      : nullptr;
    for (const sBoardRecordCell& entry : record.cells) {
        // Entries that lie outside this field are skipped.
        sCell* cell = GetCell(entry.column, entry.row);
        if (cell == nullptr)
            continue;
        // Comes before the test for an empty entry, so a cell recorded as empty loses its old
        // chip.
        cell->Reset();
        if (entry.IsEmpty() || chips == nullptr)
            continue;
        cChip* chip = chips->Create(cChipKey(m_board, static_cast<eChipColor>(entry.colour), entry.crystal));
        if (chip == nullptr)
            continue;
        chip->SetBlocked(entry.blocked);
        if (!entry.bonus.empty())
            chip->CreateBonus(entry.bonus, entry.bonusLevel);
        // The cell and the chip point at each other, and both links have to be set. The chip is
        // moved to the cell's centre before its physics is switched on.
        cell->m_chip = chip;
        chip->SetCell(cell);
        chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
        chip->EnablePhysics(true);
    }
    // A layout with chips is a new field (a puzzle's next round loads its
    // own without a reset): the last round's end no longer stands for it.
    if (HasChips())
        m_clearedByLevelEnd = false;
}
