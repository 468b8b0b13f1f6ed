#pragma once
// cMask: a small square pattern of marked cells that an effect lays over
// the grid around a centre cell to pick the cells it acts on (the shapes of
// explosions).  The masks come from the XML resource "mask", held by name
// in cXmlDataManager<cMask>:
//
//     <masks>
//       <mask name="plus">
//         <row val="010"/>                 "1", "X" or "x" marks a cell
//         <row val="111"/>
//         <row val="010"/>
//       </mask>
//     </masks>
//
// A mask is valid only when all its rows have one length and there are as
// many rows as that length (leading empty rows are passed over); an invalid
// mask is empty and picks nothing.
//
//     struct sBlast { cGameField* m_field; sCell* m_center; void ApplyToCell(sCell* cell); };
//     sBlast blast{&field, centre};
//     if (const cMask* mask = Singletone<cXmlDataManager<cMask>>::instance()->Find("dynamite_exp_1"))
//         mask->ApplyMask(blast);
#include <cstdint>
#include <vector>

#include "game_field.h"
#include "xml_data_manager.h"

class cXmlNode;

class cMask {
public:
    static constexpr const char* kResourceName = "mask";

    // Reads the rows of one mask element (into what the mask already holds).
    void LoadFromXml(const cXmlNode* node);

    // Hands every cell the pattern picks around the functor's centre cell to
    // the functor's ApplyToCell, column by column, top to bottom; cells off
    // the grid are skipped.  The pattern's middle sits on the centre (for an
    // even side, the cell right of and below the middle does).
    template <class F>
    void ApplyMask(F& functor) const
    {
        if (m_side == 0 || functor.m_field == nullptr || functor.m_center == nullptr)
            return;
        const int side = static_cast<int>(m_side);
        const int rows = static_cast<int>(m_cells.size() / m_side);
        const int columnOffset = side / 2;
        const int rowOffset = rows / 2;
        const int cx = functor.m_center->m_column;
        const int cy = functor.m_center->m_row;
        for (int c = 0; c < side; ++c)
            for (int r = 0; r < rows; ++r)
                if (m_cells[static_cast<std::size_t>(r * side + c)])
                    if (sCell* cell = functor.m_field->GetCell(cx + c - columnOffset, cy + r - rowOffset))
                        functor.ApplyToCell(cell);
    }

    bool IsEmpty() const { return m_side == 0; }
    uint32_t GetSide() const { return m_side; }
    // Whether the cell of row r and column c is marked.
    bool IsSet(uint32_t row, uint32_t column) const
    {
        return column < m_side && row * m_side + column < m_cells.size() && m_cells[row * m_side + column];
    }

private:
    uint32_t m_side = 0;
    std::vector<bool> m_cells;  // row by row from the top
};
