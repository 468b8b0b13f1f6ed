// The chip explosion settings: what an explosion and the root read, what
// absent attributes and range children give, ranges drawing min when min is
// not below max, and a repeated name overwriting the first but keeping the
// ranges it lacks.  Also the start-up steps the render library installs.
#include <gtest/gtest.h>

#include <string>

#include "chip_explosion_settings.h"
#include "game_decaling.h"
#include "game_scene.h"
#include "game_seams.h"
#include "light_manager.h"
#include "render_seams.h"
#include "stderr_capture.h"
#include "stream.h"
#include "xml.h"

namespace {

// Parses `xml` and loads it into the one shared settings object, so what a test sees is whatever
// the last call loaded. The document is local and gone on return; callers only look at the
// settings.
cChipExplosionSettings* Read(const std::string& xml)
{
    cChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance();
    cMemoryStream stream;
    stream.write(xml.data(), static_cast<unsigned long>(xml.size()));
    // Writing leaves the stream at its end; the parser has to start from the first byte.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cXmlFile doc;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A parse failure prints the XML.
    EXPECT_TRUE(doc.Load(&stream)) << xml;
    settings->Load(doc.root());
    return settings;
}

// Compares both ends of a range. `what` names the range in the failure message, which would
// otherwise point only at these shared lines.
void ExpectRange(const XmlRandomParameter<float>& range, float min, float max, const char* what)
{
    EXPECT_FLOAT_EQ(range.min(), min) << what;
    EXPECT_FLOAT_EQ(range.max(), max) << what;
}

TEST(ChipExplosionSettings, AnExplosionReadsItsPlacementPowerAndRanges)
{
    const cChipExplosionSettings* s = Read(
        "<chip_explosion_settings gravity=\"0.5 -20 1\">"
        "  <explosion name=\"match3\" position=\"0.1 -0.2 0.3\" radius=\"2.5\" power=\"6\">"
        "    <weight min=\"0.8\" max=\"1.2\"/><dir_zrot min=\"-0.4\" max=\"0.4\"/>"
        "    <linear_vel_factor min=\"0.6\" max=\"1.1\"/><angular_vel_factor min=\"-8\" max=\"8\"/>"
        "    <visible_time min=\"0.2\" max=\"0.3\"/><fade_time min=\"0.4\" max=\"0.5\"/>"
        "  </explosion>"
        "  <note name=\"ignored\" radius=\"9\"/>"
        "</chip_explosion_settings>");
    EXPECT_EQ(s->GetGravity(), cVector3d(0.5f, -20.f, 1.f));
    // Two children carry a name, but just the explosion element counts; the note leaves no entry.
    // One entry also means that nothing loaded by an earlier test remains.
    EXPECT_EQ(s->GetAll().size(), 1u);
    EXPECT_EQ(s->Find("ignored"), nullptr);
    // Names are matched with their case.
    EXPECT_EQ(s->Find("Match3"), nullptr);
    const sChipExplosionSettings* e = s->Find("match3");
    // Fatal, since the lines below dereference the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->position, cVector3d(0.1f, -0.2f, 0.3f));
    EXPECT_FLOAT_EQ(e->radius, 2.5f);
    EXPECT_FLOAT_EQ(e->power, 6.f);
    // Each range has its own pair of numbers, so a value read into the wrong range would show up
    // here.
    ExpectRange(e->weight, 0.8f, 1.2f, "weight");
    ExpectRange(e->dir_zrot, -0.4f, 0.4f, "dir_zrot");
    ExpectRange(e->linear_vel_factor, 0.6f, 1.1f, "linear_vel_factor");
    ExpectRange(e->angular_vel_factor, -8.f, 8.f, "angular_vel_factor");
    ExpectRange(e->visible_time, 0.2f, 0.3f, "visible_time");
    ExpectRange(e->fade_time, 0.4f, 0.5f, "fade_time");
}

TEST(ChipExplosionSettings, AbsentValuesReadAsZero)
{
    // Every value is cut short in a different way: one number of three, two of three, a range with
    // one end, a range with none, and ranges with no element.
    const cChipExplosionSettings* s = Read(
        "<chip_explosion_settings gravity=\"3\">"
        "  <explosion position=\"1 2\"><weight max=\"2\"/><fade_time/></explosion>"
        "</chip_explosion_settings>");
    EXPECT_EQ(s->GetGravity(), cVector3d(3.f, 0.f, 0.f));  // missing numbers are 0
    const sChipExplosionSettings* e = s->Find("");       // no name: the empty name
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->position, cVector3d(1.f, 2.f, 0.f));
    EXPECT_FLOAT_EQ(e->radius, 0.f);
    EXPECT_FLOAT_EQ(e->power, 0.f);
    // The missing min becomes 0 and does not copy the max, giving 0 to 2.
    ExpectRange(e->weight, 0.f, 2.f, "weight without min");
    ExpectRange(e->fade_time, 0.f, 0.f, "fade_time without attributes");
    ExpectRange(e->dir_zrot, 0.f, 0.f, "dir_zrot absent");

