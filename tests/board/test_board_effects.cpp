// Board effects: the effect's own clock with its speed factor and one-shot
// delay, the live list from start to stop, pooled effects going back to
// their pool, the animation effect that stops when its motion ends, and an
// effect that stops itself without a pool.
#include <gtest/gtest.h>

#include <string>

#include "scene_resource.h"
#include "stderr_capture.h"
#include "support_board.h"

namespace {

class BoardEffectsTest : public BoardTest {
protected:
    typedef cKeyObjectManager<cGameEffectAnimationKey> cAnimations;

    cAnimations& Animations() { return Pool<cGameEffectAnimationKey>(); }
    // A key for the panel of the hint scene "tutor_match3", whose "appear"
    // motion lasts 0.25 s (a child made from it, not in place).
    cGameEffectAnimationKey PanelKey()
    {
        return cGameEffectAnimationKey(board, res_ptr<cSceneResource>("tutor_match3"), "tutor_match3/window", false);
    }
};

TEST_F(BoardEffectsTest, TheDelayHookRunsOnceWhenTheScaledClockReachesTheDelay)
{
    struct Case {
        float delay;
        float speed;
        float dt;
        int frames;
        int hookAfterFrame;  // 0: inside DoStart; -1: never
    } cases[] = {
        {0.f, 1.f, 0.2f, 3, 0},
        {-1.f, 1.f, 0.2f, 3, 0},
        {0.5f, 1.f, 0.2f, 4, 3},   // 0.2, 0.4, 0.6: the third update
        {0.5f, 2.f, 0.2f, 4, 2},   // 0.4, 0.8: the second
        {0.5f, 0.f, 0.2f, 10, -1}, // the clock stands still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", speed " << c.speed);
        cRecordingEffect* effect = new cRecordingEffect(board);
        effect->m_delay = c.delay;
        effect->m_speedFactor = c.speed;
        effect->DoStart(board);
        EXPECT_EQ(effect->delayHooks, c.hookAfterFrame == 0 ? 1 : 0);
        for (int frame = 1; frame <= c.frames; ++frame) {
            Frames(1, c.dt);
            const int expected = c.hookAfterFrame >= 0 && frame >= c.hookAfterFrame ? 1 : 0;
            EXPECT_EQ(effect->delayHooks, expected) << "after update " << frame;
        }
        EXPECT_FLOAT_EQ(effect->GetClock(), c.frames * c.dt * c.speed);
        EXPECT_FLOAT_EQ(effect->GetFrameTime(), c.dt * c.speed);
        effect->DoStop();
        Frames(1, 0.f);
    }
}

TEST_F(BoardEffectsTest, AnEffectsChildrenRunOnItsClock)
{
    // A child effect under a parent effect at speed 0 does not advance; at
    // speed 2 it runs twice as fast.
    for (float speed : {0.f, 2.f}) {
        cRecordingEffect* parent = new cRecordingEffect(board);
        cRecordingEffect* child = new cRecordingEffect(board);
        parent->m_speedFactor = speed;
        parent->DoStart(board);
        child->DoStart(parent);
        Frames(3, 0.1f);
        EXPECT_FLOAT_EQ(child->GetClock(), 0.3f * speed) << speed;
        child->DoStop();
        parent->DoStop();
        Frames(1, 0.f);
    }
}

TEST_F(BoardEffectsTest, AnEffectIsLiveFromItsStartToItsOneStop)
{
    cGameField& field = Field();
    cRecordingEffect* effect = new cRecordingEffect(board);
    effect->m_tag = 11;
    effect->m_delay = 0.1f;
    EXPECT_FALSE(effect->IsLive());
    EXPECT_FALSE(field.IsEffectPlaying(11));
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_EQ(effect->GetName(), "effect");
    EXPECT_FALSE(effect->IsGameFieldUpdateBlocked());

    effect->DoStart(board);
    Frames(3, 0.05f);
    EXPECT_EQ(effect->GetParent(), board);
    EXPECT_EQ(effect->delayHooks, 1);
    // Started again: still listed once, the clock and the hook start over.
    effect->DoStart(board);
    EXPECT_EQ(field.GetLiveEffects().Count(), 1u);
    EXPECT_FLOAT_EQ(effect->GetClock(), 0.f);
    EXPECT_TRUE(field.IsEffectPlaying(11));
    EXPECT_FALSE(field.IsEffectPlaying(10));
    Frames(3, 0.05f);
    EXPECT_EQ(effect->delayHooks, 2);

    // The scene action "stop" is its stop; a second stop changes nothing.
    cGameObject::cLifeGuard life(effect);
    effect->CallAction("stop");
    EXPECT_EQ(effect->stops, 1);
    EXPECT_FALSE(effect->IsLive());
    EXPECT_FALSE(field.IsEffectPlaying(11));
    effect->DoStop();
    EXPECT_EQ(field.GetLiveEffects().Count(), 0u);
    EXPECT_TRUE(life);  // deleted by the scene's next update
    Frames(1);
    EXPECT_FALSE(life);
}

TEST_F(BoardEffectsTest, APooledAnimationGoesBackToItsPoolWhenItsMotionEnds)
{
    cGameEffectAnimation* effect = Animations().Create(PanelKey());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetTemplate(), nullptr);
    cGameObject* shown = effect->GetAnimatedObject();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetParent(), effect);
    EXPECT_EQ(shown->GetName(), "window");
    effect->m_tag = 5;
    effect->m_delay = 0.12f;

    effect->Start(board->GetEffectRoot(), "appear");
    Frames(1);
    EXPECT_EQ(effect->GetParent(), board->GetEffectRoot());
    EXPECT_TRUE(effect->IsLive());
    // 0.12 s of delay, then 0.25 s of "appear": live until then.
    Frames(8);
    EXPECT_TRUE(effect->IsLive());
    EXPECT_TRUE(Animations().IsInUse(effect));
    Frames(4);
    EXPECT_FALSE(effect->IsLive());
    EXPECT_TRUE(Animations().IsFree(effect));
    EXPECT_FALSE(effect->IsVisible());
    Frames(1);
    EXPECT_EQ(effect->GetParent(), nullptr);  // detached through the scene's queue

    // Handed out again: the same object, tag and delay cleared, shown.
    EXPECT_EQ(Animations().Create(PanelKey()), effect);
    EXPECT_EQ(effect->m_tag, 0);
    EXPECT_FLOAT_EQ(effect->m_delay, 0.f);
    EXPECT_TRUE(effect->IsVisible());
    EXPECT_TRUE(effect->m_stopWhenDone);
    // Without a motion it never stops by itself.
    effect->Start(board);
    Frames(20);
    EXPECT_TRUE(effect->IsLive());
    effect->DoStop();
    EXPECT_TRUE(Animations().IsFree(effect));
}

