// Scene files: the XML form converted to the binary form, compared byte for
// byte with a binary file laid out here by hand; both forms instantiated;
// damaged binary files; path lookup; load failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "game_scene.h"
#include "resource_loader.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "stream_text.h"
#include "support_scene.h"

namespace {

// ---------------------------------------------------------------------------
// A hand-made binary scene file
// ---------------------------------------------------------------------------

class Bytes {
public:
    // The writers append the bytes of a value as they lie in memory, without padding, so the order
    // of the calls is the file layout.
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void u8(uint8_t v) { raw(&v, 1); }
    void raw(const void* p, size_t n) { text.append(static_cast<const char*>(p), n); }
    // A string used as a byte buffer; it may hold zeros, so its size counts and not a terminator.
    std::string text;
};

// The eight sections as their bytes, laid out after a 64-byte header in
// order, each offset counted from the end of the header.
std::string LayOut(const std::vector<std::string>& sections, const std::vector<uint32_t>& counts)
{
    // Each of the eight sections gets a pair of words, offset and count, which makes 8 * 8 = 64
    // bytes of header. Both vectors need at least eight entries, as the loop indexes them
    // unchecked.
    Bytes header;
    std::string body;
    for (size_t i = 0; i < 8; ++i) {
        // Taken before the section is appended, the body size is the section's start. The first
        // offset is 0, the second is the length of the first section, and an empty section shares
        // its offset with the next one.
        header.u32(static_cast<uint32_t>(body.size()));
        header.u32(counts[i]);
        body += sections[i];
    }
    return header.text + body;
}

// One object template as the tests spell it out. The four pairs are half-open ranges, first and
// end, into the child templates, animations, properties and motions; name, type, model and
// motionSet are name ids, with -1 for no model or no motion set.
struct Tpl {
    uint32_t child[2], anim[2], prop[2], motion[2];
    uint32_t name, type;
    int32_t model, motionSet;
    uint32_t matrix, color, condition;
    uint8_t visible, enabled;
};

// Writes one 72-byte record. The field offsets used by the damage cases follow from this order:
// children at 8, animations 16, properties 24, motions 32, name 40, type 44, model 48, motion set
// 52, matrix 56, colour 60, condition 64, visible 68, enabled 69.
void PutTemplate(Bytes& b, const Tpl& t)
{
    // These two words matter only at run time; a saved file has zeros here.
    b.u32(0);
    b.u32(0);
    for (const uint32_t* r : {t.child, t.anim, t.prop, t.motion}) {
        b.u32(r[0]);
        b.u32(r[1]);
    }
    b.u32(t.name);
    b.u32(t.type);
    b.i32(t.model);
    b.i32(t.motionSet);
    b.u32(t.matrix);
    b.u32(t.color);
    b.u32(t.condition);
    b.u8(t.visible);
    b.u8(t.enabled);
    // Two bytes of padding bring the record from 70 to 72 bytes.
    b.u8(0);
    b.u8(0);
}

// The text mixes forms that must end up equal or normalised: a hexadecimal and a float spelling of
// the same grey, a motion set in mixed case, and an object without a name. A change here needs the
// matching change in MenuGolden() and in the expected tree.
const char* const kMenuXml = R"(<scene>
  <add_motion name="Show" first="0" last="10" length="2" loop="true"/>
  <object name="panel" local="1 0 0 0 1 0 0 0 1 10 20 30" color="FF808080" motion="Window.Appear" sort="5">
    <animation name="spin" speed="0.5"/>
    <add_motion name="appear" first="30" last="10" length="4"/>
    <test_rendered name="icon" model="icons.star" color="1 0.5019608 0.5019608 0.5019608" visible="false">
      <animation name="glow"/>
    </test_rendered>
    <object color="0.5 1 0 0" shader_req="must_not_be" enable="0" text="panel"/>
  </object>
  <target_object name="marker" local="2 0 0 0 2 0 0 0 2 0 0 0" font_id="3"/>
</scene>
)";

