// Chips on the board: a chip from the pool on its cell with its body in the
// board's world (stepped at 1/30 s) and the spring that brings it back, the
// wobble under a held pointer, the explosion (fragments, flash, sand, the
// score, the crystal collected before the bonus fires, back to the pool), a
// blocked chip that only loses its block, the bonuses a chip carries, and
// a board of chips exploding under both GL APIs, drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "block_bonus.h"
#include "bonus_factory.h"
#include "chip_model.h"
#include "game_core_hooks.h"
#include "game_effect.h"
#include "game_seams.h"
#include "scene_resource.h"
#include "stderr_capture.h"
#include "support_board.h"

namespace {

class ChipTest : public BoardTest {
protected:
    b2Body* Body(cChip* chip) { return chip->GetPhysActor() != nullptr ? chip->GetPhysActor()->GetBody() : nullptr; }
    // The body's position in scene units.
    cVector3d BodyAt(cChip* chip)
    {
        const b2Vec2& p = Body(chip)->GetPosition();
        return cVector3d(p.x * world_scale::g_MetersToPixels, p.y * world_scale::g_MetersToPixels, 0.f);
    }
    cVector3d ChipAt(cChip* chip) { return chip->geometry().GetLocalMatrix().GetTranslation(); }
    unsigned FrontPieces() { return board->GetFrontFragments()->GetSimulator<cFragmentPhysSimultor>("phys")->Size(); }
};

// A city whose buildings upgrade the blocking bonus and the recording one.
void TwoBuildings(std::vector<sCityBuildingInfo>& out)
{
    out.push_back({"gaol", "block_bonus"});
    out.push_back({"archive", "recording_bonus"});
}

TEST_F(ChipTest, TheBoardsWorldStepsAtAThirtiethOfASecondAndIsTheCurrentOne)
{
    cPhysScene& world = board->GetPhysScene();
    EXPECT_FLOAT_EQ(world.GetStep(), 1.f / 30.f);
    EXPECT_EQ(GameSeams().board.physics(board), &world);
    EXPECT_EQ(GameSeams().board.physics(nullptr), nullptr);
    EXPECT_EQ(Singletone<cPhysEngine2D>::instance()->GetCurrentScene(), &world);
    // One step per frame of the game's 30 frames a second.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(world.Update(1.f / 30.f), 1);
    cGameObject::Delete(board);
    board = nullptr;
    EXPECT_EQ(Singletone<cPhysEngine2D>::instance()->GetCurrentScene(), nullptr);
}

TEST_F(ChipTest, AChipFromThePoolStandsOnItsCellWithItsBodyAndItsSpring)
{
    cChip* chip = PutChip(2, 3, CHIP_RED);
    ASSERT_NE(chip, nullptr);
    const cVector3d cell = CellCenter(2, 3);
    // Its tree: chip, jerker, the wobble's plane and the model.
    // It hangs under the clip rectangle of the cells.
    EXPECT_EQ(chip->GetParent(), board->GetChipRoot());
    EXPECT_EQ(chip->GetParent()->GetName(), "cells_clip");
    EXPECT_EQ(chip->GetParent()->GetParent(), board->GetEffectRoot());
    EXPECT_FALSE(chip->IsEnabled());
    cJerker* jerker = chip->GetJerker();
    ASSERT_NE(jerker, nullptr);
    EXPECT_EQ(jerker->GetName(), "jerker");
    ASSERT_NE(jerker->GetPlane(), nullptr);
    EXPECT_EQ(jerker->GetPlane()->GetName(), "moving_plane");
    ASSERT_NE(chip->GetModel(), nullptr);
    EXPECT_EQ(chip->GetModel()->GetParent(), jerker);
    EXPECT_EQ(chip->GetModel()->GetName(), "model");
    EXPECT_NE(chip->GetModel()->GetRender(), nullptr) << "the model of chips/redchip";
    EXPECT_EQ(chip->GetCrystalEmitter(), nullptr);

    // The body: dynamic, on, damped, in the board's world at the cell.
    b2Body* body = Body(chip);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetWorld(), &board->GetPhysScene());
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_TRUE(body->IsEnabled());
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 10.f);
    ASSERT_NE(body->GetFixtureList(), nullptr);
    EXPECT_LE(static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_count, 8);
    EXPECT_NEAR(BodyAt(chip).x, cell.x, 1e-3);
    EXPECT_NEAR(BodyAt(chip).y, cell.y, 1e-3);

    // Left alone it stays; knocked a metre away the spring pulls it back,
    // and the body carries the chip.
    Frames(10);
    EXPECT_NEAR(ChipAt(chip).x, cell.x, 0.5f);
    EXPECT_NEAR(ChipAt(chip).y, cell.y, 0.5f);
    EXPECT_FLOAT_EQ(ChipAt(chip).z, cell.z) << "the depth stays";
    // (The spring of a frame's update acts in the next frame's step.)
    body->SetTransform(body->GetPosition() + b2Vec2(1.f, -1.f), 0.f);
    Frames(2);
    const float off = (ChipAt(chip) - cell).Length();
    EXPECT_LT(off, 30.f * std::sqrt(2.f) - 1.f);
    EXPECT_GT(off, 10.f);
    Frames(45);
    EXPECT_LT((ChipAt(chip) - cell).Length(), 3.f);

    // Without a cell there is no spring.
    chip->SetCell(nullptr);
    body->SetTransform(body->GetPosition() + b2Vec2(1.f, 0.f), 0.f);
    Frames(20);
    EXPECT_NEAR(BodyAt(chip).x, cell.x + 30.f, 1.f);
    chip->SetCell(Field().GetCell(2, 3));

    // Switched off the body leaves the chip where it is put; switched on it
    // is moved there, standing still.
    chip->EnablePhysics(false);
    EXPECT_FALSE(body->IsEnabled());
    chip->geometry().SetLocalMatrix(cMatrix4x4(cell + cVector3d(0.f, 100.f, 0.f)));
    Frames(5);
    EXPECT_FLOAT_EQ(ChipAt(chip).y, cell.y + 100.f);
    chip->geometry().SetLocalMatrix(cMatrix4x4(cell));
    body->SetLinearVelocity(b2Vec2(5.f, 5.f));
    chip->EnablePhysics(true);
    EXPECT_TRUE(body->IsEnabled());
    EXPECT_NEAR(BodyAt(chip).x, cell.x, 1e-3);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().Length(), 0.f);

    // Back in the pool: off its cell, body off, hidden.
    Field().GetCell(2, 3)->Reset();
    EXPECT_EQ(chip->GetCell(), nullptr);
    EXPECT_FALSE(body->IsEnabled());
    EXPECT_FALSE(chip->IsVisible());
}

