// The selection frame: shown over the selected chip at its depth, tinted
// with the chip's crystal trail colour, following the chip's wobble, left
// where it was when the chip goes, hidden without a click when cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chip.h"
#include "chip_desc.h"
#include "selection_frame.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "support_move.h"

namespace {

class SelectionFrameTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        Field().m_refillEnabled = false;
        frame = Field().GetSelectionFrame();
    }
    cVector3d FrameAt() { return frame->geometry().GetLocalMatrix().GetTranslation(); }
    bool Clicking() { return Singletone<cSoundManager>::instance()->IsPlaying(res_ptr<cSoundResource>("button_click")); }

    cSelectionFrame* frame = nullptr;
};

TEST_F(SelectionFrameTest, TheFrameIsTheBoardsChildBuiltFromItsScene)
{
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetName(), "selection_frame");
    EXPECT_EQ(frame->GetParent(), board);
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_NE(frame->children().FindChildRec("emitter_parent"), nullptr);
}

TEST_F(SelectionFrameTest, ASelectedChipTintsTheFrameWithItsTrailColour)
{
    ASSERT_TRUE(Layout({"RS......"}));
    cGameObject* emitter = frame->children().FindChildRec("emitter_parent");
    ASSERT_NE(emitter, nullptr);
    for (int x : {0, 1}) {
        sCell* cell = Field().GetCell(x, 0);
        Field().SelectCell(cell);
        EXPECT_TRUE(frame->IsVisible());
        EXPECT_EQ(Field().GetSelectedCell(), cell);
        const sColor expected = Singletone<cChipDesc>::instance()->Find(cell->m_chip->GetColor())->m_trailColor;
        EXPECT_EQ(emitter->geometry().GetLocalColor(), expected) << x;
        EXPECT_TRUE(frame->motion().IsPlaying("show_check"));
        EXPECT_TRUE(Clicking());
        EXPECT_FLOAT_EQ(FrameAt().z, -400.f);
    }
    Singletone<cSoundManager>::instance()->StopAll();
    ASSERT_FALSE(Clicking());
    Field().SelectCell(nullptr);
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_FALSE(Clicking()) << "clearing makes no sound";
}

TEST_F(SelectionFrameTest, TheFrameFollowsAWobblingChipAndStaysWhenItGoes)
{
    ASSERT_TRUE(Layout({"", "", "", "", "", "", "", "B......."}));
    sCell* cell = Field().GetCell(0, 7);
    cChip* chip = cell->m_chip;
    Field().SelectCell(cell);
    chip->GetJerker()->AddFloating();
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        Frames(1, 1.f / 60.f);
        const cVector3d jerker = chip->GetJerker()->geometry().GetWorldMatrix().GetTranslation();
        EXPECT_NEAR(FrameAt().x, jerker.x, 0.01f) << i;
        EXPECT_NEAR(FrameAt().y, jerker.y, 0.01f) << i;
        moved = moved || std::fabs(FrameAt().x - cell->m_center.x) > 0.5f;
    }
    EXPECT_TRUE(moved) << "the float shake moved it";
    // The chip leaves the cell: the frame stays until the selection goes.
    const cVector3d last = FrameAt();
    cell->Reset();
    Frames(1, 1.f / 60.f);
    EXPECT_EQ(FrameAt().x, last.x);
    EXPECT_TRUE(frame->IsVisible());
    Press(CellCenter(5, 5));  // the input pass clears a selection that lost its chip
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_EQ(Field().GetSelectedCell(), nullptr);
}

}  // namespace
