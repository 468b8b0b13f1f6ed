#include "difficulty_window.h"

#include "game_scene.h"
#include "object_creator.h"
#include "profile.h"
#include "reporting_api.h"
#include "scene_resource.h"
#include "screen_tools.h"

namespace {

// A control's report of being switched off is not a choice.
bool ReportsUnchecked(cGameObject* sender)
{
    if (sender == nullptr)
        return false;
    std::string checked;
    sender->properties().GetVariable("checked", checked);
    return !checked.empty() && !Profile::ToBool(checked);
}

}  // namespace

// ---------------------------------------------------------------------------
// DifficultyWindow

DifficultyWindow::DifficultyWindow(const std::string& name, cGameObject* parent) : cGameMenuBase(name, parent)
{
    res_ptr<cSceneResource> scene("difficulty_window");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    ApplyActionRec("casual", "on_click", MakeCallback(this, &DifficultyWindow::OnCasual));
    ApplyActionRec("expert", "on_click", MakeCallback(this, &DifficultyWindow::OnExpert));
}

DifficultyWindow::~DifficultyWindow() = default;

void DifficultyWindow::Choose(int level)
{
    if (Profile* profile = Profile::m_active) {
        profile->SetVariable("global.difficultyLevelChoosed", "true");
        profile->SetDifficultyLevel(level);
    }
    Stop();
}

void DifficultyWindow::OnCasual(cGameObject*) { Choose(0); }

void DifficultyWindow::OnExpert(cGameObject*) { Choose(1); }

// ---------------------------------------------------------------------------
// GameOptionsDifficulty

const char GameOptionsDifficulty::sm_typeKey[] = "options_difficulty";

GameOptionsDifficulty::GameOptionsDifficulty(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
}

GameOptionsDifficulty::~GameOptionsDifficulty() = default;

const char* GameOptionsDifficulty::GetType() const { return sm_typeKey; }

void GameOptionsDifficulty::RegisterClass()
{
    Singletone<cGameScene>::instance()->GetObjectFactory().RegisterClass<GameOptionsDifficulty>();
}

void GameOptionsDifficulty::PostLoad()
{
    cGameObject::PostLoad();
    UpdateData(true);
    if (cGameObject* casual = children().FindChildRec("casual"))
        casual->SetAction("on_click", MakeCallback(this, &GameOptionsDifficulty::OnCasual));
    if (cGameObject* expert = children().FindChildRec("expert"))
        expert->SetAction("on_click", MakeCallback(this, &GameOptionsDifficulty::OnExpert));
}

void GameOptionsDifficulty::Update(float dt)
{
    UpdateData(true);
    cGameObject::Update(dt);
}

void GameOptionsDifficulty::UpdateData(bool setChecks)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    const int level = profile->GetVariableInt("global.difficultyLevel");
    if (m_shown && level == m_shownLevel)
        return;
    m_shown = true;
    m_shownLevel = level;
    if (setChecks) {
        m_writingChecks = true;
        if (cGameObject* casual = children().FindChildRec("casual"))
            casual->properties().SetVariable("checked", level < 1 ? "true" : "false");
        if (cGameObject* expert = children().FindChildRec("expert"))
            expert->properties().SetVariable("checked", level == 1 ? "true" : "false");
        m_writingChecks = false;
    }
    SetLabel(children().FindChildRec("difficulty_text"),
             LocalText(level < 1 ? "casual_ description" : "expert_ description"));
}

void GameOptionsDifficulty::Switch(cGameObject* sender, int level, const char* label)
{
    Profile* profile = Profile::m_active;
    if (m_writingChecks || profile == nullptr || ReportsUnchecked(sender))
        return;
    {
        ReportingEvent event("Difficulty level changed");
        event.SetValue("Difficulty changed from options", Numbered(label, profile->GetCurrentLevel()));
    }
    profile->SetDifficultyLevel(level);
    UpdateData(false);
}

void GameOptionsDifficulty::OnCasual(cGameObject* sender) { Switch(sender, 0, "Casual "); }

void GameOptionsDifficulty::OnExpert(cGameObject* sender) { Switch(sender, 1, "Expert "); }