// The binary form of kMenuXml for a scene named "menu", written from the
// rules of the format: names in order of first use, each value stored once,
// the children of each object one block, blocks appended depth first.
std::string MenuGolden()
{
    // The position in this list is the name id. An element's type is entered before its name, as
    // with test_rendered 9 and icon 10. The panel's whole subtree comes before the marker, so
    // target_object is 14 although the marker's template has index 2.
    const char* names[] = {"menu", "object", "Show", "panel", "window.appear", "sort", "5", "spin", "appear",
                           "test_rendered", "icon", "icons.star", "glow", "text", "target_object", "marker",
                           "font_id", "3"};
    Bytes pool, offsets;
    for (const char* n : names) {
        offsets.u32(static_cast<uint32_t>(pool.text.size()));
        // The extra byte stores the terminating zero, so "menu" takes 5 bytes and "object" starts
        // at offset 5.
        pool.raw(n, std::strlen(n) + 1);
    }
    const uint32_t nameCount = sizeof(names) / sizeof(names[0]);

    // Rows follow the field order of Tpl. Panel and marker are the root's block 1-2, and the
    // panel's children follow as block 3-4. An empty range still holds the position reached so
    // far: when the marker is written two animations exist, so it gets {2, 2} and not {0, 0}.
    const Tpl templates[] = {
        // root "menu": children 1-2, the root element's motion
        {{1, 3}, {0, 0}, {0, 0}, {0, 1}, 0, 1, -1, -1, 0, 0, 0, 1, 1},
        // panel
        {{3, 5}, {0, 1}, {0, 1}, {1, 2}, 3, 1, -1, 4, 1, 1, 0, 1, 1},
        // marker
        {{5, 5}, {2, 2}, {2, 3}, {2, 2}, 15, 14, -1, -1, 2, 0, 0, 1, 1},
        // icon: the four floats round to the colour of FF808080
        {{5, 5}, {1, 2}, {1, 1}, {2, 2}, 10, 9, 11, -1, 0, 1, 0, 0, 1},
        // the object without a name takes the scene's name (id 0)
        {{5, 5}, {2, 2}, {1, 2}, {2, 2}, 0, 1, -1, -1, 0, 2, 2, 1, 0},
    };
    Bytes objects;
    for (const Tpl& t : templates)
        PutTemplate(objects, t);

    Bytes matrices;
    // Identity is entry 0 and is shared by the root, the icon and the unnamed object, none of
    // which has a local attribute.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    for (const float* m : {identity, moved, scaled})
        for (int i = 0; i < 16; ++i)
            matrices.f32(m[i]);

    Bytes colors;
    // 128 / 255 is about 0.50196. The icon's text 0.5019608 comes to the same 8-bit value, so
    // panel and icon both use colour 1.
    const float grey = 128.f / 255.f;
    // Stored as red, green, blue, alpha, while the XML text has alpha first: "0.5 1 0 0" becomes
    // 1, 0, 0, 0.5.
    const float rgba[3][4] = {{1, 1, 1, 1}, {grey, grey, grey, 1}, {1, 0, 0, 0.5f}};
    for (const auto& c : rgba)
        for (float v : c)
            colors.f32(v);

    Bytes animations;
    // Each record is a name id and a speed: spin (7) at 0.5, then glow (12), which has no speed in
    // the text and gets 1.
    animations.u32(7);
    animations.f32(0.5f);
    animations.u32(12);
    animations.f32(1.f);

    Bytes properties;
    // Pairs of key id and value id: sort is 5, text is panel, font_id is 3. The value "panel"
    // reuses id 3, which the object's name got first.
    const uint32_t props[3][2] = {{5, 6}, {13, 3}, {16, 17}};
    for (const auto& p : props) {
        properties.u32(p[0]);
        properties.u32(p[1]);
    }

    Bytes motions;
    // Show belongs to the root and appear to the panel. The latter runs from 30 down to 10; the
    // frames are stored as written and not swapped.
    const struct {
        uint32_t name;
        float first, last, length;
        uint32_t loop;
    } ms[] = {{2, 0.f, 10.f, 2.f, 1}, {8, 30.f, 10.f, 4.f, 0}};
    for (const auto& m : ms) {
        // A motion record takes 32 bytes: two zero words, the name id, first, last, length, loop
        // and one more zero word. The name of the second record is therefore at 32 + 8 = 40.
        motions.u32(0);
        motions.u32(0);
        motions.u32(m.name);
        motions.f32(m.first);
        motions.f32(m.last);
        motions.f32(m.length);
        motions.u32(m.loop);
        motions.u32(0);
    }

    // Order and counts must match the section indices of the format. The string pool is counted in
    // bytes; the other counts are records: 18 names, 5 templates, 3 matrices, 3 colours, 2
    // animations, 3 properties, 2 motions.
    return LayOut({pool.text, offsets.text, objects.text, matrices.text, colors.text, animations.text,
                   properties.text, motions.text},
                  {static_cast<uint32_t>(pool.text.size()), nameCount, 5, 3, 3, 2, 3, 2});
}

