#pragma once
// The level form's fixture: the board of BoardTest with the game's tuning
// and puzzle tuning loaded, its own crystal receiver and sand in place of
// the fixture's recorder, the random numbers seeded and, unless a case
// says otherwise, every tutorial seen (so that no hint holds the level and
// the clock runs).  A case starts a level as the form flow does (the level
// record set up, the board run) and plays frames of the whole scene.
//
//     class MyLevelTest : public LevelTest {};
//     TEST_F(MyLevelTest, TheTimeRunsOut) {
//         ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 3));   // in play
//         Level().m_elapsedTime = 59.f;
//         ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_TIME_UP; }, 2.f));
//         EXPECT_TRUE(IsPlaying("lifelost"));
//     }
#include <functional>
#include <string>
#include <vector>

#include "match3_level.h"
#include "support_board.h"

class LevelTest : public BoardTest {
protected:
    void SetUp() override;

    // The level record of the active profile.
    Match3Level& Level() { return profile->GetLevel(); }
    // Every tutorial the level shows marked seen (or not).
    void SeeTutorials(bool seen);
    // Sets the record up for a level of that mode and number, runs the
    // board and plays until the level is in play with the form working
    // (false after 12 s of frames).
    bool StartLevel(int mode, int number);
    // Frames of dt until the condition holds (checked after each frame);
    // false when `seconds` ran out first.
    bool PlayUntil(const std::function<bool()>& condition, float seconds, float dt = 1.f / 30.f);
    // Frames of dt for that long.
    void Play(float seconds, float dt = 1.f / 30.f);
    // Whether an instance of the sound plays; every instance stopped.
    bool IsPlaying(const std::string& sound);
    void StopSound(const std::string& sound);
    // The text of a text object of the board found by name ("" for none).
    std::string TextOf(const std::string& name);
    // A stand-in for the sand's frenzy in the field's parts (on or off).
    void SetFrenzy(bool on);
    // A new board from the scene in place of the fixture's (a second board
    // would take the live board's place).
    void Rebuild(const std::string& scene = "main_scene");

    // What the board raised on itself, by the names the form flow binds.
    std::vector<std::string> raised;

private:
    struct sFrenzy : iFieldSand {
        bool IsScoreFrenzy() const override { return on; }
        void ScoreFrenzy(bool) override { }
        bool on = false;
    } m_frenzy;
};
