// The keyed animator, random animations and the counting number.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "resource_manager.h"
#include "scratch_dir.h"
#include "simple_animator.h"
#include "sound_device.h"
#include "sound_player.h"
#include "sound_resource.h"
#include "support_game.h"
#include "support_scene.h"
#include "game_text.h"
#include "text_number_animator.h"

namespace {

// Scales the three axis rows before the translation goes in, so the scale never stretches the
// position: Turned(0, (10, 0, 0), 2) has axes of length 2 but still stands at x = 10.
cMatrix4x4 Turned(float angle, const cVector3d& at, float scale = 1.f)
{
    cMatrix4x4 m;
    m.BuildRotateZ(angle);
    for (int r = 0; r < 3; ++r)
        m.SetRow(r, m.GetRow(r) * scale);
    m.SetTranslation(at);
    return m;
}

class AnimatorTest : public SceneCoreTest {
protected:
public:
    // Public because test bodies are subclasses of the fixture, and C++ does not let a subclass
    // form &AnimatorTest::Ended from a protected member.
    void Ended(cSimpleAnimator*) { ++ends; }

protected:

    int ends = 0;
};

// Update applies the pose for the current clock first and only then adds the step, so every pose
// shows one call late. Steps of 0.5, 0.5 and 0.25 show the poses at 0, 0.5 and 1.0, and the clock
// ends at 1.25.
TEST_F(AnimatorTest, KeysBlendWithTheirScaleAndTheLastKeyEndsThePlay)
{
    cGameObject* target = new cGameObject("target", root);
    cSimpleAnimator a;
    a.m_target = target;
    a.m_colorMode = cSimpleAnimator::COLOR_SET;
    a.m_onEnd = MakeCallback(static_cast<AnimatorTest*>(this), &AnimatorTest::Ended);
    a.m_keys.push_back(sSimpleAnimatorKey(0.f, Turned(0.f, cVector3d(0, 0, 0), 2.f), sColor(1, 1, 1, 1)));
    // The keys share the scale 2 and differ by a quarter turn. Averaging two perpendicular axes of
    // length 2 would shrink them halfway, so the length check tells whether turn and scale are
    // blended separately.
    a.m_keys.push_back(sSimpleAnimatorKey(1.f, Turned(1.5707964f, cVector3d(10, 0, 0), 2.f), sColor(0, 1, 1, 0)));
    a.Update(0.5f);  // not playing: nothing moves
    EXPECT_EQ(0.f, a.m_time);
    a.m_playing = true;
    a.Update(0.5f);  // the pose at 0, then the clock moves
    EXPECT_EQ(a.m_keys[0].matrix, a.m_matrix);
    EXPECT_EQ(0.5f, a.m_time);
    a.Update(0.5f);  // the pose at 0.5
    // The reference stays bound to the target's own matrix, so the check after the end reads the
    // final pose through it.
    const cMatrix4x4& m = target->geometry().GetLocalMatrix();
    EXPECT_NEAR(5.f, m.GetTranslation().x, 1e-5f);
    EXPECT_NEAR(2.f, m.GetRow(0).Length(), 1e-5f);  // an element blend would give 1.41
    EXPECT_NEAR(2.f, m.GetRow(1).Length(), 1e-5f);
    EXPECT_NEAR(0.5f, target->geometry().GetLocalColor().a, 1e-6f);
    EXPECT_TRUE(target->geometry().IsMatrixChanged());
    EXPECT_EQ(0, ends);
    a.Update(0.25f);  // the clock at 1.0: the end
    EXPECT_FALSE(a.m_playing);
    EXPECT_EQ(1, ends);
    EXPECT_EQ(a.m_keys.back().matrix, m);
    EXPECT_FLOAT_EQ(1.25f, a.m_time);  // the clock moves after the end as well
    a.Update(1.f);
    EXPECT_EQ(1, ends);

    // A clock before the first key, and a single key: the last key, stopped.
    struct Case {
        // Each key's x equals its time, so the x of the resulting matrix tells which key was
        // applied.
        std::vector<float> times;
        float clock;
    } cases[] = {{{1.f, 2.f}, 0.5f}, {{3.f}, 3.f}, {{3.f}, 0.f}};
    for (const Case& c : cases) {
        cSimpleAnimator b;
        for (float t : c.times)
            b.m_keys.push_back(sSimpleAnimatorKey(t, Turned(0.f, cVector3d(t, 0, 0))));
        b.m_time = c.clock;
        b.m_playing = true;
        // A zero step leaves the result to the preset clock alone.
        b.Update(0.f);
        EXPECT_FALSE(b.m_playing);
        EXPECT_EQ(c.times.back(), b.m_matrix.GetTranslation().x);
    }
}

TEST_F(AnimatorTest, TargetModesSetMultiplyTintOrLeaveAlone)
{
    cSimpleAnimator a;
    // Both keys hold the same pose and colour, so the blend adds nothing to the numbers, and the
    // far second key keeps the animator playing through both updates.
    a.m_keys.push_back(sSimpleAnimatorKey(0.f, cMatrix4x4(cVector3d(1, 0, 0)), sColor(0.5f, 0.5f, 1, 1)));
    a.m_keys.push_back(sSimpleAnimatorKey(10.f, cMatrix4x4(cVector3d(1, 0, 0)), sColor(0.5f, 0.5f, 1, 1)));
    struct Case {
        int matrix;
        int colour;
        float x;      // after two updates, from x = 3
        float red;    // from red 0.4
    } cases[] = {{0, 0, 3.f, 0.4f}, {1, 1, 1.f, 0.5f}, {2, 2, 5.f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        cGameObject* target = new cGameObject("t", root);
        target->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(3, 0, 0)));
        target->geometry().SetLocalColor(sColor(0.4f, 1, 1, 1));
        a.m_target = target;
        a.m_matrixMode = c.matrix;
        a.m_colorMode = c.colour;
        // The animator is shared by the cases, so its clock and playing flag are set afresh for
        // each.
        a.m_time = 0.f;
        a.m_playing = true;
        a.Update(0.1f);
        a.Update(0.1f);
        EXPECT_FLOAT_EQ(c.x, target->geometry().GetLocalMatrix().GetTranslation().x);
        EXPECT_FLOAT_EQ(c.red, target->geometry().GetLocalColor().r);  // a tint does not compound
        target->Delete();
    }
}