TEST_F(ChipTest, ACrystalChipSparklesAndSteelCarriesNoCrystal)
{
    struct Case {
        eChipColor colour;
        bool crystal;
        bool sparkles;
    } cases[] = {{CHIP_BLUE, true, true}, {CHIP_BLUE, false, false}, {CHIP_STEEL, true, false}};
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colour) + (c.crystal ? " with a crystal" : ""));
        cChip* chip = PutChip(x++, 0, c.colour, c.crystal);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->HasCrystal(), c.sparkles);
        cGameObject* sparkle = chip->GetCrystalEmitter();
        EXPECT_EQ(sparkle != nullptr, c.sparkles);
        if (sparkle == nullptr)
            continue;
        EXPECT_EQ(sparkle->GetParent(), chip->GetJerker());
        const cMatrix4x4& at = sparkle->geometry().GetLocalMatrix();
        EXPECT_FLOAT_EQ(at.m[14], -10.f);
        EXPECT_FLOAT_EQ(at.m[10], 0.01f) << "flat";
        EXPECT_TRUE(sparkle->motion().IsPlaying("emitter"));
        // Given back its sparkle stops; handed out again (after the chips
        // the board's cache holds of its kind) it sparkles.
        Field().GetCell(x - 1, 0)->Reset();
        EXPECT_FALSE(sparkle->motion().IsPlaying("emitter"));
        auto& chips = Pool<cChipKey>();
        std::vector<cChip*> before;
        cChip* again = nullptr;
        while (again != chip && chips.GetFreeCount(cChipKey(board, c.colour, c.crystal)) > 0) {
            again = chips.Create(cChipKey(board, c.colour, c.crystal));
            if (again != chip)
                before.push_back(again);
        }
        EXPECT_EQ(again, chip);
        EXPECT_TRUE(sparkle->motion().IsPlaying("emitter"));
        for (cChip* other : before)
            chips.Destroy(other);
    }
}

