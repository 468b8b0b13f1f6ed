#pragma once
// The shipped bundle with a player: the profiles live in a folder of the
// test's own and the player "Ann" is made and selected; frames, taps at
// screen points and pixel counts for the tests that play through the
// game's screens.
//
//     class MyTest : public GamePlayerTest {
//         void SetUp() override {
//             GamePlayerTest::SetUp();
//             InstallScreenplayServices();   // what the selection resets
//             SelectPlayer();
//         }
//     };
//     TapAt(0.f, 300.f);                     // origin at the centre, y up
//     Frames(0.5f);
#include <string>

#include "profile.h"
#include "scratch_dir.h"
#include "support_game_bundle.h"

class GamePlayerTest : public GameBundleTest {
protected:
    void TearDown() override;

    // Makes "Ann" in the test's profiles folder and selects her.
    void SelectPlayer();
    Profile& Player() { return *Profile::m_active; }

    // One frame: the input state, the scene's input pass, its update.
    void Frame(float dt = 1.f / 30.f);
    void Frames(float seconds);
    // The pointer moves to a point of the screen, presses and lets go.
    void TapAt(float x, float y);
    // How many pixels of the row y between x0 and x1 are near a colour.
    int Near(const sViewImage& frame, float y, float x0, float x1, const sRGBA& colour, int tolerance = 30);

    ScratchDir profiles{"game_player"};
};