// With no keys the direction falls back to +y. Otherwise it is the difference between the
// positions of two neighbouring keys, not normalised.
TEST_F(AnimatorTest, TheDirectionIsTheStepOfTheKeysAroundTheClock)
{
    cSimpleAnimator a;
    cVector3d dir;
    a.GetDir(dir);
    EXPECT_EQ(cVector3d(0, 1, 0), dir);
    for (float x : {0.f, 2.f, 10.f})
        a.m_keys.push_back(sSimpleAnimatorKey(x, cMatrix4x4(cVector3d(x, x / 2, 0))));
    // The keys at 0, 2 and 10 give steps of 2 and 8 in x. A clock exactly on a key takes the step
    // after it, so 2 gives 8; a clock on the last key or before the first takes the last step.
    const float cases[][2] = {{0.f, 2.f}, {1.9f, 2.f}, {2.f, 8.f}, {9.f, 8.f}, {10.f, 8.f}, {-1.f, 8.f}};
    for (const auto& c : cases) {
        a.m_time = c[0];
        a.GetDir(dir);
        EXPECT_EQ(c[1], dir.x) << "at " << c[0];
    }
    a.m_playing = true;
    a.Clear();
    EXPECT_TRUE(a.m_keys.empty());
    EXPECT_FALSE(a.m_playing);
    EXPECT_EQ(0.f, a.m_time);
}

TEST_F(AnimatorTest, RandomAnimationsWaitTheirPauseAndNeverRestartWhilePlaying)
{
    RenderedObject* actor = new RenderedObject("actor", root);
    // The animation lasts 0.5 s and the motion 2 s, so the wait after a start shows which length
    // was used.
    actor->render.lengths = {{"blink", 0.5f}};
    actor->motion().SetController(new TestMotion({{"blink", 2.f}}));
    RandomAnimationPlayer player;
    player.AddAnimation("blink", 1.f, 3.f);
    player.AddAnimation("never", 0.f, 0.f);
    // The first wait may be shorter than the minimum pause of 1 s; only the upper bound of 3 s
    // holds for it.
    EXPECT_GE(player.m_animations[0].wait, 0.f);
    EXPECT_LT(player.m_animations[0].wait, 3.f);
    EXPECT_EQ(0.f, player.m_animations[1].wait);

    player.Update(actor, 3.f);  // both waits ran out
    EXPECT_TRUE(actor->animation().IsPlaying("blink"));
    EXPECT_TRUE(actor->motion().IsPlaying("blink"));
    const float wait = player.m_animations[0].wait;
    EXPECT_GE(wait, 2.f + 1.f);  // the longer of the two, then a pause of 1..3 s
    EXPECT_LT(wait, 2.f + 3.f);

    // Still playing when the wait runs out: tried again every frame.
    player.Update(actor, wait + 0.1f);
    // A wait below zero means the entry is due but held back. It starts again only once both the
    // animation and the motion have stopped, which the next steps do one at a time.
    EXPECT_LT(player.m_animations[0].wait, 0.f);
    actor->animation().Stop();
    player.Update(actor, 0.f);
    EXPECT_LT(player.m_animations[0].wait, 0.f);  // the motion still plays
    actor->motion().Stop();
    player.Update(actor, 0.f);
    EXPECT_GE(player.m_animations[0].wait, 3.f);

    // Without an object only the pauses run.
    RandomAnimationPlayer idle;
    // Equal bounds make the pause exactly 1 s. The new wait replaces the overrun one, and with no
    // object no playing length is added.
    idle.AddAnimation("blink", 1.f, 1.f);
    idle.Update(nullptr, 5.f);
    EXPECT_EQ(1.f, idle.m_animations[0].wait);
}

