#pragma once
// cChip: one coloured piece on the grid.  A chip is a scene object under the
// board's effect root that the board takes from its chip pool when a cell
// needs a piece and gives back when the piece leaves the field; it knows its
// colour, whether it carries a crystal, its model and the cell that holds it.
//
//     cKeyObjectManager<cChipKey>& chips = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
//     cChip* chip = chips.Create(cChipKey(board, CHIP_RED, false));
//     cell->m_chip = chip;
//     chip->SetCell(cell);
//     ...
//     cell->Clear();                        // collects, back to the pool
//
// Chips are pooled by colour and crystal and keep both for life.
#include <string>

#include "chip_color.h"
#include "game_object.h"
#include "object_manager.h"

class cBoard;
class cBonus;
struct sCell;
struct sObjectTemplate;

class cChip : public cGameObject, public cManagableObject {
public:
    // A chip of no colour yet (0xffff), enabled flag off, of the live board.
    cChip(const std::string& name, cGameObject* parent);

    // Builds the chip for a colour: its model from the scene "chips"
    // ("chips/" + the colour's chip model, or its crystal chip model when a
    // crystal is asked for; steel never carries one).
    void LoadObject(eChipColor colour, bool crystal);
    // Replaces the model by one loaded from a template, at the chip's origin.
    void LoadObject(const sObjectTemplate* t);

    // Handed out: shown.  Given back: off its cell and hidden.
    void OnAdd() override;
    void OnRemove() override;

    // The carried crystal is collected into the level's record.
    void CollectCrystal();
    // The carried bonus fires (when the chip has one and a cell).
    void CollectBonus();

    cBoard* GetBoard() const { return m_board; }
    eChipColor GetColor() const { return m_color; }
    bool HasCrystal() const { return m_crystal; }
    cBonus* GetBonus() const { return m_bonus; }
    cGameObject* GetModel() const { return m_model; }
    sCell* GetCell() const { return m_cell; }
    void SetCell(sCell* cell) { m_cell = cell; }

protected:
    ~cChip() override;

private:
    cBoard* m_board;
    eChipColor m_color = CHIP_EMPTY;
    bool m_crystal = false;
    cBonus* m_bonus = nullptr;
    cGameObject* m_model = nullptr;
    sCell* m_cell = nullptr;
};

// The key of the chip pool: equal when colour and crystal are.
struct cChipKey {
    cChipKey(cBoard* board, eChipColor colour, bool crystal) : m_board(board), m_color(colour), m_crystal(crystal) { }

    // A new chip under the board's effect root, loaded for the key.
    cChip* Create() const;
    bool operator<(const cChipKey& other) const
    {
        if (m_color != other.m_color)
            return static_cast<int>(m_color) < static_cast<int>(other.m_color);
        return !m_crystal && other.m_crystal;
    }

    cBoard* m_board;
    eChipColor m_color;
    bool m_crystal;
};