TEST_F(BoardEffectsTest, AKeyWithoutATemplateMakesAnEffectThatStopsAtOnce)
{
    struct Case {
        const char* what;
        cGameEffectAnimationKey key;
    } cases[] = {
        {"no scene", cGameEffectAnimationKey(board, res_ptr<cSceneResource>(), "tutor_match3/window", false)},
        {"no such object", cGameEffectAnimationKey(board, res_ptr<cSceneResource>("tutor_match3"), "nothing", true)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.key.m_template, nullptr);
        cGameEffectAnimation* effect = Animations().Create(c.key);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetAnimatedObject(), nullptr);
        effect->Start(board, "appear");
        Frames(1);
        EXPECT_FALSE(effect->IsLive());
        EXPECT_TRUE(Animations().IsFree(effect));
    }
}

TEST_F(BoardEffectsTest, AnEffectInPlaceShowsTheTemplateItself)
{
    cGameEffectAnimationKey key(board, res_ptr<cSceneResource>("tutor_match3"), "tutor_match3/window", true);
    cGameEffectAnimation* effect = Animations().Create(key);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetAnimatedObject(), effect);
    // The panel's motions are the effect's own.
    effect->motion().Play("appear");
    EXPECT_TRUE(effect->motion().IsSelected("appear"));
    // The other flag is another key.
    EXPECT_TRUE(PanelKey() < key);
    EXPECT_FALSE(key < PanelKey());
    effect->DoStop();
}

TEST_F(BoardEffectsTest, AnEffectWithoutAPoolStopsInItsOwnUpdateLikeAPlainOne)
{
    // Made outside any pool, it stops itself from inside its update once its
    // motion has ended: it leaves the live list and the scene deletes it.
    // The effect after it in the board's children runs every frame all the
    // same: nothing is pulled from under the scene's walk.
    cGameEffectAnimation* effect = PanelKey().Create();
    ASSERT_EQ(effect->GetManager(), nullptr);
    effect->Start(board, "appear");
    cRecordingEffect* next = new cRecordingEffect(board);
    next->m_tag = 3;
    next->DoStart(board);
    cGameObject::cLifeGuard life(effect);
    Frames(12, 0.05f);
    EXPECT_FALSE(life);
    EXPECT_EQ(Field().GetLiveEffects().Count(), 1u);
    EXPECT_FLOAT_EQ(next->GetClock(), 12 * 0.05f);
    next->DoStop();

    // One whose pool is gone stops the same way, so the field's reset,
    // which stops the first live effect until none is left, ends.
    cGameEffectAnimation* orphan = nullptr;
    {
        cAnimations pool;
        orphan = pool.Create(PanelKey());
        orphan->Start(board);
    }
    EXPECT_EQ(orphan->GetManager(), nullptr);
    cRecordingEffect* plain = new cRecordingEffect(board);
    plain->DoStart(board);
    cGameObject::cLifeGuard orphanLife(orphan);
    Field().Reset();
    EXPECT_TRUE(Field().GetLiveEffects().Empty());
    EXPECT_EQ(plain->stops, 1);
    Frames(1);
    EXPECT_FALSE(orphanLife);
}

TEST_F(BoardEffectsTest, ARunningPooledEffectDeletedWithItsParentLeavesTheListAndItsPool)
{
    cGameObject* parent = new cGameObject("parent", board);
    cGameEffectAnimation* effect = Animations().Create(PanelKey());
    effect->Start(parent);
    Frames(1);
    ASSERT_EQ(effect->GetParent(), parent);
    ASSERT_TRUE(effect->IsLive());

    StderrCapture log;
    cGameObject::Delete(parent);
    const std::string text = log.Text();
    EXPECT_NE(text.find("managed object was deleted"), std::string::npos) << text;
    EXPECT_TRUE(Field().GetLiveEffects().Empty());
    EXPECT_EQ(Animations().GetInUseCount(), 0u);
    EXPECT_EQ(Animations().GetFreeCount(), 0u);
}

TEST_F(BoardEffectsTest, APooledEffectGivenBackUnstartedIsOnlyHiddenAndDetached)
{
    Animations().Cache(PanelKey(), 2);
    EXPECT_EQ(Animations().GetFreeCount(PanelKey()), 2u);
    cGameEffectAnimation* effect = Animations().Create(PanelKey());
    EXPECT_TRUE(effect->IsVisible());
    EXPECT_FALSE(effect->IsLive());
    effect->DoStop();
    EXPECT_FALSE(effect->IsVisible());
    EXPECT_EQ(effect->GetParent(), nullptr);
    EXPECT_EQ(Animations().GetFreeCount(PanelKey()), 2u);
}

}  // namespace
