#pragma once
// The move loop's fixture: the board of BoardTest running (so its field
// takes the touches and the time), the random numbers seeded, and the
// level's later parts (sand, totem board, crystal receiver, shake, hints,
// mixer, random bonuses and tutorials) stood in for by a recorder that
// notes every call and answers as a fresh level: no frenzy, crystal
// multiplier 1, nothing mixing.  Layouts are written one string a row:
//
//     class MyMoveTest : public MoveLoopTest {};
//     TEST_F(MyMoveTest, ASwapMatches) {
//         Layout({"RRGR....", "GGRG...."});     // R G B O Y P W S, '.' empty,
//                                               // lower case: blocked
//         Field().m_refillEnabled = false;
//         Tap(2, 0);
//         Tap(3, 0);                            // the swap starts
//         RunUntilIdle();
//         EXPECT_EQ(others.totems, std::vector<std::string>{"0"});
//     }
#include <string>
#include <vector>

#include "field_parts.h"
#include "support_board.h"

// Notes what the field tells the level's other parts.
struct sRecordingParts : iFieldSand, iFieldTotems, iFieldCrystals, iFieldShake, iFieldHints, iFieldMixer,
                         iFieldRewards {
    bool IsScoreFrenzy() const override { return frenzy; }
    void ScoreFrenzy(bool force) override { frenzyCalls.push_back(force); }
    void OnMatch3(eChipColor colour) override { totems.push_back(std::to_string(colour)); }
    void OnMatch3(eChipColor first, eChipColor second) override
    {
        totems.push_back(std::to_string(first) + "+" + std::to_string(second));
    }
    int GetCurrentMultiplier() const override { return multiplier; }
    void AddShake(int limit) override { shakes.push_back(limit); }
    void UpdateHints(float) override { ++hintUpdates; }
    void ShowManyHints(float seconds) override { manyHints.push_back(seconds); }
    void ShowOneHint() override { }
    void Reset() override { ++resets; }
    bool IsMixing() const override { return mixing; }
    void Update(float) override { }
    void SpawnRandomBonus(int cellCount) override { randomBonuses.push_back(cellCount); }
    void ShowMatch3Help(const std::string& id, sCell&, sCell&) override { helps.push_back(id); }
    void ShowMatch3Help(const std::string& id, sCell&, sCell&, sCell&, sCell&) override { helps.push_back(id); }

    // Installs the recorder into every slot of the table.
    void InstallInto(sFieldParts& table);

    bool frenzy = false;
    int multiplier = 1;
    bool mixing = false;
    std::vector<bool> frenzyCalls;
    std::vector<std::string> totems;  // "c" or "first+second"
    std::vector<int> shakes;
    std::vector<int> randomBonuses;   // the cell counts offered
    std::vector<std::string> helps;
    std::vector<float> manyHints;     // the seconds of every ShowManyHints
    int hintUpdates = 0;
    int resets = 0;
};

class MoveLoopTest : public BoardTest {
protected:
    void SetUp() override;
    // Whether the board runs (its field takes touches and time); a case
    // whose field must stand still answers false.
    virtual bool RunsBoard() const { return true; }

    // A one-frame tap on a cell, then one update.
    void Tap(int x, int y);
    // Frames of 1/60 s until the field is idle (false after `limit`).
    bool RunUntilIdle(int limit = 600);
    // Whether any row or column of the field holds three chips of one
    // colour in a row (locked cells and steel left out).
    bool HasLine();
    // The level's own parts in place of the recorder (the totem board's
    // stays): the board's sand, crystal receiver and shake, the field's
    // hints, mixer and rewards.
    void UseBoardParts();

    sRecordingParts others;
};
