// The animation and motion fronts: operations over a whole subtree, with
// lengths and times combined by their largest value.
#include <gtest/gtest.h>

#include <string>

#include "game_object.h"
#include "support_scene.h"

namespace {

// "second" sits below a group that has no component of its own, so a command reaches it only if
// the front walks the whole subtree and not just the direct children.
struct AnimatedWindow : public ::testing::Test {
    AnimatedWindow()
    {
        first->render.lengths = {{"appear", 2.f}, {"idle", 1.f}};
        second->render.lengths = {{"appear", 4.f}};
        // The hidden child has the longest "appear", so a length query that skipped it would give
        // 4 instead of 6.
        hidden->render.lengths = {{"appear", 6.f}};
        hidden->SetVisible(false);
    }
    // Members are initialised in the order they are declared, so window has to stay above the
    // children that take its address.
    cRootObject window{"window"};
    RenderedObject* first = new RenderedObject("first", &window);
    cGameObject* group = new cGameObject("group", &window);
    RenderedObject* second = new RenderedObject("second", group);
    RenderedObject* hidden = new RenderedObject("hidden", &window);
};

TEST_F(AnimatedWindow, PlayReachesEveryComponentAndQueriesTakeTheLargest)
{
    cGameObjectAnimation& a = window.animation();
    EXPECT_EQ(&cGameObjectAnimation::m_empty, &a.animation());  // no component of its own
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(0.f, a.progress("appear"));

    a.Play("appear");
    EXPECT_EQ("appear", first->animation().animation());
    EXPECT_TRUE(a.IsPlaying("appear"));
    EXPECT_EQ(6.f, a.length("appear"));  // the invisible child counts here
    EXPECT_EQ(6.f, a.length());
    window.Update(1.f);                  // the hidden child is not updated
    // The visible components have reached 1 s and the hidden one is still at 0; the largest time
    // counts.
    EXPECT_EQ(1.f, a.time("appear"));
    // Largest time over largest length, here taken from different children: 1 s from a visible
    // one, 6 s from the hidden one.
    EXPECT_FLOAT_EQ(1.f / 6.f, a.progress("appear"));

    // Only the two IsPlaying queries pass over invisible children.
    first->render.stop();
    second->render.stop();
    EXPECT_TRUE(hidden->render.is_animation_playing());
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FALSE(a.IsPlaying("appear"));
    EXPECT_EQ(6.f, a.length("appear"));  // selected, though stopped
    EXPECT_EQ(6.f, a.length());          // the hidden one still plays
    // A name nobody has selected gives 0, with no division by a zero length.
    EXPECT_EQ(0.f, a.progress("missing"));
}

TEST_F(AnimatedWindow, NamedCommandsTouchOnlyComponentsWithThatSelection)
{
    cGameObjectAnimation& a = window.animation();
    a.Play("appear");
    // Switches this component directly, so the subtree now holds two selections and the named
    // commands have something to pass over.
    first->render.play("idle");
    a.SetProgress("appear", 0.5f);
    EXPECT_EQ(0.f, first->render.time());  // "idle" is selected there
    // Each component takes the fraction of its own length: 0.5 x 4 = 2 here and 0.5 x 6 = 3 for
    // the hidden one. The motion front works differently and sets one common time.
    EXPECT_EQ(2.f, second->render.time());
    EXPECT_EQ(3.f, hidden->render.time());

    a.Stop("appear");
    EXPECT_TRUE(first->render.is_animation_playing());
    EXPECT_FALSE(second->render.is_animation_playing());
    a.Resume("appear");
    EXPECT_TRUE(second->render.is_animation_playing());
    // Only "first" has "idle" selected, so "second" keeps its 2 s.
    a.SetTime("idle", 0.25f);
    EXPECT_EQ(0.25f, first->render.time());
    EXPECT_EQ(2.f, second->render.time());

    a.SetLength("appear", 8.f);
    a.SetLoop("appear", true);
    EXPECT_EQ(8.f, second->render.lengths["appear"]);
    EXPECT_TRUE(hidden->render.loops["appear"]);
    // Uses the current lengths: "idle" is 1 s long and gives 0.5, while "appear" was just
    // stretched to 8 s and gives 4.
    a.SetProgress(0.5f);  // unnamed: every component
    EXPECT_EQ(0.5f, first->render.time());
    EXPECT_EQ(4.f, second->render.time());
    a.Stop();
    EXPECT_FALSE(window.animation().IsPlaying());
}

// Motion front ---------------------------------------------------------------

struct MovingWindow : public ::testing::Test {
    // The body runs after all members are initialised, so the controllers declared at the end of
    // the struct already exist here.
    MovingWindow()
    {
        first->motion().SetController(firstMotion);
        second->motion().SetController(secondMotion);
        other->motion().SetController(otherMotion);
        hidden->motion().SetController(hiddenMotion);
        hidden->SetVisible(false);
    }
    cRootObject window{"window"};
    cGameObject* first = new cGameObject("first", &window);
    cGameObject* second = new cGameObject("second", new cGameObject("group", &window));
    cGameObject* other = new cGameObject("other", &window);
    cGameObject* hidden = new cGameObject("hidden", &window);
    TestMotion* firstMotion = new TestMotion({{"appear", 2.f}});
    TestMotion* secondMotion = new TestMotion({{"appear", 4.f}});
    // Holds two motions, so the tests can make its current motion differ from the one a command
    // names.
    TestMotion* otherMotion = new TestMotion({{"appear", 1.f}, {"blink", 3.f}});
    TestMotion* hiddenMotion = new TestMotion({{"appear", 1.f}});
};

TEST_F(MovingWindow, ProgressMovesEveryControllerToTheSameTime)
{
    cGameObjectMotion& m = window.motion();
    m.Play("appear");
    otherMotion->Play("blink");
    m.SetProgress("appear", 0.5f);  // 0.5 x the longest "appear" (4 s) = 2 s
    EXPECT_EQ(2.f, firstMotion->timeNow);   // at its end
    EXPECT_EQ(2.f, secondMotion->timeNow);  // half way
    EXPECT_EQ(0.f, otherMotion->timeNow);   // its current motion is another one
    // The common time of 2 s is cut to this motion's own 1 s. Being invisible does not keep the
    // controller from being set.
    EXPECT_EQ(1.f, hiddenMotion->timeNow);
    EXPECT_EQ(4.f, m.length("appear"));
    // Largest time among the controllers on "appear": 2, 2 and 1 give 2, and 2 over the longest
    // length of 4 gives the progress of 0.5.
    EXPECT_EQ(2.f, m.time("appear"));
    EXPECT_EQ(0.5f, m.progress("appear"));
    EXPECT_EQ(0.f, m.progress("missing"));
    EXPECT_TRUE(m.IsSelected("blink"));
    EXPECT_FALSE(m.IsSelected("missing"));
}

TEST_F(MovingWindow, PlayingQueriesSkipInvisibleChildrenAndUpdatesAdvancePlayingControllers)
{
    cGameObjectMotion& m = window.motion();
    EXPECT_FALSE(m.IsSelected("appear"));  // nothing played yet
    // Played straight on the controller, so the hidden object is the only one with a current
    // motion.
    hiddenMotion->Play("appear");
    EXPECT_TRUE(m.IsSelected("appear"));   // selection is seen through invisible children
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_FALSE(m.IsPlaying("appear"));
    // Only current motions count towards the unnamed length; otherwise the 4 s "appear" or the 3 s
    // "blink" would win.
    EXPECT_EQ(1.f, m.length());

    m.Play("appear");
    window.Update(0.5f);
    EXPECT_EQ(1, firstMotion->updates);
    EXPECT_EQ(0, hiddenMotion->updates);   // invisible: not updated
    EXPECT_EQ(0.5f, m.time());
    m.Stop("appear");
    EXPECT_FALSE(m.IsPlaying());
    window.Update(0.5f);
    EXPECT_EQ(1, firstMotion->updates);    // stopped controllers are not advanced
    m.Resume("appear");
    EXPECT_TRUE(m.IsPlaying("appear"));

    m.SetLength("appear", 10.f);
    EXPECT_EQ(10.f, secondMotion->lengths["appear"]);
    // The same controller also holds "appear", so this shows that only the named motion changes
    // length.
    EXPECT_EQ(3.f, otherMotion->lengths["blink"]);
    first->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(1, 2, 3)));
    // With false the controller keeps its original matrix; with true it takes over the object's
    // present local matrix.
    m.ResetOriginalMatrix(false);
    EXPECT_EQ(0, firstMotion->originals);
    m.ResetOriginalMatrix(true);
    EXPECT_EQ(cMatrix4x4(cVector3d(1, 2, 3)), firstMotion->original);
}