    // No gravity at all; an empty document; no document.
    EXPECT_EQ(Read("<chip_explosion_settings/>")->GetGravity(), cVector3d());
    cChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance();
    // A null root is accepted and leaves the list empty.
    settings->Load(nullptr);
    EXPECT_TRUE(settings->GetAll().empty());
}

TEST(ChipExplosionSettings, ARepeatedNameOverwritesButKeepsTheRangesItLacks)
{
    // The second "a" has no position, no radius and no fade_time, and its weight has only a min,
    // so each rule for merging shows in the one entry that Find returns.
    const sChipExplosionSettings* e =
        Read("<chip_explosion_settings>"
             "  <explosion name=\"a\" position=\"1 1 1\" radius=\"2\" power=\"3\">"
             "    <weight min=\"1\" max=\"2\"/><fade_time min=\"3\" max=\"4\"/></explosion>"
             "  <explosion name=\"a\" power=\"5\"><weight min=\"7\"/></explosion>"
             "</chip_explosion_settings>")
            ->Find("a");
    ASSERT_NE(e, nullptr);
    // The first entry's 1 1 1 and radius 2 do not survive: attributes absent from the second
    // element are written as zero.
    EXPECT_EQ(e->position, cVector3d());  // placement, radius and power always overwrite
    EXPECT_FLOAT_EQ(e->radius, 0.f);
    EXPECT_FLOAT_EQ(e->power, 5.f);
    // A range element that is present replaces both ends: min becomes 7 and max falls to 0, not
    // the earlier 2. Only a range whose element is missing altogether, like fade_time below, keeps
    // its 3 to 4.
    ExpectRange(e->weight, 7.f, 0.f, "weight read again");
    ExpectRange(e->fade_time, 3.f, 4.f, "fade_time kept");
}

TEST(ChipExplosionSettings, ARangeDrawsMinWhenMinIsNotBelowMax)
{
    // Equal ends, reversed ends and a proper range; `fixed` marks the cases where every draw must
    // give min, so 3 to 1 gives 3.
    const struct {
        float min, max;
        bool fixed;
    } cases[] = {{2.f, 2.f, true}, {3.f, 1.f, true}, {-1.f, 1.f, false}};
    for (const auto& c : cases) {
        XmlRandomParameter<float> range(c.min, c.max);
        // Draws are random, so one alone could meet the bounds by chance.
        for (int i = 0; i < 50; ++i) {
            const float v = range.GetFloat();
            if (c.fixed) {
                EXPECT_FLOAT_EQ(v, c.min);
            } else {
                EXPECT_GE(v, c.min);
                // The upper end is exclusive: -1 to 1 may give -1 but not 1.
                EXPECT_LT(v, c.max);
            }
        }
    }
}

TEST(RenderSeams, TheStartUpStepsMakeTheirSingletonsWithoutANotice)
{
    // The steps have to be installed before RunStartUpSeam can find them.
    InstallRenderSeams();
    // Captures stderr from here on, so that the notice checked below can only come from the steps
    // run in the loop.
    StderrCapture log;
    for (enStartUpSingleton step : {STARTUP_LIGHT_MANAGER, STARTUP_DECALS, STARTUP_CHIP_EXPLOSION, STARTUP_GEOMETRY_EX})
        EXPECT_TRUE(RunStartUpSeam(step)) << StartUpSeamName(step);
    // Returning true is not enough; the log must also be free of the notice for a step that nobody
    // installed.
    EXPECT_EQ(log.Text().find("has no step for"), std::string::npos) << log.Text();
    // The ready flags are read directly, without going through instance(), so the check itself
    // does not ask for the singletons.
    EXPECT_TRUE(Singletone<GraphicsEx::cLightManager>::m_bReady);
    EXPECT_TRUE(Singletone<cGameDecalingManager>::m_bReady);
    EXPECT_TRUE(Singletone<cChipExplosionSettings>::m_bReady);
    // The geometry and decal steps also have to register their types with the scene's object
    // factory, under the names that scene files use.
    const cSceneObjectCreator& factory = Singletone<cGameScene>::instance()->GetObjectFactory();
    EXPECT_TRUE(factory.IsRegistered("geometryex"));
    EXPECT_TRUE(factory.IsRegistered("decaling_object"));
}

}  // namespace
