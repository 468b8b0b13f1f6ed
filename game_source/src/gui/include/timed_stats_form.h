#pragma once
// TimedStatsForm: the window that closes every timed level.  Run works out
// the level's result once and writes it into the active profile (score and
// crystal bonus, the medal won, the bar toward the next medal and the extra
// star, the stars earned, the next level unlocked, the counters of the
// auto-balance, the tutorials and analytics), then shows it: the score, the
// crystals and the total count up, the bar fills past the medal marks, the
// extra star lights, the medal won flips into its slot of the level's chest,
// the chest opens when the level is complete, and the buttons lead on.  A
// tap during the counting or the bar jumps to the result.
//
//     TimedStatsForm* form = new TimedStatsForm("timed_stats", camera);   // the board's slot
//     form->SetHelpManager(help);
//     form->SetAction("on_ls", ...);   // level screen ("left"; the middle
//     form->SetAction("on_next", ...); // button when nothing is left to win)
//     form->SetAction("on_finished", ...);  // this play completed the level
//     form->SetAction("on_shop", ...);      // the store ("right")
//     form->Run();                     // evaluates the profile's level record
//
// The buttons: "left" (level screen) and "right" (store) work, and look
// enabled, only once the sequence is done and the level is not completed by
// this play; "center" leaves at any time with "on_ls" when nothing is left
// to win, "on_next" when the level can still give something, "on_finished"
// when this play completed it.  Each stops the form, which sends the
// level's analytics event, once per run.  The three share buttons
// ("tellafriend", "facebook", "twitter") share the total by mail, on the
// social network and as a short message.
//
// The scene "window_timedstat" holds what the form needs; each object is
// optional: the texts "res_score", "res_crystal_1", "res_crystal_2",
// "res_crystal_3", "res_crystal_bonus", "res_crystal_mult", "res_total_score",
// "res_extra_star"; the groups "star_reveal_parent", "main_chest_parent"
// (the chest is built there), "brick_parent" and "multiply_crystal" (the
// crystal line), "multiply_parent" with "multiply_x"<n> per multiplier,
// "progress_emitter" and "total_score" (where the hints point).  The motions
// and animations played on the whole tree by name: "reset_levelup",
// "reset", "show_score1", "show_score2", "show_score2_zero", "show_score3",
// "progress" (the bar: its progress is the bar's filling), "progress_fx",
// "progress_idle", "progress_idle_looped", "progress_end", "extra_star",
// "win_medal", "open_chest", "chest_show_star", "idle_chest",
// "hide_buttons", "light_up_star", "light_down_star"; on a medal's
// placement "rotate", "rotate_half", "win_medal", "reset_medal"; on the
// chest "idle", "unlock", "unlock2_"<k>.
//
// What the form reads of the board comes through the game core's hooks
// (game_core_hooks.h): the crystal multiplier, the level of the "crystals"
// special bonus and the front layer depth.  The share picture is the app
// setting "links.share_picture" (empty by default).
//
// Game thread only.
#include <string>
#include <vector>

#include "fade_form.h"
#include "text_number_animator.h"

class ChestObject;
class HelpManager;
struct TimedLevelDesc;

class TimedStatsForm : public cFadeForm {
public:
    enum eAnimState : int {
        asReset = 0,      // waits for the form to work and the hints to close
        asScore = 1,      // score, crystals and total count up
        asProgress = 2,   // the bar fills
        asExtraStar = 3,  // the extra star is shown
        asMedal = 4,      // the medal won flips into its slot
        asChest = 5,      // the completed chest opens
        asDone = 9,       // the buttons work
    };

    struct sMedal {
        cGameObject* object = nullptr;  // the coin; null without a chest
        int score = 0;                  // thousands of points
    };

    TimedStatsForm(const std::string& name, cGameObject* parent);

