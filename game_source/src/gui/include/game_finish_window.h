#pragma once
// GameFinishWindow: the window at the end of the game.  It adds up the final
// result (the profile's score, a bonus for every star the player owns and
// the diamond's bonus), shows each part, ranks the player on a ladder of
// eight ranks ("ranks/l1" to "ranks/l8", millions of points, ascending),
// stores rank and total in the profile ("global.playerRank",
// "global.playerScore") and plays its sequence: the score panel
// ("show_score"), the bar filling up to the player's place on the ladder
// ("progress"), the rank title ("show_rank"); its close button "center"
// works once the sequence has ended.
//
//     GameFinishWindow* w = new GameFinishWindow("game_finish", levelScreen);
//     w->Run();                      // computes, fills, plays "win"
//
// sFinalScore is the sum the window shows, also the achievements window's
// total.  Millions are shown with one decimal, cut (2 700 000 is "2.7 M",
// 3 000 000 "3 M").
#include <cstdint>
#include <string>

#include "game_form.h"

class Profile;

struct sFinalScore {
    int64_t score = 0;
    int64_t stars = 0;      // the profile's total stars, 0 when negative
    int64_t perStar = 0;    // "endgame/scoreForExtraStars"
    int64_t starBonus = 0;  // perStar x stars
    int64_t diamond = 0;    // "endgame/scoreForDiamond", or 0 without it
    int64_t total = 0;

    static sFinalScore Of(const Profile& profile, bool withDiamond);
};

class GameFinishWindow : public cGameForm {
public:
    GameFinishWindow(const std::string& name, cGameObject* parent);

    void Run() override;
    void SelectState(enGameFormState state) override;
    void Update(float dt) override;
    void OnClose(cGameObject* sender);

    // Points as millions with one decimal, cut, and " M" ("2.7 M", "3 M").
    static std::string Millions(int64_t points);
    // The rank a total reaches (0 to 8) and where the bar stops (0 to 1).
    static int RankOf(int64_t total, float* progress);

    int GetStep() const { return m_step; }
    float GetProgressTarget() const { return m_progressTarget; }
    int GetRank() const { return m_rank; }

protected:
    ~GameFinishWindow() override;

private:
    int m_step = 0;
    float m_progressTarget = 0.f;
    int m_rank = 0;
};
