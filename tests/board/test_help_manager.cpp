// Tutorial hints on the board: shown once per player, placed at their
// anchor, closed by a touch outside the panel or by the last of their
// stages, holding the screen's input until the expected touch comes; and
// the guided first move drawn over the empty grid.
#include <gtest/gtest.h>

#include <string>

#include "scene_resource.h"
#include "support_board.h"
#include "text_manager.h"
#include "text_render.h"

namespace {

class HelpManagerTest : public BoardTest {
protected:
    // An invisible object with one cell's touch box on the cell's centre.
    cGameObject* Target(int x, int y)
    {
        cGameObject* target = new cGameObject("target", board->GetEffectRoot());
        target->properties().SetVariable("collision", "board.cell");
        target->geometry().SetLocalMatrix(cMatrix4x4(CellCenter(x, y)));
        return target;
    }
    // The guided first move as the field shows it: tap the chip at (x, y)
    // (flag 1, the hand's "click"), then drag onto its right neighbour
    // (flags 1 and 2); null when it is not shown.
    HelpWindow* ShowFirstMove(int x, int y)
    {
        cGameObject* first = Target(x, y);
        HelpWindow* window = help->ShowHelp("tutor_match3", "tutor_match3", first, first);
        if (window != nullptr) {
            window->m_stages[0].animation = "click";
            window->m_stages.emplace_back(Target(x + 1, y), HelpStage::FLAG_PRESSED | HelpStage::FLAG_HELD);
        }
        return window;
    }
    // A press and its release (two frames of input).
    void Tap(const cVector3d& at)
    {
        Press(at);
        Frames(1);
        Release(at);
        Frames(1);
    }
    static cVector3d WorldPosition(cGameObject* object)
    {
        return object->geometry().GetCurrentWorld().GetTranslation();
    }
    // What the hint's "text" shows.
    static std::wstring Shown(HelpWindow* window)
    {
        cGameObject* text = window->children().FindChild("text");
        const cTextRender* render = text != nullptr ? dynamic_cast<const cTextRender*>(text->GetRender()) : nullptr;
        return render != nullptr ? render->GetText() : std::wstring();
    }

    const cVector3d kNowhere{-150.f, -330.f, 0.f};  // off the hints and their targets
};

TEST_F(HelpManagerTest, AHintIsShownOncePerPlayer)
{
    EXPECT_EQ(board->GetHelpManager(), help);
    EXPECT_EQ(help->GetName(), "helpManager");

    // The profile holds it already: nothing is made.
    profile->SetHelpShown("tutor_crystal", true);
    EXPECT_EQ(help->ShowHelp("tutor_crystal", "tutor_down", cVector3d(), nullptr), nullptr);
    EXPECT_TRUE(help->children().empty());
    // No such scene: nothing either.
    EXPECT_EQ(help->ShowHelp("tutor_time", "no_such_scene", cVector3d(), nullptr), nullptr);
    EXPECT_EQ(help->Count(), 0u);

    // Twice in one frame: one window, the second call answers null.
    HelpWindow* first = help->ShowHelp("tutor_time", "tutor_down", cVector3d(), nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(help->ShowHelp("tutor_time", "tutor_down", cVector3d(), nullptr), nullptr);
    EXPECT_EQ(help->Count(), 1u);
    EXPECT_EQ(first->GetParent(), help);
    EXPECT_EQ(first->GetHelpId(), "tutor_time");
    EXPECT_EQ(Shown(first), Singletone<cTextManager>::instance()->get_text("tutor_time"));
    EXPECT_FALSE(Shown(first).empty());
    // On screen it counts as shown, but the profile learns it only when it
    // closes.
    EXPECT_TRUE(help->IsHelpShown("tutor_time"));
    EXPECT_FALSE(profile->IsHelpShown("tutor_time"));

    // Once the game was completed every hint counts as shown.
    EXPECT_FALSE(help->IsHelpShown("tutor_hint"));
    profile->SetVariable("global.gameCompletedCount", "1");
    EXPECT_TRUE(help->IsHelpShown("tutor_hint"));
    EXPECT_EQ(help->ShowHelp("tutor_hint", "tutor_down", cVector3d(), nullptr), nullptr);
}

TEST_F(HelpManagerTest, AHintIsPlacedAtItsAnchorAndOneIdIsMoved)
{
    cGameObject* anchor = new cGameObject("anchor", board);
    anchor->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(100.f, 200.f, 5.f)));
    struct Case {
        const char* id;
        float x, y;
    } cases[] = {{"tutor_bonus_upgrade", 120.f, 245.f}, {"tutor_hint", 100.f, 200.f}};
    for (const Case& c : cases) {
        HelpWindow* window = help->ShowHelp(c.id, "tutor_down", anchor, nullptr);
        ASSERT_NE(window, nullptr) << c.id;
        Frames(1);
        const cVector3d at = WorldPosition(window);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.id;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.id;
        EXPECT_FLOAT_EQ(at.z, -1300.f) << c.id;
    }
    // Without an anchor: the origin.
    HelpWindow* window = help->ShowHelp("tutor_shuffle", "tutor_down", static_cast<cGameObject*>(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    Frames(1);
    EXPECT_FLOAT_EQ(WorldPosition(window).x, 0.f);
}

TEST_F(HelpManagerTest, AHintWithoutStagesClosesOnTheFirstTouchOutsideItsPanel)
{
    HelpWindow* window = help->ShowHelp("tutor_crystal", "tutor_down", cVector3d(0.f, -100.f, 0.f), nullptr);
    ASSERT_NE(window, nullptr);
    Frames(10);
    EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);
    EXPECT_TRUE(help->IsHelpVisible());
    EXPECT_TRUE(help->IsHelpHold());

    // On the panel (146 above the anchor): nothing.
    Tap(cVector3d(0.f, 46.f, 0.f));
    EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);
    EXPECT_FALSE(profile->IsHelpShown("tutor_crystal"));