TEST_F(ChipTest, AHeldPointerMakesAChipWobbleAndItSettlesAfterTheRelease)
{
    cChip* chip = PutChip(4, 4, CHIP_GREEN);
    cChip* neighbour = PutChip(5, 4, CHIP_GREEN);
    cJerker* jerker = chip->GetJerker();
    const cVector3d at = CellCenter(4, 4);
    Frames(1);

    // Two seconds held: 0.5 a second, at most 0.7.
    bool moved = false;
    Press(at);
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1);
        Hold(at);
        const cMatrix4x4& m = jerker->geometry().GetLocalMatrix();
        moved = moved || m != cMatrix4x4::Identity;
        EXPECT_FLOAT_EQ(m.m[14], 0.f);
    }
    EXPECT_TRUE(moved) << "the jerker follows its plane";
    EXPECT_FLOAT_EQ(jerker->GetWobble(), 0.7f);
    EXPECT_FLOAT_EQ(neighbour->GetJerker()->GetWobble(), 0.f) << "only the touched chip";
    EXPECT_TRUE(jerker->GetPlane()->motion().IsPlaying("moving_plane"));

    // Released: back to rest 1.4 s later (the frame of the release still
    // counts as touched), the jerker at rest again.
    Frames(1);
    Release(at);
    Frames(1);
    Frames(21);
    EXPECT_NEAR(jerker->GetWobble(), 0.35f, 0.02f);
    Frames(22);
    EXPECT_FLOAT_EQ(jerker->GetWobble(), 0.f);
    EXPECT_TRUE(jerker->geometry().GetLocalMatrix() == cMatrix4x4::Identity);

    // A chip whose cell is locked does not react.
    Field().GetCell(4, 4)->m_locked = true;
    Press(at);
    for (int frame = 0; frame < 10; ++frame) {
        Frames(1);
        Hold(at);
    }
    EXPECT_FLOAT_EQ(jerker->GetWobble(), 0.f);
    Release(at);
}

TEST_F(ChipTest, AFloatingShakeRunsHalfASecondAndEndsAtRest)
{
    cChip* chip = PutChip(1, 1, CHIP_WHITE);
    cJerker* jerker = chip->GetJerker();
    jerker->AddFloating();
    EXPECT_TRUE(jerker->IsFloating());
    float farthest = 0.f;
    for (int frame = 0; frame < 20; ++frame) {
        Frames(1);
        const cVector3d t = jerker->geometry().GetLocalMatrix().GetTranslation();
        farthest = std::max(farthest, t.Length());
        EXPECT_LE(t.Length(), 3.001f);
    }
    EXPECT_GT(farthest, 0.5f);
    EXPECT_FALSE(jerker->IsFloating());
    EXPECT_TRUE(jerker->geometry().GetLocalMatrix() == cMatrix4x4::Identity);
}