// Byte offsets inside MenuGolden().
uint32_t HeaderWord(const std::string& file, int pair, int field)
{
    // Field 0 of a pair is the offset and field 1 the count: pair 2, field 1 is read at byte 8 * 2
    // + 4 = 20. Copying the bytes avoids any demand on alignment.
    uint32_t v = 0;
    std::memcpy(&v, file.data() + 8 * pair + 4 * field, 4);
    return v;
}
// Stored offsets start at the end of the header, so 64 is added to get a position in the file.
size_t SectionAt(const std::string& file, int pair) { return 64 + HeaderWord(file, pair, 0); }
// Overwrites four bytes in place and never grows the file, so the position must leave room for all
// four.
void PutU32(std::string& file, size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); }
// Field `offset` of template `index`.
size_t TemplateField(const std::string& file, int index, int offset)
{
    // For example, index 2 and offset 40 is 72 * 2 + 40 = 184 bytes into the section: the name id
    // of the marker.
    return SectionAt(file, SCENE_OBJECTS) + 72 * index + offset;
}

// A resource reading the bytes as a pack entry would hand them over.
std::unique_ptr<cSceneResource> BinaryScene(const std::string& name, const std::string& bytes)
{
    // The stream is handed to the loader as a raw pointer and is not deleted here.
    cMemoryStream* stream = new cMemoryStream();
    if (!bytes.empty())
        stream->write(bytes.data(), bytes.size());
    // Reading has to start at the first byte, not where the writing ended.
    stream->seek(0, SEEK_OFFSET_BEGIN);
    return std::unique_ptr<cSceneResource>(new cSceneResource(name, cResourceLoader(stream, "")));
}

std::string SavedBytes(cSceneResource& scene)
{
    cMemoryStream out;
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(scene.Save(&out));
    return StreamText(out);
}

std::string Num(float v)
{
    char b[32];
    // Values that are almost zero, negative zero included, print as 0. Six significant digits turn
    // 128 / 255 into 0.501961, which the expected trees rely on.
    std::snprintf(b, sizeof(b), "%g", std::fabs(v) < 1e-6f ? 0.f : v);
    return b;
}

// One line per object, depth first: what loading took from the template.
void Describe(const cGameObject* o, int depth, std::ostringstream& out)
{
    // The indent is two spaces for each level, so the text shows the parent of every object.
    out << std::string(2 * depth, ' ') << o->GetName() << " [" << o->GetType() << "]"
        << " vis=" << o->IsVisible() << " en=" << o->IsEnabled() << " sort=" << o->GetSort() << " m=";
    const cMatrix4x4& m = o->geometry().GetLocalMatrix();
    // Elements 12 to 14 are the translation; element 0, printed after them, shows the scale along
    // x, which is 2 for the marker.
    for (int i = 12; i < 15; ++i)
        out << Num(m.m[i]) << ",";
    out << Num(m.m[0]) << " c=";
    const sColor& c = o->geometry().GetLocalColor();
    out << Num(c.r) << "," << Num(c.g) << "," << Num(c.b) << "," << Num(c.a);
    for (const char* word : {"text", "font_id"}) {
        // The dash stays in the text when the object has no such property, which tells a missing
        // value from an empty one.
        std::string value = "-";
        o->properties().GetVariable(word, value);
        out << " " << word << "=" << value;
    }
    // An object without a motion controller prints nothing here. Both names are asked for on
    // purpose: the panel knows appear with length 4 but answers 0 for Show, which belongs to the
    // root.
    if (const iMotionController* mc = o->motion().GetController())
        out << " motions(appear=" << Num(mc->length("appear")) << ",Show=" << Num(mc->length("Show")) << ")";
    // Only objects with the test render component have a model and animations to show.
    if (const RenderedObject* r = dynamic_cast<const RenderedObject*>(o)) {
        out << " model=" << r->render.model << " anims(";
        for (const auto& a : r->render.lengths)
            out << a.first << "=" << Num(a.second) << ";";
        out << ")";
    }
    out << "\n";
    // Children follow their parent in stored order, so a changed order of siblings changes the
    // text too.
    for (size_t i = 0; i < o->children().size(); ++i)
        Describe(o->children()[i], depth + 1, out);
}

std::string Describe(const cGameObject* o)
{
    std::ostringstream out;
    Describe(o, 0, out);
    return out.str();
}