    cGameObject::cLifeGuard life(window);
    Press(kNowhere);
    EXPECT_EQ(window->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_FALSE(help->IsHelpVisible());
    EXPECT_TRUE(help->IsHelpHiding());
    EXPECT_FALSE(help->IsHelpHold());  // a closing hint holds nothing
    EXPECT_TRUE(profile->IsHelpShown("tutor_crystal"));
    Release(kNowhere);
    Frames(15);
    EXPECT_FALSE(life);  // deleted once stopped
    EXPECT_EQ(help->Count(), 0u);
    EXPECT_FALSE(help->IsHelpHiding());
}

TEST_F(HelpManagerTest, AGuidedHintLetsThroughOnlyTheTouchesOnItsTargets)
{
    HelpWindow* window = ShowFirstMove(3, 3);
    ASSERT_NE(window, nullptr);
    cGameObject* second = window->m_stages[1].target;
    Frames(10);

    // A touch that misses the target keeps the stage and the hold.
    Press(CellCenter(6, 6));
    EXPECT_TRUE(help->IsHelpHold());
    EXPECT_EQ(window->m_stages.size(), 2u);
    Release(CellCenter(6, 6));

    // The touch on the target completes the stage and goes through.
    Press(CellCenter(3, 3));
    EXPECT_FALSE(help->IsHelpHold());
    ASSERT_EQ(window->m_stages.size(), 1u);
    EXPECT_EQ(window->m_stages[0].target, second);
    EXPECT_TRUE(window->motion().IsPlaying("click"));
    // Held on the first chip in the next frame: the next stage's target is
    // missed, the screen is held again.
    Hold(CellCenter(3, 3));
    EXPECT_TRUE(help->IsHelpHold());
    EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);

    // Dragged onto the second chip with the finger down: done, closing.
    Hold(CellCenter(4, 3));
    EXPECT_TRUE(window->m_stages.empty());
    EXPECT_EQ(window->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_FALSE(help->IsHelpHold());
    EXPECT_TRUE(profile->IsHelpShown("tutor_match3"));
    Release(CellCenter(4, 3));
}

TEST_F(HelpManagerTest, AStageOfFlagOneWaitsForATouchThatGoesDown)
{
    cGameObject* target = Target(1, 6);
    HelpWindow* window = help->ShowHelp("tutor_match4", "tutor_match3", target, target);
    ASSERT_NE(window, nullptr);
    Frames(10);
    // Held down elsewhere and dragged onto the target: flag 1 does not count.
    Press(CellCenter(7, 6));
    Hold(CellCenter(1, 6));
    Hold(CellCenter(1, 6));
    EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);
    EXPECT_TRUE(help->IsHelpHold());
    Release(CellCenter(1, 6));
    Press(CellCenter(1, 6));
    EXPECT_EQ(window->GetState(), FORM_STATE_DISAPPEAR);
    Release(CellCenter(1, 6));
}