TEST_F(ChipTest, AnExplodingChipThrowsItsPiecesScoresCollectsAndFiresInOrder)
{
    const std::string at = cBoardPartsRecorder::At(CellCenter(3, 2));
    struct Case {
        const char* what;
        eChipColor colour;
        bool crystal;
        bool bonus;
        bool sand;
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"a plain red chip", CHIP_RED, false, false, true, Match3Level::MODE_CLASSIC,
         {"sand red_explode red_explode/sand1 " + at, "begin", "chip", "end " + at}},
        {"without sand", CHIP_RED, false, false, false, Match3Level::MODE_CLASSIC, {"begin", "chip", "end " + at}},
        {"in a puzzle level", CHIP_ORANGE, false, false, true, Match3Level::MODE_PUZZLE,
         {"begin", "chip", "end " + at}},
        {"a steel chip", CHIP_STEEL, false, false, true, Match3Level::MODE_CLASSIC, {"begin", "chip", "end " + at}},
        {"with a crystal", CHIP_BLUE, true, false, true, Match3Level::MODE_CLASSIC,
         {"sand blue_explode blue_explode/sand1 " + at, "begin", "chip", "crystal", "end " + at, "fly 2 " + at}},
        // The bonus scores inside the chip's computation and fires after the
        // crystal has left.
        {"with a crystal and a bonus", CHIP_PURPLE, true, true, true, Match3Level::MODE_CLASSIC,
         {"sand purple_explode purple_explode/sand1 " + at, "begin", "chip", "score 1", "bonus", "crystal",
          "end " + at, "fly 5 " + at, "apply 5"}},
    };
    auto& animations = Pool<cGameEffectAnimationKey>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->GetLevel().m_mode = c.mode;
        cChip* chip = PutChip(3, 2, c.colour, c.crystal);
        if (c.bonus)
            chip->CreateBonus("recording_bonus");
        parts.calls.clear();
        const int destroyed = profile->GetLevel().m_chipsDestroyed;
        const int used = profile->GetLevel().m_bonusesCollected;
        const unsigned pieces = FrontPieces();
        const std::size_t flashes = animations.GetInUseCount();
        StderrCapture log;

        chip->Explode("match3", c.sand);
        EXPECT_EQ(parts.calls, c.calls);
        EXPECT_EQ(Field().GetCell(3, 2)->m_chip, nullptr);
        EXPECT_TRUE(Pool<cChipKey>().IsFree(chip));
        EXPECT_EQ(chip->GetBonus(), nullptr);
        EXPECT_EQ(FrontPieces(), pieces + 12u) << "the set chip_frag04";
        EXPECT_EQ(animations.GetInUseCount(), flashes + 2u) << "anim1 and anim2";
        EXPECT_EQ(profile->GetLevel().m_chipsDestroyed, destroyed + 1);
        EXPECT_EQ(profile->GetLevel().m_bonusesCollected, used + (c.bonus ? 1 : 0));
        EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    }
    // The pieces fly and fade, the flashes end and go back to their pool.
    Frames(60);
    EXPECT_EQ(animations.GetInUseCount(), 0u);
    sViewImage frame;
    Draw(frame);
    EXPECT_EQ(FrontPieces(), 0u);

    // Another set from another centre.
    cChip* chip = PutChip(3, 2, CHIP_GREEN);
    parts.calls.clear();
    chip->Explode("match3", "chip_frag03", CellCenter(4, 2), false);
    EXPECT_EQ(FrontPieces(), 9u);
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"begin", "chip", "end " + at}));
}

TEST_F(ChipTest, ABlockedChipOnlyLosesItsBlock)
{
    cChip* chip = PutChip(6, 1, CHIP_YELLOW, true);
    chip->SetBlocked(true);
    ASSERT_TRUE(chip->IsBlocked());
    cBonus* block = chip->GetBonus();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsObjectOfType<cBlockBonus>(block));
    EXPECT_EQ(block->GetParent(), chip->GetJerker());
    Frames(10);
    sCell* cell = Field().GetCell(6, 1);
    cell->m_locked = true;
    parts.calls.clear();
    const int destroyed = profile->GetLevel().m_chipsDestroyed;
    const std::size_t collected = profile->GetLevel().m_collectedColors.size();

    chip->Explode("match3", true);
    // The chip stays, unblocked, on its unlocked cell: nothing thrown,
    // scored or collected.
    EXPECT_EQ(cell->m_chip, chip);
    EXPECT_FALSE(cell->m_locked);
    EXPECT_FALSE(chip->IsBlocked());
    EXPECT_EQ(chip->GetBonus(), nullptr);
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_EQ(FrontPieces(), 0u);
    EXPECT_EQ(profile->GetLevel().m_chipsDestroyed, destroyed);
    EXPECT_EQ(profile->GetLevel().m_collectedColors.size(), collected);
    EXPECT_EQ(block->m_chipColor, CHIP_YELLOW);
    EXPECT_TRUE(block->m_blocking);
    // The block leaves with its disappear animation on the board, where
    // the chip stands, then goes back.
    EXPECT_TRUE(block->IsDisappearing());
    EXPECT_TRUE(block->motion().IsPlaying(cBonus::kDisappear));
    EXPECT_EQ(block->GetParent(), board->GetEffectRoot());
    const cVector3d chipAt = chip->GetJerker()->geometry().GetWorldMatrix().GetTranslation();
    const cVector3d blockAt = block->geometry().GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(blockAt.x, chipAt.x, 0.01f);
    EXPECT_NEAR(blockAt.y, chipAt.y, 0.01f);
    Frames(15);
    EXPECT_TRUE(Pool<cBonusKey>().IsFree(block));
    EXPECT_EQ(block->GetParent(), nullptr);

    // Exploded again it goes as any chip.
    chip->Explode("match3", false);
    EXPECT_EQ(cell->m_chip, nullptr);
    EXPECT_EQ(FrontPieces(), 12u);

    // A chip that leaves while its block is still going: the block goes
    // all the same, and the pooled chip carries nothing.
    chip = PutChip(6, 1, CHIP_YELLOW, true);
    chip->SetBlocked(true);
    block = chip->GetBonus();
    Frames(10);
    chip->Explode("match3", true);
    ASSERT_TRUE(block->IsDisappearing());
    chip->Explode("match3", true);
    EXPECT_TRUE(Pool<cChipKey>().IsFree(chip));
    Frames(15);
    EXPECT_TRUE(Pool<cBonusKey>().IsFree(block));
    EXPECT_EQ(block->GetParent(), nullptr);
    EXPECT_EQ(chip->GetJerker()->children().FindChild(block->GetName()), nullptr);
}

