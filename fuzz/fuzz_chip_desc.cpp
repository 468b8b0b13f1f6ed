// The chip descriptions: any XML text read as "chip_desc"; every colour
// keeps a record with names made from its own name.
// Seeds: the game's own "chip_desc".
#include <string>

#include "chip_desc.h"
#include "fuzz_support.h"
#include "xml.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("chip_desc.xml", FuzzSourceFile("data/game/chip_desc.xml"));
    seeds.Word("crystal_trail_color");
    seeds.Word("type");
    seeds.Word("0x");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    cChipDesc* chips = Singletone<cChipDesc>::instance();
    chips->Load(doc.root());
    for (int colour = 0; colour < 8; ++colour) {
        const sChipDesc* desc = chips->Find(colour);
        FuzzCheck(desc != nullptr, "a record for every colour");
        FuzzCheck(desc->m_name.empty() || desc->m_chipModel == desc->m_name + "chip", "names made from the name");
    }
    FuzzCheck(chips->Find(0xffff) == nullptr, "no record for an empty cell");
}
