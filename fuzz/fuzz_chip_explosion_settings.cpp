// The chip explosion settings: any XML text read as "chip_explosion_settings",
// then every explosion it names thrown at a few pieces and the pieces moved
// until they are gone.  Seeds: the game's own settings and a repeated name.
// fuzz-libs: game_render
#include <string>
#include <vector>

#include "chip_explosion_settings.h"
#include "fragment_animator.h"
#include "fuzz_support.h"
#include "xml.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("chip_explosion_settings.xml", FuzzSourceFile("data/game/chip_explosion_settings.xml"));
    seeds.Add("repeated.xml",
              "<chip_explosion_settings gravity=\"0 -30\"><explosion name=\"a\" radius=\"2\" power=\"6\">"
              "<weight min=\"1\" max=\"2\"/><fade_time min=\"0.1\"/></explosion>"
              "<explosion name=\"a\" position=\"0 1 0\"/><other/><explosion radius=\"0\"/></chip_explosion_settings>");
    seeds.Word("explosion");
    seeds.Word("linear_vel_factor");
    seeds.Word("dir_zrot");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    cChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance();
    settings->Load(doc.root());
    cFragmentPhysSimultor phys;
    for (const auto& entry : settings->GetAll()) {
        FuzzCheck(settings->Find(entry.first) == &entry.second, "every entry is found by its name");
        phys.Clear();
        for (int k = 0; k < 5; ++k) {
            sFragment piece;
            piece.position = cVector3d(float(k * 7 - 14), float(k % 2) * 5.f, 0.f);
            phys.AttachFragment(piece);
        }
        phys.ApplySettings(entry.first, cVector3d(1.f, -2.f, 0.f));
        FuzzCheck(phys.Size() == 5, "an explosion adds and removes no piece");
        for (int step = 0; step < 8; ++step)
            phys.Update(0.25f);
        std::vector<sFragment*> live;
        phys.CollectFragments(live);
        FuzzCheck(live.empty(), "pieces without a model are never drawn");
    }
}