TEST_F(ChipTest, ABonusOnAChipIsReplacedDroppedOrBlockedAtTheLevelItIsMadeAt)
{
    GetGameCoreHooks().city_buildings = &TwoBuildings;
    cChip* chip = PutChip(0, 7, CHIP_RED);
    auto& bonuses = Pool<cBonusKey>();

    // A bonus the player never upgraded comes at level 1, an upgraded one
    // at its level.
    struct Case {
        const char* name;
        int stars;
        int level;
    } levels[] = {{"recording_bonus", 0, 1}, {"recording_bonus", 3, 2}, {"block_bonus", 0, 1}, {"block_bonus", 6, 4}};
    for (const Case& c : levels) {
        profile->setBonusStars(c.name, c.stars);
        chip->CreateBonus(c.name);
        ASSERT_NE(chip->GetBonus(), nullptr) << c.name << " " << c.stars;
        EXPECT_EQ(chip->GetBonus()->GetLevel(), c.level) << c.name << " " << c.stars;
        EXPECT_TRUE(chip->GetBonus()->IsAppearing());
        EXPECT_EQ(chip->GetBonus()->GetParent(), chip->GetJerker());
    }
    profile->setBonusStars("block_bonus", 0);

    // Another bonus replaces the carried one, which goes back unfired.
    chip->CreateBonus("recording_bonus", 3);
    cBonus* first = chip->GetBonus();
    parts.calls.clear();
    chip->CreateBonus("block_bonus", 2);
    EXPECT_TRUE(chip->IsBlocked());
    EXPECT_TRUE(bonuses.IsFree(first));
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_TRUE(parts.calls.empty());

    // Blocking: on an unblocked chip with a bonus the bonus goes; on a
    // blocked chip nothing changes; unblocking only a blocked chip.
    chip->CreateBonus("recording_bonus", 1);
    cBonus* carried = chip->GetBonus();
    chip->SetBlocked(false);
    EXPECT_EQ(chip->GetBonus(), carried);
    chip->SetBlocked(true);
    cBonus* block = chip->GetBonus();
    EXPECT_TRUE(chip->IsBlocked());
    EXPECT_EQ(block->GetLevel(), 1);
    EXPECT_TRUE(bonuses.IsFree(carried));
    chip->SetBlocked(true);
    EXPECT_EQ(chip->GetBonus(), block);
    chip->SetBlocked(false);
    EXPECT_EQ(chip->GetBonus(), nullptr);
    EXPECT_TRUE(bonuses.IsFree(block));

    // A name without a kind gives none and drops the carried one.
    chip->CreateBonus("recording_bonus", 1);
    chip->CreateBonus("unknown_bonus");
    EXPECT_EQ(chip->GetBonus(), nullptr);
    chip->CreateBonus("no_such_bonus", 2);
    EXPECT_EQ(chip->GetBonus(), nullptr);

    // A chip given back gives its bonus back.
    chip->CreateBonus("block_bonus", 3);
    block = chip->GetBonus();
    Field().GetCell(0, 7)->Reset();
    EXPECT_TRUE(bonuses.IsFree(block));
}