// Gives each test a fresh scene singleton and a scratch folder. Resources come from XmlScene()
// through a file or from BinaryScene() through memory, and both are then loaded by the same
// Load().
class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything left by an earlier test goes first; only then is the scene created, so it
        // starts without objects or registered test types.
        SingletoneManager::process().DeleteAll();
        scene = Singletone<cGameScene>::instance();
        // Without this registration the factory could not make the test_rendered element of
        // kMenuXml.
        scene->GetObjectFactory().RegisterClass<RenderedObject>();
    }
    void TearDown() override { SingletoneManager::process().DeleteAll(); }

    // A loose XML file as a folder mount hands it over.
    std::unique_ptr<cSceneResource> XmlScene(const std::string& name, const std::string& xml)
    {
        // The file is named after the scene, so a second call with the same name replaces the
        // text; ConversionRules does this for each case with "s".
        dir.Write(name + ".rscene", xml);
        return std::unique_ptr<cSceneResource>(new cSceneResource(name, cResourceLoader(dir.Abs(name + ".rscene"), false)));
    }

    // Not owned by the fixture: the singleton manager deletes it in TearDown().
    cGameScene* scene = nullptr;
    ScratchDir dir{"scene_file"};
};

// ---------------------------------------------------------------------------
// Conversion, writing and instantiation
// ---------------------------------------------------------------------------

TEST_F(SceneFileTest, XmlSceneConvertsToTheGoldenBinaryAndBothFormsBuildTheSameTree)
{
    const std::string golden = MenuGolden();
    std::unique_ptr<cSceneResource> xml = XmlScene("menu", kMenuXml);
    ASSERT_TRUE(xml->Load());
    // The whole file is compared, so a change in order, sharing or padding shows up even where the
    // built tree would look the same.
    EXPECT_EQ(SavedBytes(*xml), golden);

    // The file's run-time words and padding are ignored on reading and
    // written as zeros.
    std::string noisy = golden;
    // The two run-time words of the panel's template get garbage, as does byte 70 of the marker's
    // template, the first byte of its padding.
    PutU32(noisy, TemplateField(noisy, 1, 0), 0xDEADBEEF);
    PutU32(noisy, TemplateField(noisy, 1, 4), 0xDEADBEEF);
    noisy[TemplateField(noisy, 2, 70)] = 'x';
    std::unique_ptr<cSceneResource> binary = BinaryScene("menu", noisy);
    ASSERT_TRUE(binary->Load());
    // The noise must be gone after a load and a save: the result equals the golden file and not
    // the bytes that were read.
    EXPECT_EQ(SavedBytes(*binary), golden);

    // Both trees hang under the camera object side by side, so they can be compared while both
    // exist.
    cGameObject* parent = scene->GetCamera();
    cGameObject* fromXml = scene->CreateObject(xml->get(), parent);
    cGameObject* fromBinary = scene->CreateObject(binary->get(), parent);
    ASSERT_NE(fromXml, nullptr);
    ASSERT_NE(fromBinary, nullptr);
    // One text serves both trees. The object without a name shows up as "menu", and the marker's
    // scale of 2 appears as the fourth number after m=.
    const std::string expected =
        "menu [object] vis=1 en=1 sort=0 m=0,0,0,1 c=1,1,1,1 text=- font_id=-\n"
        "  panel [object] vis=1 en=1 sort=5 m=10,20,30,1 c=0.501961,0.501961,0.501961,1 text=- font_id=-"
        " motions(appear=4,Show=0)\n"
        "    icon [test_rendered] vis=0 en=1 sort=0 m=0,0,0,1 c=0.501961,0.501961,0.501961,1 text=- font_id=-"
        " model=icons.star anims(glow=1;)\n"
        "    menu [object] vis=1 en=0 sort=0 m=0,0,0,1 c=1,0,0,0.5 text=panel font_id=-\n"
        "  marker [target_object] vis=1 en=1 sort=0 m=0,0,0,2 c=1,1,1,1 text=- font_id=3\n";
    EXPECT_EQ(Describe(fromXml), expected);
    EXPECT_EQ(Describe(fromBinary), expected);

    // The motion of the panel: backwards (first 30 > last 10), not looped.
    EXPECT_NE(fromXml->children()[0]->motion().GetController(), nullptr);
    // The animation of the panel has no render component to go to; the
    // icon's went to its component.
    const RenderedObject* icon = dynamic_cast<const RenderedObject*>(fromBinary->children()[0]->children()[0]);
    ASSERT_NE(icon, nullptr);
    // "spin" was declared on the panel and must not slip down to the child that does have a render
    // component.
    EXPECT_EQ(icon->render.lengths.count("spin"), 0u);
}

