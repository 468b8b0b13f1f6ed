#pragma once
// cMatch3StatsForm: the window that sums up a finished level from the
// active profile's level record (score, time, gold, combos, chips, bonuses,
// totems), with an OK and a replay button.  It reads the record and writes
// nothing.  The board builds it in its form slot when a level ends and binds
// the two actions the window raises.
//
//     cMatch3StatsForm* stats = new cMatch3StatsForm("level_stats", camera);
//     stats->SetAction("on_ok", MakeCallback(board, &cBoard::OnNext));
//     stats->SetAction("on_replay", MakeCallback(board, &cBoard::OnReplay));
//     stats->Run();                          // fills the labels, fades in
//
// Scene "window_levelstat": the buttons "ok" and "replay" and the texts
// "res_score", "res_time" ("m:ss" of the level clock), "res_gold",
// "res_combo", "res_chip", "res_bonus", "res_totem", each found anywhere and
// skipped when missing.
#include <string>

#include "fade_form.h"

class cMatch3StatsForm : public cFadeForm {
public:
    cMatch3StatsForm(const std::string& name, cGameObject* parent);

    // The labels, then the fading form's run.
    void Run() override;
    // The buttons work through their actions.
    bool DoProcessInput() override { return false; }

    void OnOk(cGameObject* sender);
    void OnReplay(cGameObject* sender);
    // A descendant's "text"; nothing when there is none.
    void SetText(const std::string& child, const std::string& text);

    // The clock of a level as "m:ss", whole seconds.
    static std::string FormatTime(float seconds);

protected:
    ~cMatch3StatsForm() override;

private:
    cGameObject* m_okButton = nullptr;
    cGameObject* m_replayButton = nullptr;
};