TEST_F(ChipTest, AFiredBonusPlaysOutOnTheBoardWhereItsChipStood)
{
    cChip* chip = PutChip(5, 5, CHIP_ORANGE);
    chip->CreateBonus("block_bonus", 2);
    cBonus* bonus = chip->GetBonus();
    Frames(10);
    const cVector3d where = bonus->geometry().GetWorldMatrix().GetTranslation();
    // The cell is cleared (a bonus effect destroys the chip): the chip goes
    // back to its pool hidden, the bonus fires on the board.
    Field().GetCell(5, 5)->Clear();
    EXPECT_TRUE(Pool<cChipKey>().IsFree(chip));
    EXPECT_EQ(bonus->GetParent(), board->GetEffectRoot());
    EXPECT_TRUE(bonus->m_blocking);
    EXPECT_TRUE(bonus->IsDisappearing());
    Frames(1);
    const cVector3d now = bonus->geometry().GetWorldMatrix().GetTranslation();
    EXPECT_NEAR(now.x, where.x, 0.01f);
    EXPECT_NEAR(now.y, where.y, 0.01f);
    Frames(15);
    EXPECT_TRUE(Pool<cBonusKey>().IsFree(bonus));
    // Taken again it hangs at the origin of its next chip.
    cChip* next = PutChip(1, 1, CHIP_RED);
    next->CreateBonus("block_bonus", 2);
    EXPECT_EQ(next->GetBonus(), bonus);
    EXPECT_TRUE(bonus->geometry().GetLocalMatrix() == cMatrix4x4::Identity);
}

TEST_F(ChipTest, AnAnimationOfAScenesTemplateStartsUnderTheEffectRootAndFilterSwitchesASubtree)
{
    res_ptr<cSceneResource> flash("chip_explode_effect");
    const cMatrix4x4 at(cVector3d(40.f, 50.f, -100.f));
    cGameEffectAnimation* anim = CreateAnim(flash, "chip_explode_effect/anim2", at);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsLive());
    EXPECT_EQ(anim->GetMotion(), "effect");
    m_scene->Update(0.f);
    EXPECT_EQ(anim->GetParent(), board->GetEffectRoot());
    // Its motion plays about the placement.
    EXPECT_TRUE(anim->motion().IsPlaying("effect"));
    EXPECT_TRUE(anim->geometry().GetLocalMatrix().GetTranslation() == at.GetTranslation());
    EXPECT_EQ(CreateAnim(res_ptr<cSceneResource>("no_such_scene"), "x/y", at), nullptr);

    // Every object of the subtree, depth first, keeps its old value.
    cGameObject* root = new cGameObject("root", board);
    cGameObject* a = new cGameObject("a", root);
    cGameObject* b = new cGameObject("b", a);
    cGameObject* c = new cGameObject("c", root);
    root->properties().SetVariable("filter", "true");
    b->properties().SetVariable("filter", "false");
    SetFilterRec(root, false);
    const struct {
        cGameObject* object;
        const char* filter;
        const char* old;
    } cases[] = {{root, "false", "true"}, {a, "false", ""}, {b, "false", "false"}, {c, "false", ""}};
    for (const auto& e : cases) {
        std::string filter, old;
        e.object->properties().GetVariable("filter", filter);
        e.object->properties().GetVariable("__old_filter", old);
        EXPECT_EQ(filter, e.filter) << e.object->GetName();
        EXPECT_EQ(old, e.old) << e.object->GetName();
    }
    SetFilterRec(a, true);
    std::string value;
    b->properties().GetVariable("filter", value);
    EXPECT_EQ(value, "true");
    root->properties().GetVariable("filter", value);
    EXPECT_EQ(value, "false");
}

// --- A board of chips exploding, drawn under both GL APIs ---------------------------

class ChipDrawTest : public ChipTest, public ::testing::WithParamInterface<GlApi> {
protected:
    GlApi Api() const override { return GetParam(); }
    std::string Png(const std::string& name) const { return name + "_" + GlApiName(Api()) + ".png"; }
};