TEST_F(SceneFileTest, ConversionRules)
{
    // Each case is a small document and a check on the converted data, so nothing is instantiated
    // here.
    struct Case {
        const char* what;
        const char* xml;
        std::function<void(const sSceneData&)> check;
    };
    const Case cases[] = {
        {"a root without children is one template: the scene's name, type object", "<scene/>",
         [](const sSceneData& d) {
             ASSERT_EQ(d.objects.size(), 1u);
             EXPECT_STREQ(d.name(d.objects[0].name), "s");
             EXPECT_STREQ(d.name(d.objects[0].type), "object");
             EXPECT_EQ(d.objects[0].child_first, d.objects[0].child_end);
         }},
        {"hexadecimal and float colours that round alike share one entry",
         R"(<s><object color="FF808080"/><object color="1 0.5019608 0.5019608 0.5019608"/><object color="0.5 1 0 0"/></s>)",
         [](const sSceneData& d) {
             // Four templates for three objects, because the root element is always template 0;
             // the objects begin at index 1.
             ASSERT_EQ(d.objects.size(), 4u);
             EXPECT_EQ(d.objects[1].color, d.objects[2].color);
             const sColor red = d.color(d.objects[3]);
             EXPECT_EQ(red, sColor(1.f, 0.f, 0.f, 0.5f));
             EXPECT_EQ(d.colors.size(), 3u);  // white, grey, red
         }},
        {"colour components missing from the text stay 1", R"(<s><object color="0.25 0.5"/></s>)",
         [](const sSceneData& d) { EXPECT_EQ(d.color(d.objects[1]), sColor(0.5f, 1.f, 1.f, 0.25f)); }},
        {"local: twelve numbers, translation in elements 12-14, last column 0 0 0 1",
         R"(<s><object local="1 0 0 0 1 0 0 0 1 10 20 30"/><object local="3 4"/></s>)",
         [](const sSceneData& d) {
             const cMatrix4x4 moved = d.matrix(d.objects[1]);
             // The last three numbers of the text land in the translation, and the fourth column
             // is filled in by the conversion.
             EXPECT_EQ(moved, cMatrix4x4(cVector3d(10.f, 20.f, 30.f)));
             // numbers missing from the text keep the identity's values
             cMatrix4x4 partial;
             // "3 4" replaces only the first two elements; the other fourteen keep what a default
             // matrix holds.
             partial.m[0] = 3.f;
             partial.m[1] = 4.f;
             EXPECT_EQ(d.matrix(d.objects[2]), partial);
         }},
        {"animation without speed stores 1, add_motion without loop is not looped",
         R"(<s><object><animation name="a"/><add_motion name="m" last="5"/><add_motion name="n" loop="TRUE"/></object></s>)",
         [](const sSceneData& d) {
             ASSERT_EQ(d.animations.size(), 1u);
             EXPECT_EQ(d.animations[0].value, 1.f);
             ASSERT_EQ(d.motions.size(), 2u);
             EXPECT_EQ(d.motions[0].loop, 0u);
             EXPECT_EQ(d.motions[0].last, 5.f);
             EXPECT_EQ(d.motions[1].loop, 0u);  // only "1" and "true"
         }},
        {"shader_req, visible, enable and the lower-cased motion set",
         R"(<s><a shader_req="must_be" visible="TRUE" enable="true" motion="Win.Show"/><b shader_req="x" visible="1"/></s>)",
         [](const sSceneData& d) {
             // must_be is stored as 1, must_not_be as 2 in the menu scene, and any other word,
             // such as the "x" of the second object, as 0.
             EXPECT_EQ(d.objects[1].condition, 1u);
             // The words are matched by exact case: "TRUE" counts as false, while enable="true" in
             // the same element gives 1.
             EXPECT_EQ(d.objects[1].visible, 0);
             EXPECT_EQ(d.objects[1].enabled, 1);
             EXPECT_STREQ(d.name(d.objects[1].motion_set), "win.show");
             EXPECT_EQ(d.objects[2].condition, 0u);
             EXPECT_EQ(d.objects[2].visible, 1);
         }},
        {"an empty property value has no name id", R"(<s><object label=""/></s>)",
         [](const sSceneData& d) {
             ASSERT_EQ(d.properties.size(), 1u);
             // The property itself is kept, with all bits set in place of a name id, and name()
             // answers such an id with an empty string.
             EXPECT_EQ(d.properties[0].value, 0xFFFFFFFFu);
             EXPECT_STREQ(d.name(d.properties[0].value), "");
         }},
    };
    // All cases use the scene name "s", which the first check expects as the root's name. A failed
    // ASSERT inside a check leaves only that lambda, so the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<cSceneResource> s = XmlScene("s", c.xml);
        ASSERT_TRUE(s->Load());
        ASSERT_NE(s->data(), nullptr);
        c.check(*s->data());
    }
}