// These totals are never reset, so the counts expected below hold while CountedMotion is made by
// this test alone.
int g_made = 0;
int g_deleted = 0;
struct CountedMotion : public TestMotion {
    CountedMotion() { ++g_made; }
    ~CountedMotion() override { ++g_deleted; }
};
iMotionController* MakeCounted(cGameObjectGeometry*, const std::string& set)
{
    // An empty set name gives no controller.
    return set.empty() ? nullptr : new CountedMotion();
}

TEST(MotionFrontTest, SetMotionReplacesTheControllerThroughTheInstalledMaker)
{
    cRootObject o("o");
    // Relies on earlier tests having put the maker back to null.
    o.motion().SetMotion("model.appear");
    EXPECT_EQ(nullptr, o.motion().GetController());  // no maker installed
    cGameObjectMotion::SetControllerCreator(&MakeCounted);
    o.motion().SetMotion("model.appear");
    EXPECT_NE(nullptr, o.motion().GetController());
    o.motion().SetMotion("model.other");
    // Two makers' calls, two controllers; the second SetMotion deleted the first controller, and
    // the object still holds the other.
    EXPECT_EQ(2, g_made);
    EXPECT_EQ(1, g_deleted);
    cGameObjectMotion::SetControllerCreator(nullptr);
}

}  // namespace
