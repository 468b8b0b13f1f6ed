// The chip mixer's settings: any XML text read as "chip_mix_settings", then
// a few chips flown by them for ten seconds.  The radius never drops below
// its floor while the chips spiral in, and with finite settings every
// position stays a number.  Seeds: the game's own settings and a file
// without values.
// fuzz-libs: game_board
#include <cmath>
#include <string>

#include "chip_mixer.h"
#include "chip_mixer_settings.h"
#include "fuzz_support.h"
#include "xml.h"

FUZZ_SEEDS(seeds)
{
    seeds.Add("chip_mix_settings.xml", FuzzSourceFile("data/game/chip_mix_settings.xml"));
    seeds.Add("no_values.xml",
              "<chip_mix_settings><AttractionTime/><setUpRadiusFactor value=\"x\"/>"
              "<AttractionRadiusFactor value=\"45\"/></chip_mix_settings>");
    seeds.Word("AttractionTime");
    seeds.Word("AttractionRadiusFactor");
    seeds.Word("setUpMinRadiusSpeed");
    seeds.Word("value");
}

FUZZ_TARGET(data, size)
{
    cMemoryStream input = FuzzStream(data, size);
    cXmlFile doc;
    if (!doc.Load(&input))
        return;
    cChipMixerSettings* s = Singletone<cChipMixerSettings>::instance();
    s->Load(doc.root());
    const float values[] = {s->m_attractionTime.value(),      s->m_attractionAngularFactor.value(),
                            s->m_attractionRadiusFactor.value(), s->m_attractionCurveDegree.value(),
                            s->m_setUpMinRadiusSpeed.value(),  s->m_setUpAngularFactor.value(),
                            s->m_setUpRadiusFactor.value()};
    bool finite = true;
    for (float v : values)
        finite = finite && std::isfinite(v) && std::fabs(v) < 1e4f;

    cFragmentChipMixerSimultor sim;
    sim.m_bodies.assign(1, cVector3d(40.f, -16.f, 0.f));
    for (int k = 0; k < 6; ++k) {
        sim.AttachFragment(sFragment());
        sFragmentChipMixerParam& p = sim.Pieces().back();
        p.radius = 20.f + 50.f * float(k);
        p.polarAngle = -3.f + float(k);
        p.targetRadius = 300.f - 40.f * float(k);
        p.targetPolarAngle = 2.5f - float(k);
    }
    const bool shrinking = s->m_attractionRadiusFactor.value() >= 0.f && finite;
    for (int step = 0; step < 300; ++step) {
        const bool attracting = sim.m_time + 1.f / 30.f < s->m_attractionTime.value();
        sim.Update(1.f / 30.f);
        for (const sFragmentChipMixerParam& p : sim.Pieces()) {
            if (attracting && shrinking)
                FuzzCheck(p.radius >= cFragmentChipMixerSimultor::kMinRadius, "the radius stays above its floor");
            if (finite)
                FuzzCheck(std::isfinite(p.position.x) && std::isfinite(p.position.y), "positions stay numbers");
        }
    }
}