TEST_F(HelpManagerTest, StopClosesEveryHintAtOnceAndStopSmoothThroughItsDisappearPhase)
{
    HelpWindow* a = help->ShowHelp("tutor_hint", "tutor_down_right", cVector3d(), nullptr);
    HelpWindow* b = help->ShowHelp("tutor_shuffle", "tutor_down", cVector3d(), nullptr);
    ASSERT_TRUE(a && b);
    Frames(10);
    help->StopSmooth();
    EXPECT_EQ(a->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_EQ(b->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_TRUE(profile->IsHelpShown("tutor_hint"));
    Frames(15);
    EXPECT_EQ(help->Count(), 0u);

    HelpWindow* c = help->ShowHelp("tutor_time", "tutor_down", cVector3d(), nullptr);
    ASSERT_NE(c, nullptr);
    help->Stop();
    EXPECT_EQ(c->GetState(), FORM_STATE_STOPPED);
    EXPECT_TRUE(profile->IsHelpShown("tutor_time"));
    Frames(1);
    EXPECT_EQ(help->Count(), 0u);
    EXPECT_TRUE(help->children().empty());
}

TEST_F(HelpManagerTest, TheOkButtonClosesAHintAndAWindowBuiltByTheCallerJoinsTheList)
{
    HelpWindow* window = new HelpWindow("tutor_totem", help);
    window->LoadWindow(res_ptr<cSceneResource>("tutor_match3"));
    window->SetHelpId("tutor_totem", false);
    window->SetPosition(cVector3d(10.f, 20.f, 30.f));
    window->SetShowOkButton(false);
    window->SetScreenBlackOut(true);
    EXPECT_FALSE(window->children().FindChild("ok")->IsVisible());
    EXPECT_TRUE(window->children().FindChild("background")->IsVisible());
    help->ShowHelp(window);
    help->ShowHelp(window);
    EXPECT_EQ(help->Count(), 1u);
    Frames(10);
    EXPECT_FLOAT_EQ(WorldPosition(window).z, -1300.f);

    // "on_click" of "ok" stops it; this one does not mark itself shown.
    window->children().FindChild("ok")->CallAction("on_click");
    EXPECT_EQ(window->GetState(), FORM_STATE_DISAPPEAR);
    EXPECT_FALSE(profile->IsHelpShown("tutor_totem"));
    // A window deleted by somebody else leaves the list at once.
    cGameObject::Delete(window);
    EXPECT_EQ(help->Count(), 0u);
}

TEST_F(HelpManagerTest, TheGuidedFirstMoveIsDrawnOverTheEmptyGrid)
{
    HelpWindow* window = ShowFirstMove(3, 4);
    ASSERT_NE(window, nullptr);

    sViewImage frame;
    Frames(3);
    Draw(frame, "board_hint_appearing.png");
    Frames(12);
    Draw(frame, "board_hint.png");
    // The field's cells around the hint, the side panel's slots, the wall.
    const cVector3d lowerLeft = CellCenter(0, 7);
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, lowerLeft.x, lowerLeft.y), sRGBA{0x2c, 0x4b, 0x5e, 255}, 12))
        << RgbText(ScreenPixel(frame, lowerLeft.x, lowerLeft.y));
    // The cells' backings are lit by the pointer's light, which may stand
    // near this one.
    const cVector3d lowerRight = CellCenter(7, 7);
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, lowerRight.x, lowerRight.y), sRGBA{0x40, 0x66, 0x7a, 255}, 16))
        << RgbText(ScreenPixel(frame, lowerRight.x, lowerRight.y));
    EXPECT_TRUE(RgbNear(ScreenPixel(frame, -392.f, -90.f), sRGBA{0x24, 0x1a, 0x0e, 255}, 16))
        << RgbText(ScreenPixel(frame, -392.f, -90.f));
    // The hint's panel stands 170 above the first chip, its text on it.
    const cVector3d panel = CellCenter(3, 4) + cVector3d(-150.f, 170.f, 0.f);
    const sRGBA onPanel = ScreenPixel(frame, panel.x, panel.y);
    EXPECT_FALSE(RgbNear(onPanel, ScreenPixel(frame, lowerLeft.x, lowerLeft.y), 40)) << RgbText(onPanel);

    // The first tap: the hand shows the drag, the hint stays.
    Press(CellCenter(3, 4));
    Frames(1);
    Release(CellCenter(3, 4));
    Frames(10);
    Draw(frame, "board_hint_drag.png");
    EXPECT_EQ(window->GetState(), FORM_STATE_WORKING);
}

}  // namespace