TEST_F(SceneFileTest, ManyDistinctValuesKeepTheirFirstIndex)
{
    // Thousands of names, matrices and colours: each value keeps the index
    // it got first, however often it comes back.
    std::string xml = "<s>";
    // More objects than distinct matrices (1000) and colours (2000), so both tables are asked
    // again for values they already hold.
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        char line[256];
        // Names and property keys are different for every object, while matrices repeat after
        // 1000, colours after 2000 and property values after 10.
        std::snprintf(line, sizeof(line),
                      "<object name=\"o%d\" local=\"1 0 0 0 1 0 0 0 1 %d 0 0\" color=\"FF%06X\" p%d=\"v%d\"/>", i, i % 1000,
                      i % 2000, i, i % 10);
        xml += line;
    }
    xml += "</s>";
    std::unique_ptr<cSceneResource> s = XmlScene("s", xml);
    ASSERT_TRUE(s->Load());
    const sSceneData& d = *s->data();
    ASSERT_EQ(d.objects.size(), size_t(n) + 1);
    EXPECT_EQ(d.matrices.size(), 1000u);  // translation 0 is the identity, shared with the root
    EXPECT_EQ(d.colors.size(), 2001u);    // white, then FF000000 ... FF0007CF
    // The samples lie on both sides of the points where values begin to repeat, and at the two
    // ends.
    for (int i : {0, 1, 999, 1000, 1999, 2000, 2999}) {
        const sObjectTemplate& t = d.objects[1 + i];
        // Object 1000 has translation 0 again and must return to matrix 0, the identity that the
        // root took first.
        EXPECT_EQ(t.matrix, uint32_t(i % 1000)) << i;
        // Index 0 is the root's white, hence the 1 added: object 1999 has colour 2000, and object
        // 2000 goes back to colour 1.
        EXPECT_EQ(t.color, uint32_t(1 + i % 2000)) << i;
        EXPECT_EQ(std::string(d.name(t.name)), "o" + std::to_string(i));
        EXPECT_EQ(std::string(d.name(d.properties[t.property_first].value)), "v" + std::to_string(i % 10));
    }
}

// ---------------------------------------------------------------------------
// Damaged files and failed loads
// ---------------------------------------------------------------------------

// A chain of templates, each the only child of the one before.
std::string Chain(uint32_t length)
{
    // All templates share one name, one matrix and one colour, so depth is the only thing that
    // varies with the length.
    Bytes pool, offsets, objects, matrices, colors;
    offsets.u32(0);
    pool.raw("object", 7);
    for (uint32_t i = 0; i < length; ++i) {
        // The child of template i is i + 1, as the range [i + 1, i + 2). The last template gets an
        // empty range: with length 300, template 299 has [300, 300).
        const uint32_t end = i + 1 < length ? i + 2 : i + 1;
        // Name and type are both id 0, "object", so the chain can also be instantiated.
        PutTemplate(objects, {{i + 1, end}, {0, 0}, {0, 0}, {0, 0}, 0, 0, -1, -1, 0, 0, 0, 1, 1});
    }
    // Elements 0, 5, 10 and 15 are the diagonal of the identity.
    for (int i = 0; i < 16; ++i)
        matrices.f32(i % 5 == 0 ? 1.f : 0.f);
    for (int i = 0; i < 4; ++i)
        colors.f32(1.f);
    // The pool count is 7: the six letters of "object" and their zero. The last three sections are
    // empty with a count of 0.
    return LayOut({pool.text, offsets.text, objects.text, matrices.text, colors.text, "", "", ""},
                  {7, 1, length, 1, 1, 0, 0, 0});
}

