// Bonuses: the factory's kinds and the six bonuses it offers in order (as
// the profile reads them through the core hook, never the blocking bonus),
// the pool key's scene name and order, a bonus's cycle from the pool through
// appear, working, fire and disappear back to the pool, a kind without its
// scenes, and the pools filled before a level with the kinds and what they
// start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_bonus.h"
#include "bonus_factory.h"
#include "color_discard.h"
#include "dynamite.h"
#include "game_core_hooks.h"
#include "game_effect.h"
#include "linear_explosion.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "support_board.h"

namespace {

class BonusTest : public BoardTest {};

const std::vector<std::string> kOffered = {"color_discard_bonus",    "dynamite_bonus",   "linear_explosion_bonus",
                                           "score_multiplier_bonus", "time_adder_bonus", "hint_bonus"};

void ClockTower(std::vector<sCityBuildingInfo>& out) { out.push_back({"clock_tower", "time_adder_bonus"}); }

TEST_F(BonusTest, TheFactoryOffersSixBonusesInOrderAndMakesOnlyTheKindsItHas)
{
    cBonusFactory* factory = Singletone<cBonusFactory>::instance();
    EXPECT_EQ(factory->GetOfferedNames(), kOffered);
    // The blocking bonus is a kind, found by name, but never offered.
    EXPECT_TRUE(factory->IsRegistered("block_bonus"));

    struct Case {
        const char* name;
        bool made;
    } cases[] = {{"color_discard_bonus", true}, {"dynamite_bonus", true},   {"linear_explosion_bonus", true},
                 {"score_multiplier_bonus", true}, {"time_adder_bonus", true}, {"hint_bonus", true},
                 {"block_bonus", true},            {"recording_bonus", true},  {"no_such_bonus", false},
                 {"", false}};
    for (const Case& c : cases) {
        cBonus* bonus = factory->CreateBonus(c.name);
        EXPECT_EQ(bonus != nullptr, c.made) << c.name;
        if (bonus == nullptr)
            continue;
        EXPECT_EQ(bonus->GetName(), c.name);
        EXPECT_STREQ(bonus->GetType(), c.name);
        EXPECT_EQ(bonus->GetParent(), nullptr);
        EXPECT_EQ(bonus->GetLevel(), 0);
        EXPECT_EQ(bonus->m_chipColor, CHIP_EMPTY);
        cGameObject::Delete(bonus);
    }

    // The core hook appends the offered names; the profile draws random
    // bonuses from them (the match's size picks among them).
    std::vector<std::string> names = {"before"};
    GetGameCoreHooks().bonus_names(names);
    std::vector<std::string> expected = {"before"};
    expected.insert(expected.end(), kOffered.begin(), kOffered.end());
    EXPECT_EQ(names, expected);
    struct Draw {
        int cells;
        std::size_t count;
    } draws[] = {{3, 6u}, {4, 4u}, {5, 2u}};
    for (const Draw& d : draws) {
        std::vector<std::string> offered;
        profile->GetBonuses(offered, false, d.cells);
        EXPECT_EQ(offered.size(), d.count) << d.cells;
        for (const std::string& name : offered)
            EXPECT_NE(name, "block_bonus");
    }
}

TEST_F(BonusTest, AKeyNamesItsLevelsSceneAndKeysOrderByLevelThenName)
{
    const cBonusKey block("block_bonus", 2);
    ASSERT_FALSE(block.m_scene.empty());
    EXPECT_EQ(block.m_scene->GetName(), "block_bonus_level2");
    ASSERT_FALSE(cBonusKey("dynamite_bonus", 3).m_scene.empty());
    EXPECT_EQ(cBonusKey("dynamite_bonus", 3).m_scene->GetName(), "dynamite_bonus_level3");
    EXPECT_TRUE(cBonusKey("recording_bonus", 3).m_scene.empty()) << "a kind without scenes";

    struct Case {
        cBonusKey a, b;
        bool less;
    } cases[] = {
        {{"a", 1}, {"b", 1}, true},   {{"b", 1}, {"a", 1}, false}, {{"b", 1}, {"a", 2}, true},
        {{"a", 2}, {"b", 1}, false},  {{"a", 1}, {"ab", 1}, true}, {{"a", -1}, {"a", 0}, true},
        {{"x", 3}, {"x", 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.m_name << " " << c.a.m_level << " < " << c.b.m_name << " " << c.b.m_level;
}

TEST_F(BonusTest, ABonusGoesRoundItsCycleAndBackToThePool)
{
    auto& pool = Pool<cBonusKey>();
    cBonus* bonus = pool.Create(cBonusKey("block_bonus", 3));
    ASSERT_NE(bonus, nullptr);
    EXPECT_TRUE(IsObjectOfType<cBlockBonus>(bonus));
    EXPECT_FALSE(bonus->IsChipDestructionEnabled());
    EXPECT_EQ(bonus->GetLevel(), 3);
    // The level's cage and, tracked as the level object, the lock.
    cGameObject* cage = bonus->children().FindChild("level3");
    ASSERT_NE(cage, nullptr);
    ASSERT_NE(bonus->GetLevelObject(), nullptr);
    EXPECT_EQ(bonus->GetLevelObject()->GetName(), "middle");
    EXPECT_EQ(bonus->GetLevelObject()->GetParent(), bonus);
    const std::size_t children = bonus->children().size();
    // Loading the level it has changes nothing.
    bonus->Load(cBonusKey("block_bonus", 3).m_scene, 3);
    EXPECT_EQ(bonus->children().size(), children);
    EXPECT_EQ(bonus->GetLevelObject()->GetName(), "middle");

    cChip* chip = PutChip(2, 6, CHIP_BLUE);
    bonus->children().SetOwner(chip->GetJerker(), false);
    bonus->Appear();
    EXPECT_TRUE(bonus->IsAppearing());
    EXPECT_TRUE(cage->motion().IsPlaying(cBonus::kAppear));
    Frames(10);
    // Working: "bonus_working" and "effect" loop.
    EXPECT_FALSE(bonus->IsAppearing());
    EXPECT_TRUE(cage->motion().IsPlaying(cBonus::kWorking));
    EXPECT_TRUE(bonus->GetLevelObject()->motion().IsPlaying(cBonus::kEffect));
    Frames(90);
    EXPECT_TRUE(cage->motion().IsPlaying(cBonus::kWorking));
    EXPECT_TRUE(bonus->GetLevelObject()->motion().IsPlaying(cBonus::kEffect));

    // Fired: it disappears and goes back to its pool, under no parent, at
    // its origin.
    bonus->Apply(Field().GetCell(2, 6));
    EXPECT_TRUE(bonus->IsDisappearing());
    EXPECT_TRUE(cage->motion().IsPlaying(cBonus::kDisappear));
    EXPECT_TRUE(pool.IsInUse(bonus));
    Frames(12);
    EXPECT_FALSE(bonus->IsDisappearing());
    EXPECT_TRUE(pool.IsFree(bonus));
    EXPECT_EQ(bonus->GetParent(), nullptr);

    // Handed out again: the same object, neither appearing nor
    // disappearing, still at its level.
    EXPECT_EQ(pool.Create(cBonusKey("block_bonus", 3)), bonus);
    EXPECT_FALSE(bonus->IsAppearing());
    EXPECT_FALSE(bonus->IsDisappearing());
    EXPECT_EQ(bonus->children().FindChild("level3"), cage);
    pool.Destroy(bonus);
}

TEST_F(BonusTest, AKindWithoutItsScenesShowsNothingAndLeavesAtOnce)
{
    auto& pool = Pool<cBonusKey>();
    cBonus* bonus = pool.Create(cBonusKey("recording_bonus", 2));
    ASSERT_NE(bonus, nullptr);
    EXPECT_TRUE(bonus->IsChipDestructionEnabled());
    EXPECT_EQ(bonus->GetLevel(), 2);
    EXPECT_EQ(bonus->GetLevelObject(), nullptr);
    EXPECT_EQ(bonus->children().size(), 0u);
    bonus->Remove();
    EXPECT_FALSE(bonus->IsDisappearing());
    EXPECT_TRUE(pool.IsFree(bonus));
}

TEST_F(BonusTest, ALevelIsPreparedWithTheOfferedKindsAtThePlayersLevels)
{
    GetGameCoreHooks().city_buildings = &ClockTower;
    auto& bonuses = Pool<cBonusKey>();

    // Upgraded: at its level; never upgraded: at level 1.  Ten of each
    // offered kind.
    struct Case {
        int stars;
        int level;
    } cases[] = {{4, 3}, {0, 1}};
    for (const Case& c : cases) {
        profile->setBonusStars("time_adder_bonus", c.stars);
        cBonus::Cache(board);
        EXPECT_EQ(bonuses.GetFreeCount(cBonusKey("time_adder_bonus", c.level)), 10u) << c.stars;
        cBonus::Cache(board);
        EXPECT_EQ(bonuses.GetFreeCount(cBonusKey("time_adder_bonus", c.level)), 10u) << "filled once";
    }
    for (const std::string& name : kOffered)
        EXPECT_EQ(bonuses.GetFreeCount(cBonusKey(name, 1)), 10u) << name;
    EXPECT_EQ(bonuses.GetFreeCount(), 70u);

    // What they start: the dynamite's effects by level, the pictures, and
    // the beams of every length of both kinds of line.
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(Pool<cDynamiteEffectKey>().GetFreeCount(cDynamiteEffectKey(board, level)), 10u) << level;
    res_ptr<cSceneResource> discard("color_discard_effect"), linear("linear_explode_effect"),
        multiplier("score_multiplier_effect");
    const struct {
        cGameEffectAnimationKey key;
        std::size_t count;
    } pictures[] = {
        {cGameEffectAnimationKey(board, discard, "color_discard_effect/discard_explode_parent", true), 30u},
        {cGameEffectAnimationKey(board, discard, "color_discard_effect/lightcore", true), 5u},
        {cGameEffectAnimationKey(board, linear, "linear_explode_effect/effect_parent", true), 5u},
        {cGameEffectAnimationKey(board, multiplier, true), 5u},
    };
    for (const auto& p : pictures) {
        ASSERT_NE(p.key.m_template, nullptr);
        EXPECT_EQ(Pool<cGameEffectAnimationKey>().GetFreeCount(p.key), p.count);
    }
    for (float length : cColorDiscardLineKey::kLengths) {
        const cColorDiscardLineKey key(board, length);
        ASSERT_NE(key.m_template, nullptr) << length;
        EXPECT_EQ(Pool<cColorDiscardLineKey>().GetFreeCount(key), 10u) << length;
    }
    for (float metres : cLinearExplosionLineKey::kLengths) {
        const cLinearExplosionLineKey key(board, linear, metres * world_scale::g_MetersToPixels);
        ASSERT_NE(key.m_template, nullptr) << metres;
        EXPECT_EQ(Pool<cLinearExplosionLineKey>().GetFreeCount(key), 5u) << metres;
    }

    // A chip takes a never upgraded kind from the cached ones (level 1).
    cChip* chip = PutChip(0, 0, CHIP_GREEN);
    chip->CreateBonus("time_adder_bonus");
    ASSERT_NE(chip->GetBonus(), nullptr);
    EXPECT_EQ(chip->GetBonus()->GetLevel(), 1);
    EXPECT_EQ(bonuses.GetFreeCount(cBonusKey("time_adder_bonus", 1)), 9u);
    EXPECT_EQ(bonuses.GetInUseCount(), 1u);

    // The board's preparation: the chips' fragment sets of every colour in
    // play, then the bonuses.
    board->CacheData();
    cFragmentPhysSimultor* front = board->GetFrontFragments()->GetSimulator<cFragmentPhysSimultor>("phys");
    for (const char* colour : {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"})
        for (const char* set : {"chip_frag04", "chip_frag03"})
            EXPECT_NE(front->FindCache(ChipFragmentSet(colour, set)), nullptr) << colour << set;
    EXPECT_EQ(bonuses.GetFreeCount(cBonusKey("time_adder_bonus", 1)), 10u);
    // The dynamite's shards fly nearest the camera.
    cFragmentPhysSimultor* camera = board->GetCameraFragments()->GetSimulator<cFragmentPhysSimultor>("phys");
    const std::vector<sFragment>* shards = camera->FindCache("dynamite_explosion_shards");
    ASSERT_NE(shards, nullptr);
    EXPECT_EQ(shards->size(), 8u);
}

}  // namespace
