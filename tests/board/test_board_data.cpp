// The board's tables: the render depths, the chip descriptions with their
// trail colours in both forms, and the cell masks with their validity rules
// and their walk over the grid; each as shipped and from text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chip_desc.h"
#include "layer_height.h"
#include "mask.h"
#include "phys_engine2d.h"
#include "sound_resource.h"
#include "support_board.h"
#include "text_manager.h"
#include "texture_resource.h"
#include "xml_parameters.h"
#include "xml_resource.h"
#include "xml.h"
#include "xml_text.h"

namespace {

class BoardDataTest : public BoardTest {};

std::unique_ptr<cXmlFile> Parse(const std::string& text)
{
    bool ok = false;
    std::unique_ptr<cXmlFile> file = XmlFromText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return file;
}

TEST_F(BoardDataTest, TheDepthTableHoldsItsThirtyThreeDepthsInOrder)
{
    // The metres-to-pixels factor is 30 when the table is first made.
    ASSERT_FLOAT_EQ(world_scale::g_MetersToPixels, 30.f);
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    EXPECT_EQ(Singletone<cLayerHeight>::instance(), layers);
    const float expected[cLayerHeight::kCount] = {-100, -500, 0,    -200, -250, -101, -100, -300, -400, -499, -550,
                                                  -505, -600, -295, -300, -305, -100, -500, -510, -509, -101, -515,
                                                  -520, -550, -750, -72,  -75,  -90,  -810, -810, -810, -1000, -1010};
    for (int n = 1; n <= cLayerHeight::kCount; ++n)
        EXPECT_FLOAT_EQ(layers->At(n), expected[n - 1]) << "depth " << n;
    EXPECT_FLOAT_EQ(layers->At(0), 0.f);
    EXPECT_FLOAT_EQ(layers->m_selectionFrame, -400.f);
    EXPECT_FLOAT_EQ(layers->m_input, -90.f);
    // A later change of the factor does not reach the table.
    world_scale::SetOneMeterSizeInPixels(10.f);
    EXPECT_FLOAT_EQ(Singletone<cLayerHeight>::instance()->m_input, -90.f);
    world_scale::SetOneMeterSizeInPixels(30.f);
}

TEST_F(BoardDataTest, ATrailColourIsReadInEitherForm)
{
    struct Case {
        const char* text;  // null: no attribute
        sColor colour;     // r, g, b, a
    } cases[] = {
        {"FF00FF00", sColor(0.f, 1.f, 0.f, 1.f)},
        {"FF", sColor(0.f, 0.f, 1.f, 0.f)},  // the missing high digits are zeros
        {"0x80FF0000", sColor(1.f, 0.f, 0.f, 128 / 255.f)},
        {"none", sColor(1.f, 1.f, 1.f, 1.f)},
        {nullptr, sColor(1.f, 1.f, 1.f, 1.f)},
        {"0.5 1 0 0", sColor(1.f, 0.f, 0.f, 0.5f)},  // a r g b
        {"0.5 1", sColor(1.f, 1.f, 1.f, 0.5f)},      // the rest stays 1
    };
    for (const Case& c : cases) {
        const sColor got = cChipDesc::ReadTrailColor(c.text);
        SCOPED_TRACE(c.text != nullptr ? c.text : "(absent)");
        EXPECT_FLOAT_EQ(got.r, c.colour.r);
        EXPECT_FLOAT_EQ(got.g, c.colour.g);
        EXPECT_FLOAT_EQ(got.b, c.colour.b);
        EXPECT_FLOAT_EQ(got.a, c.colour.a);
    }
}

TEST_F(BoardDataTest, TheShippedChipDescriptionsNameEveryColour)
{
    const cChipDesc* chips = Singletone<cChipDesc>::instance();
    for (int colour = 0; colour < 8; ++colour) {
        const sChipDesc* desc = chips->Find(colour);
        ASSERT_NE(desc, nullptr) << colour;
        EXPECT_EQ(desc, chips->m_desc[colour]);
        const std::string name = cChipDesc::kColorNames[colour];
        EXPECT_EQ(desc->m_name, name);
        EXPECT_EQ(desc->m_chipModel, name + "chip");
        EXPECT_EQ(desc->m_crystalChipModel, name + "chip_cry");
        EXPECT_EQ(desc->m_crystalModel, name + "crystal");
        EXPECT_EQ(desc->m_crystalPointTexture, "crystal_point_" + name);
    }
    EXPECT_EQ(chips->Find(CHIP_EMPTY), nullptr);
    EXPECT_EQ(chips->GetName(CHIP_WHITE), "white");
    EXPECT_EQ(chips->GetName(-1), "");
    // Both forms are shipped: red in hexadecimal, blue in decimal.
    const sColor red = chips->Find(CHIP_RED)->m_trailColor;
    EXPECT_FLOAT_EQ(red.r, 1.f);
    EXPECT_FLOAT_EQ(red.g, 0x4A / 255.f);
    const sColor blue = chips->Find(CHIP_BLUE)->m_trailColor;
    EXPECT_FLOAT_EQ(blue.g, 0.55f);
    EXPECT_FLOAT_EQ(blue.a, 1.f);
}

TEST_F(BoardDataTest, ColoursTheDescriptionsLeaveOutGetDefaultRecords)
{
    cChipDesc* chips = Singletone<cChipDesc>::instance();
    std::unique_ptr<cXmlFile> doc = Parse(
        "<chip_desc><a type=\"red\" crystal_trail_color=\"FF102030\"/><b crystal_trail_color=\"FF000000\"/>"
        "<c type=\"gold\"/><d type=\"red\" crystal_trail_color=\"0.5 0 0 0\"/></chip_desc>");
    chips->Load(doc->root());
    // The later "red" entry's colour wins; the one without "type" is skipped;
    // "gold" is kept but is no colour.
    EXPECT_EQ(chips->Find(CHIP_RED)->m_chipModel, "redchip");
    EXPECT_FLOAT_EQ(chips->Find(CHIP_RED)->m_trailColor.a, 0.5f);
    EXPECT_EQ(chips->m_byName.size(), 9u);
    EXPECT_EQ(chips->m_byName.count("gold"), 1u);
    const sChipDesc* green = chips->Find(CHIP_GREEN);
    EXPECT_EQ(green->m_name, "");
    EXPECT_EQ(green->m_chipModel, "");
    EXPECT_EQ(green->m_trailColor, sColor(1.f, 1.f, 1.f, 1.f));

    chips->Load(nullptr);
    for (int colour = 0; colour < 8; ++colour)
        EXPECT_EQ(chips->Find(colour)->m_name, "") << colour;
}

// Records the cells a mask picks, in order.
struct sPicked {
    cGameField* m_field;
    sCell* m_center;
    std::vector<std::pair<int, int>> cells;
    void ApplyToCell(sCell* cell) { cells.emplace_back(cell->m_column, cell->m_row); }
};

cMask MaskOf(const std::vector<const char*>& rows)
{
    std::string text = "<mask name=\"m\">";
    for (const char* row : rows)
        text += row != nullptr ? std::string("<row val=\"") + row + "\"/>" : std::string("<row/>");
    text += "</mask>";
    cMask mask;
    mask.LoadFromXml(Parse(text)->root());
    return mask;
}

TEST_F(BoardDataTest, AMaskIsValidOnlyAsASquareOfEqualRows)
{
    struct Case {
        std::vector<const char*> rows;
        uint32_t side;
    } cases[] = {
        {{"010", "111", "010"}, 3},
        {{"x.x", "...", "X.X"}, 3},
        {{"", nullptr, "1"}, 1},      // leading empty rows are passed over
        {{"1", "11", "11"}, 0},       // rows of another length
        {{"11", "11", "11"}, 0},      // more rows than a row is long
        {{"111", "111"}, 0},          // fewer
        {{"11", "", "11"}, 0},        // an empty row once the length is set
        {{}, 0},                      // no rows
        {{nullptr, nullptr}, 0},      // rows without "val"
    };
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(MaskOf(cases[i].rows).GetSide(), cases[i].side) << "case " << i;
    // The marks of "x.x / ... / X.X": the four corners.
    const cMask corners = MaskOf({"x.x", "...", "X.X"});
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(corners.IsSet(r, c), r != 1 && c != 1) << r << ", " << c;
}

TEST_F(BoardDataTest, AMaskWalksColumnByColumnAroundTheCentreAndSkipsCellsOffTheGrid)
{
    struct Case {
        std::vector<const char*> rows;
        int cx, cy;
        std::vector<std::pair<int, int>> picked;
    } cases[] = {
        {{"010", "111", "010"}, 0, 0, {{0, 0}, {0, 1}, {1, 0}}},
        {{"010", "111", "010"}, 4, 4, {{3, 4}, {4, 3}, {4, 4}, {4, 5}, {5, 4}}},
        // An even side reaches two columns left and one right of the centre.
        {{"1001", "0000", "0000", "1001"}, 3, 3, {{1, 1}, {1, 4}, {4, 1}, {4, 4}}},
        {{"11", "11"}, 7, 7, {{6, 6}, {6, 7}, {7, 6}, {7, 7}}},
        {{"1", "11"}, 3, 3, {}},
    };
    for (const Case& c : cases) {
        sPicked picked{&Field(), Field().GetCell(c.cx, c.cy), {}};
        MaskOf(c.rows).ApplyMask(picked);
        EXPECT_EQ(picked.cells, c.picked) << c.cx << ", " << c.cy;
    }
}

TEST_F(BoardDataTest, TheShippedMasksAreReadByName)
{
    cXmlDataManager<cMask>* masks = Singletone<cXmlDataManager<cMask>>::instance();
    const struct {
        const char* name;
        uint32_t side;
    } shipped[] = {{"dynamite_exp_1", 3}, {"dynamite_exp_2", 5}, {"dynamite_exp_3", 5},
                   {"dynamite_exp_4", 7}, {"red_totem_exp_1", 3}, {"red_totem_exp_2", 5}};
    for (const auto& s : shipped) {
        const cMask* mask = masks->Find(s.name);
        ASSERT_NE(mask, nullptr) << s.name;
        EXPECT_EQ(mask->GetSide(), s.side) << s.name;
        EXPECT_TRUE(mask->IsSet(s.side / 2, s.side / 2)) << s.name << ": the centre";
    }
    EXPECT_EQ(masks->Find("no_such_mask"), nullptr);

    // An element without "name" is skipped; a second element of a name read
    // into a valid mask spoils it, into an empty one it is read afresh.
    std::unique_ptr<cXmlFile> doc = Parse(
        "<masks><mask><row val=\"1\"/></mask>"
        "<mask name=\"a\"><row val=\"1\"/></mask><mask name=\"a\"><row val=\"1\"/></mask>"
        "<mask name=\"b\"><row val=\"10\"/></mask><mask name=\"b\"><row val=\"1\"/></mask></masks>");
    masks->m_data.clear();
    masks->Load(doc->root());
    EXPECT_EQ(masks->m_data.size(), 2u);
    EXPECT_EQ(masks->Find("a")->GetSide(), 0u);
    EXPECT_EQ(masks->Find("b")->GetSide(), 1u);
}

TEST_F(BoardDataTest, TheNamesTheCrystalsSandCombosAndShufflesReadResolve)
{
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    for (const char* sound : {"gemout", "gembar", "multiplier", "combo2", "combo3", "combo4", "combo5", "combo6",
                              "combo7", "lifelostback", "newlevel"})
        EXPECT_TRUE(resources->IsExists<cSoundResource>(sound)) << sound;
    EXPECT_TRUE(resources->IsExists<cTextureResource>("sandbox"));
    for (int colour = CHIP_RED; colour <= CHIP_WHITE; ++colour) {
        const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(colour);
        EXPECT_TRUE(resources->IsExists<cTextureResource>(desc->m_crystalPointTexture)) << desc->m_crystalPointTexture;
    }
    for (const char* text : {"combo1", "combo2", "combo3", "combo_score_received"})
        EXPECT_FALSE(Singletone<cTextManager>::instance()->get_text(text).empty()) << text;
    EXPECT_TRUE(resources->IsExists<cXmlResource>("chip_mix_settings"));
    // The tuning the receiver, the sand and the frenzy read.
    XmlParameters* params = Singletone<XmlParameters>::instance();
    EXPECT_GT(params->GetFloat("match3/crystalFlySpeed"), 0.f);
    for (const char* key : {"sand/max_diff", "sand/leak_speed", "sand/mass_speed", "sand/col_speed"})
        EXPECT_GT(params->GetFloat(key), 0.f) << key;
    for (int level = 0; level <= 4; ++level) {
        EXPECT_GT(params->GetInt("level_time/mult_l" + std::to_string(level)), 1) << level;
        EXPECT_GT(params->GetInt("score_frenzy_time/l" + std::to_string(level)), 0) << level;
    }
    for (int stage = 1; stage <= 6; ++stage)
        EXPECT_GT(params->GetFloat("sand/double_score_frenzy_speed/stage" + std::to_string(stage)), 0.f) << stage;
}

}  // namespace
