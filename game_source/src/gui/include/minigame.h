#pragma once
// Minigame: the slot machine the level screen and the stage map open.  A
// row of reels ("spinner_1", "spinner_2", ... of the scene "minigame"),
// each turning through seven symbols; one button starts the reels 0.2 s
// apart, a later press tells them to stop 0.1 s apart, and each reel runs
// on to the boundary of the symbol it was told to stop at.  The symbols at
// rest are counted: a few patterns win one star (added to the free stars
// and to the new stars the store shows arriving next), a loss asks whether
// to play again.
//
//     Minigame* game = new Minigame("", camera);
//     game->m_bDeleteOnStop = true;
//     game->Run();                 // a new game with the reels at random places
//
// A reel's "spin" runs through its seven symbols once per pass (progress 0
// to 1); a reel at rest on symbol v stands at progress v / 7.  The symbol at
// progress p is ceiling(7 p), 7 read as 0.
//
// The winning patterns, on the counts of the seven symbols over the reels
// sorted in descending order (for six reels: six different symbols, one
// pair, three of a kind, two pairs, three pairs), are tried in that order;
// anything else loses.
//
// Game states: 0 ready, 1 the reels start, 2 they stop, 3 "win_<n>" plays,
// 4 "win_star_<n>" plays, 5 "win" or "fail" ends, 6 over (the button or
// the answer closes the game).
#include <string>
#include <vector>

#include "game_form.h"
#include "help_manager.h"

class Minigame : public cGameForm, public iHelpManagerHolder {
public:
    struct sSpinner {
        cGameObject* object = nullptr;
        int value = 0;               // the symbol it stops at or rests at, 0..6
        bool stopRequested = false;  // told to stop, not stopped yet
    };

    static constexpr int kSymbols = 7;

    Minigame(const std::string& name, cGameObject* parent);

    // A new game, then the form runs.
    void Run() override;
    // The reels' looping sound stops, then the form stops.
    void Stop() override;
    void Update(float dt) override;
    // Entering working shows the mini game's hint when a hint manager is set.
    void SelectState(enGameFormState state) override;
    void SetHelpManager(HelpManager* help) override { m_helpManager = help; }

    // Ready again, every reel at a random place.
    void Reset();
    void OnButtonClicked(cGameObject* sender);
    void OnYes(cGameObject*) { Reset(); }
    void OnNo(cGameObject*) { Stop(); }

    // The symbol at a progress of a reel's "spin".
    static int SymbolAt(float progress);
    // The winning pattern of the symbols at rest (0..4), or -1.
    static int Evaluate(const std::vector<int>& values);

    const std::vector<sSpinner>& GetSpinners() const { return m_spinners; }
    int GetGameState() const { return m_state; }
    int GetWin() const { return m_win; }
    int GetStartIndex() const { return m_startIndex; }
    int GetStopIndex() const { return m_stopIndex; }

protected:
    ~Minigame() override;

private:
    void SetCaption(const char* textId);
    void StepStopping();
    // One star to the active profile.
    static void PayStar();

    HelpManager* m_helpManager = nullptr;
    std::vector<sSpinner> m_spinners;
    int m_state = 0;
    int m_stopIndex = 0;
    int m_startIndex = 0;
    float m_timer = 0.f;
    int m_win = -1;
};
