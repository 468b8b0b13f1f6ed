// The cell masks: any XML text read as "mask"; every mask is empty or a
// square, and its walk over an 8 x 8 grid around every cell hands out only
// cells of the grid, at most one per marked cell.
// Seeds: the game's own "mask".
#include <string>

#include "fuzz_support.h"
#include "game_field.h"
#include "mask.h"
#include "xml.h"

namespace {

struct sCounter {
    cGameField* m_field;
    sCell* m_center;
    int picked = 0;
    void ApplyToCell(sCell* cell)
    {
        FuzzCheck(cell == m_field->GetCell(cell->m_column, cell->m_row), "a cell of the grid");
        ++picked;
    }
};

}  // namespace

FUZZ_SEEDS(seeds)
{
    seeds.Add("mask.xml", FuzzSourceFile("data/game/mask.xml"));
    seeds.Word("val");
    seeds.Word("name");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    static cGameField* field = [] {
        cGameField* f = new cGameField();
        f->InitGrid(cVector3d(0.f, 0.f, 0.f), cVector3d(80.f, 80.f, 0.f));
        return f;
    }();
    cXmlDataManager<cMask>* masks = Singletone<cXmlDataManager<cMask>>::instance();
    masks->m_data.clear();
    masks->Load(doc.root());
    for (const auto& entry : masks->m_data) {
        const cMask& mask = entry.second;
        int marked = 0;
        for (uint32_t r = 0; r < mask.GetSide(); ++r)
            for (uint32_t c = 0; c < mask.GetSide(); ++c)
                marked += mask.IsSet(r, c) ? 1 : 0;
        for (sCell& cell : field->GetCells()) {
            sCounter counter{field, &cell};
            mask.ApplyMask(counter);
            FuzzCheck(counter.picked <= marked, "at most one cell per mark");
        }
    }
}