    // Evaluates the level and sets the display up (see the top), then fades
    // in; "endlevel" plays.
    void Run() override;
    // The counters freeze, the level's analytics event goes out (once per
    // run), then the form's disappear phase.
    void Stop() override;
    void Update(float dt) override;
    void SelectState(enGameFormState state) override;
    // A touch in the working form: the share buttons, then the skip.
    bool DoProcessInput() override;

    void OnLevelScreen(cGameObject* sender);
    void OnOk(cGameObject* sender);
    void OnShop(cGameObject* sender);

    // The state's entry actions.
    void ChangeAnimState(eAnimState state);
    // A descendant's text: its "text_id" emptied, "text" = the text.
    void SetText(const std::string& child, const std::string& text);

    // --- Sharing and analytics ---------------------------------------------------
    // Serves one of the three share buttons (mail, social network, short
    // message) and reports "Sharing stats"; false for any other object.
    bool Share(cGameObject* button);
    void SendFeedMessageToFBUser();
    void SendTwitter();
    void ReportMarketingStuff();
    // The localised text with its first "%score%" replaced by the total
    // with digit groups, as UTF-8.
    std::string ShareText(const std::string& textId) const;

    void SetHelpManager(HelpManager* help) { m_helpManager = help; }
    ChestObject* GetChest() const { return m_chest; }
    const std::vector<sMedal>& GetMedals() const { return m_medals; }
    eAnimState GetAnimState() const { return m_animState; }

    // --- Result (the evaluation's; read by the display and the analytics) --------
    int m_score = 0;
    int m_crystals = 0;
    int m_crystalValue = 0;   // points of one crystal
    int m_crystalMultiplier = 1;
    int m_crystalBonus = 0;
    int m_total = 0;          // score plus crystal bonus
    int m_newMedal = -1;      // the medal this play won
    float m_progress = 0.f;   // the bar, 0 to 1
    bool m_levelHasStar = false;
    bool m_notComplete = false;  // a medal is still not won
    bool m_starWonNow = false;
    bool m_nothingLeft = false;  // nothing was left to win before this play

    // Set by the board in cheat mode: this play wins every medal.
    bool m_allMedalsRequest = false;

    TextNumberAnimator m_scoreCounter;
    TextNumberAnimator m_crystalCounter;
    TextNumberAnimator m_totalCounter;

protected:
    ~TimedStatsForm() override;

private:
    // The evaluation, in the order Run interleaves it with the display.
    void EvaluateScore();
    void ApplyCheats(const TimedLevelDesc& desc);
    void ChooseNewMedal(const TimedLevelDesc& desc);
    // Progress, stars, unlocking and the auto-balance step; answers the step.
    int EvaluateMedals(const TimedLevelDesc& desc, bool& allWon);
    void EvaluateCounters(const TimedLevelDesc& desc, bool allWon, int autoBalance);
    void FinishEvaluation();

    void FillCrystalLine();
    void BuildMedals(const TimedLevelDesc& desc);
    // The bar's step; the skip to the result.
    void UpdateProgress(float dt);
    void SkipToResult();
    void HideButtons();
    void StartHint(const std::string& id);
    // The medal's placement (its coin's parent), or null.
    cGameObject* Placement(const sMedal& medal) const;

    cGameObject* m_levelScreenButton = nullptr;
    cGameObject* m_okButton = nullptr;
    cGameObject* m_shopButton = nullptr;
    cGameObject* m_mailButton = nullptr;
    cGameObject* m_socialButton = nullptr;
    cGameObject* m_messageButton = nullptr;
    HelpManager* m_helpManager = nullptr;
    ChestObject* m_chest = nullptr;
    std::vector<sMedal> m_medals;
    eAnimState m_animState = asReset;
    int m_soundCue = 0;
    float m_timer = 0.f;
    float m_barTime = 0.f;
    bool m_crystalStepDone = false;
    bool m_barEndPlayed = false;
    bool m_barFullPlayed = false;
    bool m_buttonsHidden = false;
    bool m_eventSent = false;
};