TEST_P(ChipDrawTest, TheBoardFillsWithChipsAndExplodesThemAll)
{
    StderrCapture log;
    // Colours by diagonals, a crystal on every fifth chip, a block on every
    // seventh.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int n = x + 8 * y;
            cChip* chip = PutChip(x, y, static_cast<eChipColor>((x + y) % 8), n % 5 == 2);
            ASSERT_NE(chip, nullptr);
            if (n % 7 == 3)
                chip->SetBlocked(true);
        }
    Frames(15);
    sViewImage frame;
    Draw(frame, Png("board_chips"));
    // Each chip shows its colour a little below its middle.
    const sRGBA kShades[] = {{160, 30, 28, 255},  {40, 115, 45, 255}, {18, 85, 156, 255},   {174, 89, 0, 255},
                             {175, 145, 17, 255}, {88, 20, 111, 255}, {170, 170, 170, 255}, {113, 121, 131, 255}};
    int right = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const cVector3d c = CellCenter(x, y);
            if (RgbNear(ScreenPixel(frame, c.x + 8.f, c.y - 16.f), kShades[(x + y) % 8], 30))
                ++right;
        }
    EXPECT_GE(right, 50) << "bars of the cages may cover a few";
    const sRGBA field = ScreenPixel(frame, CellCenter(0, 0).x - 39.f, CellCenter(0, 0).y);

    // Everything explodes; the blocked chips first lose their blocks.
    for (int round = 0; round < 2; ++round)
        for (sCell& cell : Field().GetCells())
            if (cell.m_chip != nullptr)
                cell.m_chip->Explode("match3", true);
    for (const sCell& cell : Field().GetCells())
        EXPECT_EQ(cell.m_chip, nullptr);
    Frames(1);
    Draw(frame, Png("board_flashing"));
    // Each chip's flash lights its cell's middle (the pieces it pours onto
    // the sand may cover a few); over the blocked ones their blocks are
    // still going.
    int lit = 0;
    for (int i = 0; i < 64; ++i) {
        if (i % 7 == 3)
            continue;
        const cVector3d c = CellCenter(i % 8, i / 8);
        const sRGBA p = ScreenPixel(frame, c.x, c.y);
        if (p.r > 200 && p.g > 200 && p.b > 200)
            ++lit;
    }
    EXPECT_GE(lit, 45);
    Frames(2);
    Draw(frame, Png("board_exploding"));
    int coloured = 0;
    for (float y = -340.f; y < 340.f; y += 8.f)
        for (float x = -260.f; x < 420.f; x += 8.f) {
            const sRGBA p = ScreenPixel(frame, x, y);
            if (p.r > 150 || p.b > 150 || (p.g > 100 && p.r < 80))
                ++coloured;
        }
    EXPECT_GT(coloured, 300) << "pieces all over the field";

    // Later the pieces have gone and the field shows again above the sand
    // that comes down at its bottom.
    Frames(60);
    Draw(frame, Png("board_exploded"));
    EXPECT_EQ(FrontPieces(), 0u);
    for (int i : {0, 27, 39}) {
        const cVector3d c = CellCenter(i % 8, i / 8);
        EXPECT_TRUE(RgbNear(ScreenPixel(frame, c.x - 39.f, c.y), field, 12)) << i;
    }
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
}

TEST_P(ChipDrawTest, ChipsAboveTheCellsAreNotDrawnOverTheFrame)
{
    StderrCapture log;
    // Where a chip of the top row stands before its fall: wholly above the
    // field (the row of the countdown and a refill's waiting chip), or
    // half over the frame.  Points are taken from the chip's centre.
    const struct {
        int column;
        float raise;        // above the cell's centre
        float hidden[2];    // points that show the frame or the wall
        float shown;        // a point inside the cells that shows the chip, or 0
    } cases[] = {{1, 80.f, {0.f, -16.f}, 0.f}, {3, 100.f, {0.f, -16.f}, 0.f}, {5, 40.f, {16.f, 24.f}, -20.f}};
    sViewImage empty;
    Draw(empty);
    for (const auto& c : cases)
        ASSERT_NE(PutChip(c.column, 0, CHIP_RED), nullptr);
    Frames(15);
    for (const auto& c : cases) {
        cChip* chip = Field().GetCell(c.column, 0)->m_chip;
        chip->EnablePhysics(false);
        chip->geometry().SetLocalMatrix(cMatrix4x4(CellCenter(c.column, 0) + cVector3d(0.f, c.raise, 0.f)));
    }
    Frames(1, 0.f);
    sViewImage frame;
    Draw(frame, Png("board_chips_above"));
    const sRGBA red = {160, 30, 28, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " raised by " + std::to_string(c.raise));
        const cVector3d at = CellCenter(c.column, 0) + cVector3d(0.f, c.raise, 0.f);
        for (float dy : c.hidden) {
            const sRGBA before = ScreenPixel(empty, at.x + 8.f, at.y + dy);
            const sRGBA now = ScreenPixel(frame, at.x + 8.f, at.y + dy);
            EXPECT_TRUE(RgbNear(now, before, 12)) << dy << ": " << RgbText(now) << " over " << RgbText(before);
        }
        if (c.shown != 0.f) {
            EXPECT_TRUE(RgbNear(ScreenPixel(frame, at.x + 8.f, at.y + c.shown), red, 40));
        }
    }
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Api, ChipDrawTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
