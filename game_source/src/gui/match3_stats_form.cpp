/*
 * Shows the figures of the active profile's level and passes the player's choice on. Run writes
 * the texts before the base class starts the form, and the two buttons answer through the "on_ok"
 * and "on_replay" actions.
 */
#include "match3_stats_form.h"

#include <cstdio>

#include "game_core_hooks.h"
#include "profile.h"
#include "windows_support.h"

cMatch3StatsForm::cMatch3StatsForm(const std::string& name, cGameObject* parent) : cFadeForm(name, parent)
{
    LoadSceneInto(this, "window_levelstat");
    m_okButton = children().FindChildRec("ok");
    m_replayButton = children().FindChildRec("replay");
    ApplyActionRec("ok", "on_click", MakeCallback(this, &cMatch3StatsForm::OnOk));
    ApplyActionRec("replay", "on_click", MakeCallback(this, &cMatch3StatsForm::OnReplay));
    // The small z scale flattens the window: a child 50 units deep lies only 0.5 from the form's
    // plane.
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, FrontLayerDepth()), cVector3d(1.f, 1.f, 0.01f)));
}

cMatch3StatsForm::~cMatch3StatsForm() = default;

// The form is told to stop before the action runs, so the handler meets a form already closing.
// OnReplay keeps the same order.
void cMatch3StatsForm::OnOk(cGameObject*)
{
    Stop();
    CallAction("on_ok");
}

void cMatch3StatsForm::OnReplay(cGameObject*)
{
    Stop();
    CallAction("on_replay");
}

void cMatch3StatsForm::SetText(const std::string& child, const std::string& text)
{
    if (cGameObject* object = children().FindChildRec(child))
        object->properties().SetVariable("text", text);
}

// Minutes are not wrapped into hours: 125.9 gives "2:05" and 3725 gives "62:05". The upper bound
// keeps the conversion within int.
std::string cMatch3StatsForm::FormatTime(float seconds)
{
    // Whole seconds, truncated; a clock that is no number or negative shows 0.
    const int s = seconds > 0.f && seconds < 2147483520.f ? static_cast<int>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%.2d", s / 60, s % 60);
    return text;
}

void cMatch3StatsForm::Run()
{
    if (Profile* player = Profile::m_active) {
        const Match3Level& level = player->GetLevel();
        SetText("res_score", std::to_string(level.m_score));
        SetText("res_time", FormatTime(level.m_elapsedTime));
        SetText("res_gold", "100");
        SetText("res_combo", std::to_string(level.m_longestCombo));
        SetText("res_chip", std::to_string(level.m_chipsDestroyed));
        SetText("res_bonus", std::to_string(level.m_bonusesCollected));
        SetText("res_totem", std::to_string(level.m_totemsActivated));
    }
    cFadeForm::Run();
}