// Narrowing character by character is enough here, since the numbers hold only digits, spaces and
// a minus.
std::string Shown(cGameText* t)
{
    const std::wstring& text = t->GetTextRender().GetText();
    return std::string(text.begin(), text.end());
}

TEST_F(AnimatorTest, NumbersAreShownWholeInGroupsOfThree)
{
    // Groups are cut from the right, and a space goes in wherever something still stands to the
    // left, even a lone minus: -123 becomes "- 123", but -12 has no full group and stays "-12".
    // The last case is the smallest int, written as a subtraction because 2147483648 does not fit
    // an int.
    const std::pair<int, const char*> cases[] = {
        {0, "0"},        {12, "12"},           {123, "123"},   {1234, "1 234"},  {1234567, "1 234 567"},
        {-12, "-12"},    {-123, "- 123"},      {-1234, "-1 234"}, {100000, "100 000"},
        {-2147483647 - 1, "-2 147 483 648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, TextNumberAnimator::FormatNumber(c.first)) << c.first;
}

TEST_F(AnimatorTest, TheNumberCountsToItsTargetInTheCountTime)
{
    cGameText* text = new cGameText("score", root);
    TextNumberAnimator n;
    n.m_text = text;
    n.SetValue(1000);
    EXPECT_EQ("1 000", Shown(text));
    n.AddValue(500);
    n.Update(0.5f);
    EXPECT_EQ("1 250", Shown(text));
    // The count stands at 1250 and the target moves to 2000, so 750 remain for the 1 s count time.
    n.AddValue(500);  // mid-count: the rest takes the whole count time again
    EXPECT_FLOAT_EQ(750.f, n.m_speed);
    n.Update(0.5f);
    EXPECT_EQ("1 625", Shown(text));
    // At 750 a second this step would add 562.5, but only 375 remain, so the count stops on the
    // target.
    n.Update(0.75f);
    EXPECT_EQ("2 000", Shown(text));
    EXPECT_EQ(n.m_target, n.m_shown);
    n.AddValue(-300);
    n.Update(0.5f);
    EXPECT_EQ("1 850", Shown(text));
    n.Update(0.26f);
    n.Stop();
    EXPECT_FLOAT_EQ(1772.f, n.m_shown);  // 2000 - 300 x 0.76, its whole part
    EXPECT_EQ("1 772", Shown(text));
    // After Stop the number stays where it was, however much time passes.
    n.Update(10.f);
    EXPECT_EQ("1 772", Shown(text));

    // Only text objects are written to.
    cGameObject* plain = new cGameObject("plain", root);
    TextNumberAnimator other;
    other.m_text = plain;
    other.SetValue(5);  // nothing to see, nothing breaks
    // With no count time the first update lands on the target: 5 + 10 = 15.
    other.m_countTime = 0.f;
    other.AddValue(10);
    other.Update(0.1f);
    EXPECT_EQ(15.f, other.m_shown);
}

TEST_F(AnimatorTest, TheCountingSoundLoopsWhileTheNumberCounts)
{
    ScratchDir dir("game_sound");
    dir.Write("sounds/tick.wav", WaveBytes(2205));
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    // The sound type is registered before the folder is loaded, so that tick.wav can be found as
    // the sound "tick".
    cSoundResource::Register(resources);
    resources->SetResourceRoot(dir.path());
    ASSERT_TRUE(resources->LoadFile("sounds"));
    Singletone<cSnd>::instance();
    TextNumberAnimator n;
    n.SetSound(res_ptr<cSoundResource>("tick"));
    ASSERT_NE(nullptr, n.m_player);
    n.AddValue(-100);  // counting down
    EXPECT_FALSE(n.m_player->is_playing());  // the first update starts it
    n.Update(0.25f);
    EXPECT_TRUE(n.m_player->is_playing());
    EXPECT_TRUE(n.m_player->is_looped());
    // 100 in 1 s leaves 75 after the first quarter second; this step passes the target, which ends
    // the count and its loop.
    n.Update(1.f);
    EXPECT_FALSE(n.m_player->is_playing());
    EXPECT_EQ(-100.f, n.m_shown);

    n.SetSound(res_ptr<cSoundResource>("tick"));  // a new player for the new sound
    EXPECT_EQ(1u, Singletone<cSnd>::instance()->GetPlayerCount(false));  // the old one is gone
    n.AddValue(10);
    n.Update(0.1f);
    // Setting a value cuts the running count short, and the sound stops at once without another
    // update.
    n.SetValue(3);
    EXPECT_FALSE(n.m_player->is_playing());
}

}  // namespace
