// The board's pools: one registry per board, the chip and animation keys'
// equality, pooled chips deleted with their parent, and the end of the
// registry with objects still in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_resource.h"
#include "stderr_capture.h"
#include "support_board.h"

namespace {

class BoardPoolsTest : public BoardTest {};

TEST_F(BoardPoolsTest, EachPoolClassIsMadeOnceOnFirstUse)
{
    // A registry of its own (the board's has filled its pools already).
    cBoardObjectsManager pools;
    EXPECT_EQ(pools.GetPoolCount(), 0u);
    EXPECT_EQ(pools.FindKeyObjectManager<cKeyObjectManager<cChipKey>>(), nullptr);
    cKeyObjectManager<cChipKey>& chips = pools.GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
    EXPECT_EQ(&pools.GetKeyObjectManager<cKeyObjectManager<cChipKey>>(), &chips);
    EXPECT_EQ(pools.FindKeyObjectManager<cKeyObjectManager<cChipKey>>(), &chips);
    pools.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    EXPECT_EQ(pools.GetPoolCount(), 2u);
}

TEST_F(BoardPoolsTest, ChipsComeBackOnlyForTheirColourAndCrystal)
{
    // Chips are made under the cells' clip in the board's effect root, of
    // the live board, and handed out again only for an equal colour and
    // crystal flag.  A registry of its own, so that no chip of the board's
    // cache comes first.
    cBoardObjectsManager pools;
    auto& chips = pools.GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
    std::vector<cChip*> out;
    cChip* crystal = chips.Create(cChipKey(board, CHIP_RED, true));
    cChip* plain = chips.Create(cChipKey(board, CHIP_RED, false));
    ASSERT_TRUE(crystal && plain);
    EXPECT_EQ(crystal->GetParent(), board->GetChipRoot());
    EXPECT_EQ(board->GetChipRoot()->GetParent(), board->GetEffectRoot());
    EXPECT_EQ(board->GetEffectRoot()->GetName(), "frame_parent");
    EXPECT_EQ(crystal->GetBoard(), board);
    EXPECT_EQ(crystal->GetColor(), CHIP_RED);
    EXPECT_TRUE(crystal->HasCrystal());
    EXPECT_FALSE(plain->HasCrystal());
    EXPECT_FALSE(crystal->IsEnabled());
    chips.Destroy(crystal);
    chips.Destroy(plain);

    struct Case {
        eChipColor colour;
        bool crystal;
        cChip* expected;  // null: a new chip
    } cases[] = {{CHIP_RED, false, plain}, {CHIP_RED, true, crystal}, {CHIP_RED, false, nullptr},
                 {CHIP_BLUE, true, nullptr}};
    for (const Case& c : cases) {
        cChip* chip = chips.Create(cChipKey(board, c.colour, c.crystal));
        ASSERT_NE(chip, nullptr);
        if (c.expected != nullptr)
            EXPECT_EQ(chip, c.expected) << c.colour << " " << c.crystal;
        else
            EXPECT_TRUE(chip != plain && chip != crystal) << c.colour << " " << c.crystal;
        EXPECT_EQ(chip->GetColor(), c.colour);
        EXPECT_EQ(chip->HasCrystal(), c.crystal);
        EXPECT_TRUE(chip->IsVisible());
        out.push_back(chip);
    }
    // A steel chip never carries a crystal.
    cChip* steel = chips.Create(cChipKey(board, CHIP_STEEL, true));
    EXPECT_FALSE(steel->HasCrystal());
    out.push_back(steel);
    for (cChip* chip : out)
        chips.Destroy(chip);
}

TEST_F(BoardPoolsTest, AnimationKeysOfOneTemplateAreEqualWhateverTheirScene)
{
    // The free effect is reused and keeps the scene it was made with.
    res_ptr<cSceneResource> scene("tutor_match3");
    res_ptr<cSceneResource> other("tutor_down");
    const sObjectTemplate* window = scene->get_by_name("tutor_match3/window", nullptr);
    ASSERT_NE(window, nullptr);
    cGameEffectAnimationKey first(board, scene, "tutor_match3/window", false);
    cGameEffectAnimationKey second(board, other, "tutor_down/window", false);
    second.m_template = window;
    EXPECT_FALSE(first < second);
    EXPECT_FALSE(second < first);

    cKeyObjectManager<cGameEffectAnimationKey>& animations = Pool<cGameEffectAnimationKey>();
    cGameEffectAnimation* effect = animations.Create(first);
    animations.Destroy(effect);
    EXPECT_EQ(animations.Create(second), effect);
    EXPECT_EQ(effect->GetScene(), scene);
    // The root key of a scene is another one.
    cGameEffectAnimationKey root(board, scene, false);
    EXPECT_EQ(root.m_template, scene->get());
    EXPECT_TRUE(root < first || first < root);
}

TEST_F(BoardPoolsTest, APooledChipDeletedWithItsParentIsForgotten)
{
    cKeyObjectManager<cChipKey>& chips = Pool<cChipKey>();
    cGameObject* holder = new cGameObject("holder", board);
    cChip* chip = chips.Create(cChipKey(board, CHIP_GREEN, false));
    chip->children().SetOwner(holder, false);

    StderrCapture log;
    cGameObject::Delete(holder);
    const std::string text = log.Text();
    EXPECT_NE(text.find("managed object was deleted"), std::string::npos) << text;
    EXPECT_EQ(chips.GetInUseCount(), 0u);
    cChip* next = chips.Create(cChipKey(board, CHIP_GREEN, false));
    EXPECT_EQ(chips.GetInUseCount(), 1u);
    EXPECT_EQ(next->GetParent(), board->GetChipRoot());
}

TEST_F(BoardPoolsTest, TheBoardsEndDeletesFreeObjectsOnlyAndObjectsInUseGoWithTheScene)
{
    // A board of its own, torn down with a chip in use that was moved out of
    // it, a free chip and cached effects.
    cGameObject* outside = new cGameObject("outside", m_scene->GetCamera());
    cChip* inUse = nullptr;
    {
        cBoard* other = new cBoard("main_scene", m_scene->GetCamera());
        cKeyObjectManager<cChipKey>& chips =
            other->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
        inUse = chips.Create(cChipKey(other, CHIP_WHITE, false));
        inUse->children().SetOwner(outside, false);
        chips.Destroy(chips.Create(cChipKey(other, CHIP_WHITE, true)));
        other->GetObjectsManager()
            .GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>()
            .Cache(cGameEffectAnimationKey(other, res_ptr<cSceneResource>("tutor_match3"), "tutor_match3/ok", false), 3);
        EXPECT_EQ(cBoard::sm_this, other);
        cGameObject::Delete(other);
    }
    EXPECT_EQ(cBoard::sm_this, nullptr);
    ASSERT_EQ(outside->children().size(), 1u);
    EXPECT_EQ(inUse->GetManager(), nullptr);
    StderrCapture log;
    cGameObject::Delete(outside);
    EXPECT_EQ(log.Text().find("managed object was deleted"), std::string::npos);
}

}  // namespace