TEST_F(SceneFileTest, DamagedBinaryScenesLoadEmptyWithAnError)
{
    const std::string golden = MenuGolden();
    // Computed once from the intact file; the lambda that damages the end of the pool captures it
    // by reference.
    const size_t pool = SectionAt(golden, SCENE_STRINGS);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Many cases use the first value that is out of range: name id 18 of 18 names, matrix 3 of 3,
    // child end 6 with 5 templates. An off-by-one in the checks would let these through, which a
    // wildly wrong number would not show.
    const Case cases[] = {
        {"no bytes", [](std::string& f) { f.clear(); }},
        {"a header cut short", [](std::string& f) { f.resize(40); }},
        {"a header of zeros: no objects", [](std::string& f) { f.assign(64, '\0'); }},
        {"the file cut inside the motion templates", [](std::string& f) { f.resize(f.size() - 5); }},
        {"a huge template count", [](std::string& f) { PutU32(f, 8 * SCENE_OBJECTS + 4, 0x7FFFFFFF); }},
        {"a huge string pool", [](std::string& f) { PutU32(f, 4, 0xFFFFFFF0); }},
        {"a section offset past the end", [](std::string& f) { PutU32(f, 8 * SCENE_COLORS, 0xFFFFFF00); }},
        {"a string pool without its last zero", [&](std::string& f) { f[pool + HeaderWord(f, 0, 1) - 1] = 'x'; }},
        {"a name offset past the pool",
         [](std::string& f) { PutU32(f, SectionAt(f, SCENE_NAME_OFFSETS) + 4, HeaderWord(f, 0, 1)); }},
        {"an object name id past the names", [](std::string& f) { PutU32(f, TemplateField(f, 2, 40), 18); }},
        {"a type id past the names", [](std::string& f) { PutU32(f, TemplateField(f, 1, 44), 1000); }},
        {"a model id of -2", [](std::string& f) { PutU32(f, TemplateField(f, 3, 48), 0xFFFFFFFE); }},
        {"a matrix index past the matrices", [](std::string& f) { PutU32(f, TemplateField(f, 2, 56), 3); }},
        {"a colour index past the colours", [](std::string& f) { PutU32(f, TemplateField(f, 4, 60), 3); }},
        {"children past the templates", [](std::string& f) { PutU32(f, TemplateField(f, 1, 12), 6); }},
        {"a template that is its own child", [](std::string& f) { PutU32(f, TemplateField(f, 1, 8), 1); }},
        {"children before their parent",
         [](std::string& f) {
             // The icon's range becomes [1, 2), which names the panel, its own parent, and would
             // close a loop.
             PutU32(f, TemplateField(f, 3, 8), 1);
             PutU32(f, TemplateField(f, 3, 12), 2);
         }},
        {"two parents sharing a child block",
         [](std::string& f) {
             // The marker claims [3, 5), the block that already belongs to the panel. The indices
             // are in range and come after their parent, so only a check for a second owner can
             // find this.
             PutU32(f, TemplateField(f, 2, 8), 3);
             PutU32(f, TemplateField(f, 2, 12), 5);
         }},
        {"reversed child range", [](std::string& f) { PutU32(f, TemplateField(f, 0, 8), 4); }},
        {"animations past their records", [](std::string& f) { PutU32(f, TemplateField(f, 3, 20), 3); }},
        {"properties past their records", [](std::string& f) { PutU32(f, TemplateField(f, 2, 28), 4); }},
        {"motions past their templates", [](std::string& f) { PutU32(f, TemplateField(f, 1, 36), 3); }},
        {"a property value id past the names",
         [](std::string& f) { PutU32(f, SectionAt(f, SCENE_PROPERTIES) + 12, 99); }},
        {"an animation name id past the names", [](std::string& f) { PutU32(f, SectionAt(f, SCENE_ANIMATIONS), 50); }},
        {"a motion name id past the names", [](std::string& f) { PutU32(f, SectionAt(f, SCENE_MOTIONS) + 40, 18); }},
        {"objects nested deeper than 256 levels", [](std::string& f) { f = Chain(300); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case damages a new copy, so the faults do not add up.
        std::string bytes = golden;
        c.damage(bytes);
        std::unique_ptr<cSceneResource> s = BinaryScene("menu", bytes);
        // Started just before Load(), so that the message belongs to this case.
        StderrCapture log;
        EXPECT_FALSE(s->Load());
        const std::string text = log.Text();
        EXPECT_EQ(s->get(), nullptr);
        EXPECT_EQ(s->get_by_name("menu/panel", nullptr), nullptr);
        EXPECT_NE(text.find("damaged scene file"), std::string::npos) << text;
        // With a name given, a null template makes no object. The form without a name behaves
        // differently and makes an "empty" one, see CreateObjectNamesAndUnknownTypes.
        EXPECT_EQ(scene->CreateObject(s->get(), "x", scene->GetCamera()), nullptr);
    }
    // The limits themselves are fine.
    std::unique_ptr<cSceneResource> deep = BinaryScene("deep", Chain(257));
    EXPECT_TRUE(deep->Load());
    EXPECT_NE(scene->CreateObject(deep->get(), scene->GetCamera()), nullptr);
}

TEST_F(SceneFileTest, FailedLoadsAnswerFalse)
{
    {
        // The loose file went away after mounting.
        std::unique_ptr<cSceneResource> s(new cSceneResource("gone", cResourceLoader(dir.Abs("gone.rscene"), false)));
        StderrCapture log;
        EXPECT_FALSE(s->Load());
        EXPECT_NE(log.Text().find("scene \"gone\": its data cannot be read"), std::string::npos);
        EXPECT_EQ(s->get(), nullptr);
    }
    {
        // The element c is closed by a tag named d, so parsing has to fail.
        std::unique_ptr<cSceneResource> s = XmlScene("broken", "<r><c></d></r>");
        StderrCapture log;
        EXPECT_FALSE(s->Load());
        EXPECT_NE(log.Text().find("not a well-formed XML document"), std::string::npos);
        EXPECT_EQ(s->get(), nullptr);
    }
    {
        // A reload that fails keeps nothing of a damaged file, and a good
        // file after it loads again.
        std::unique_ptr<cSceneResource> s = XmlScene("again", "<scene><object name=\"a\"/></scene>");
        ASSERT_TRUE(s->Load());
        EXPECT_NE(s->get_by_name("again/a", nullptr), nullptr);
        // After Unload() the same resource object gives no root template, and a second Load()
        // fills it again from the file.
        EXPECT_TRUE(s->Unload());
        EXPECT_EQ(s->get(), nullptr);
        EXPECT_TRUE(s->Load());
        EXPECT_NE(s->get(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Lookup by path
// ---------------------------------------------------------------------------

TEST_F(SceneFileTest, PathLookup)
{
    std::unique_ptr<cSceneResource> s = XmlScene("menu", kMenuXml);
    ASSERT_TRUE(s->Load());
    const sSceneData& d = *s->data();
    // Kept as the start for the relative lookups in the table below.
    const sObjectTemplate* panel = s->get_by_name("menu/panel", nullptr);
    ASSERT_NE(panel, nullptr);
    // With a null start the path begins with the scene's name; with a start it is followed from
    // that template's children. A trailing slash does no harm. Each step looks only at direct
    // children, so "menu/icon" fails although the icon exists one level further down, and the
    // scene's name alone finds nothing.
    const struct {
        const char* path;
        const sObjectTemplate* start;
        const char* found;  // name of the template found; null: none
    } cases[] = {
        {"menu/panel/icon", nullptr, "icon"},
        {"menu/marker", nullptr, "marker"},
        {"menu/panel/", nullptr, "panel"},
        {"icon", panel, "icon"},
        {"menu", panel, "menu"},  // the unnamed child carries the scene's name
        {"other/panel", nullptr, nullptr},
        {"menu/nothing", nullptr, nullptr},
        {"menu/panel/icon/below", nullptr, nullptr},
        {"menu/icon", nullptr, nullptr},
        {"menu", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const sObjectTemplate* t = s->get_by_name(c.path, c.start);
        // The null cases are split off because the other branch reads the name through the
        // pointer.
        if (c.found == nullptr) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_STREQ(d.name(t->name), c.found);
        }
    }
    // A template of another scene is no start.
    std::unique_ptr<cSceneResource> other = XmlScene("other", "<o><icon/></o>");
    ASSERT_TRUE(other->Load());
    EXPECT_EQ(s->get_by_name("icon", other->get()), nullptr);
}

// ---------------------------------------------------------------------------
// Instantiation
// ---------------------------------------------------------------------------

TEST_F(SceneFileTest, CreateObjectNamesAndUnknownTypes)
{
    // The element of an unknown type stands between two good ones, to show that the sibling after
    // it is still made.
    std::unique_ptr<cSceneResource> s =
        XmlScene("w", "<w><object name=\"a\"/><no_such_type name=\"b\"/><object name=\"c\"/></w>");
    ASSERT_TRUE(s->Load());
    cGameObject* camera = scene->GetCamera();

    // A null template and no name give a plain object called "empty" under the parent; the same
    // call with a name returns null.
    cGameObject* empty = scene->CreateObject(nullptr, camera);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetName(), "empty");
    EXPECT_EQ(empty->GetParent(), camera);
    EXPECT_EQ(scene->CreateObject(nullptr, "x", camera), nullptr);

    StderrCapture log;
    cGameObject* renamed = scene->CreateObject(s->get(), "window", camera);
    const std::string text = log.Text();
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->GetName(), "window");
    // "b" is left out and reported in the log, while the rest of the tree is built. The given name
    // replaces the root's own.
    EXPECT_EQ(ChildNames(renamed), (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(text.find("Create object failed: b, no_such_type"), std::string::npos) << text;

    // An unknown top type makes nothing.
    const sObjectTemplate* b = s->get_by_name("w/b", nullptr);
    // Loading does not look at whether a type can be made: the template of "b" exists and only its
    // creation fails.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(scene->CreateObject(b, camera), nullptr);
    // A template that belongs to no loaded scene is refused.
    sObjectTemplate loose = *s->get();
    // The copy still has the root's indices for name, children and matrix, but without an owner
    // there are no tables to look them up in.
    loose.owner = nullptr;
    EXPECT_EQ(scene->CreateObject(&loose, camera), nullptr);
}

}  // namespace
