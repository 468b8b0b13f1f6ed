#pragma once
// The fixture of the level-end screens' tests: small scenes of their own
// (the results window, the chest variants, the coins, the statistics
// window, the hint window, the pause window and the yes/no box) mounted
// from a scratch folder, a user folder of its own (the services' logs), a
// sound library that only writes down what plays, a level list and medal
// table written for the case, and a fresh profile.
//
//     class MyTest : public LevelScreensTest {};
//     TEST_F(MyTest, TheFormCountsUp) {
//         LoadLevelList("<levels><level id=\"5\"><medal value=\"10\"/></level></levels>");
//         Profile& p = Player(5, 15000);      // level 5 played for 15000 points
//         TimedStatsForm* form = MakeResults();
//         form->Run();
//         Frames(1.f);
//         EXPECT_EQ(Sounds(), ...);
//     }
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "support_game_main.h"

class cGameObject;
class TimedStatsForm;

class LevelScreensTest : public GameMainTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The level list and the medal table from XML text.
    void LoadLevelList(const std::string& levels);
    void LoadMedalTable(const std::string& medals);
    // Tuning parameters from XML text (below its top element).
    void AddParams(const std::string& params);
    // The active profile with its level record set to timed level `level`
    // scored `score` with `crystals` collected.
    Profile& Player(int level, int score, int crystals = 0);

    // A results form under the camera, and its stand-in motions (lengths in
    // seconds by name; see the .cpp for which object has which).
    TimedStatsForm* MakeResults();
    // Motions for the coins and placements of the chest the last Run built.
    void AddMedalMotions(TimedStatsForm* form);

    // Frames of the scene (the input state, then the update) of kFrame
    // seconds each, a time step binary fractions add up exactly with.
    static constexpr float kFrame = 1.f / 16.f;
    void Step(int frames, float dt = kFrame);
    // Frames for `seconds` (rounded to whole frames).
    void Frames(float seconds);
    // A touch that goes down this frame (the input state only).
    void TouchDown();

    // The sounds played since the last Clear, in order ("stop:" + name for a
    // stop).
    std::vector<std::string> Sounds() const;
    int CountSound(const std::string& name) const;
    void ClearSounds();

    // Puts a stand-in motion controller with these motions on the object.
    static void AddMotions(cGameObject* object, const std::map<std::string, float>& lengths);
    static std::string Text(cGameObject* root, const std::string& child);

    cGameObject* Camera();

    std::unique_ptr<ScratchDir> scenes;
    std::unique_ptr<ScratchDir> user;
};
