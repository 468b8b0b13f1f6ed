#include "achievement_window.h"

#include <algorithm>
#include <cctype>

#include "converter.h"
#include "game_center_api.h"
#include "game_core_hooks.h"
#include "game_finish_window.h"
#include "input.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "scene_resource.h"
#include "screen_tools.h"

namespace {

const char* const kCounterTrophies[] = {"score_frenzy_count", "total_chips_destructed", "total_crystals",
                                        "total_score_count",  "medals_count",           "door_click_count",
                                        "progress_bar_click_count", "all_bonus_star"};

// The developer keys of the levels 0 to 3.
const int kLevelKeys[4] = {18, 19, 20, 21};

std::vector<cGameObject*> LevelMarkers(const cGameObject* trophy)
{
    std::vector<cGameObject*> markers;
    trophy->children().FindChildren(markers, "level_", 0);
    return markers;
}

int GoalOf(const sAward& award)
{
    if (award.third > 0)
        return award.third;
    return award.thresholds[std::min(std::max(award.level, 0), 2)];
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

AchievementWindow::AchievementWindow(const std::string& name, cGameObject* parent) : cGameMenuBase(name, parent)
{
    res_ptr<cSceneResource> scene("achievement_window");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    if (cGameObject* of = children().FindChildRec("of"))
        of->SetVisible(false);
    ApplyActionRec("of", "on_click", MakeCallback(this, &AchievementWindow::OnOFGC));
    ApplyActionRec("gc", "on_click", MakeCallback(this, &AchievementWindow::OnOFGC));
    ApplyActionRec("close", "on_click", MakeCallback(this, &AchievementWindow::OnClose));
    m_counterAchievements.insert(std::begin(kCounterTrophies), std::end(kCounterTrophies));
    children().FindObjectsRec(m_achievements, "achievement", "true");
    m_statsPanel = children().FindChildRec("credit_parent");
    m_scrollSlider = children().FindChildRec("scroll");

    m_pager = new cOwnedPageScroller("scroller", nullptr);
    const int target = Singletone<PlatformManager>::instance()->GetTargetPlatform();
    std::vector<cGameObject*> pages;
    if (target == 3 || target == 4) {
        std::vector<cGameObject*> markers;
        children().FindChildrenRec(pages, "page_", 1);
        children().FindChildrenRec(markers, "marker_", 1);
        m_pager->SetPages(pages);
        m_pager->SetPageMarkers(markers);
    } else {
        pages.push_back(children().FindChildRec("page"));
        m_pager->SetPages(pages);
    }
    m_pager->SetContent(!pages.empty() && pages.front() != nullptr ? pages.front()->GetParent() : nullptr);
    m_pager->Run();
    m_pager->SetSlider(m_scrollSlider);
    if (target != 3 && target != 4)
        m_pager->SetAxis(cVector3d(0.f, 1.f, 0.f));
}

const sObjectTemplate* FindTrophyPicture(const cSceneResource& pictures, const std::string& id, int level,
                                         int target)
{
    const std::string row = id + "/level_" + std::to_string(level);
    const sObjectTemplate* root = pictures.get();
    if (root == nullptr)
        return nullptr;
    if (target == 3 || target == 4)
        for (int page = 1; page <= 9; ++page)
            if (const sObjectTemplate* found =
                    pictures.get_by_name("clip_rect/parent_page/page_" + std::to_string(page) + "/" + row, root))
                return found;
    return pictures.get_by_name("clip_rect/parent/page/" + row, root);
}

AchievementWindow::~AchievementWindow()
{
    cGameObject::Delete(m_pager);
    m_pager = nullptr;
}

void AchievementWindow::Run()
{
    cGameMenuBase::Run();
    UpdateData();
}

void AchievementWindow::Stop() { cGameMenuBase::Stop(); }

void AchievementWindow::OnClose(cGameObject*) { Stop(); }

void AchievementWindow::OnOFGC(cGameObject* sender)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->SubmitData();
    const bool stats = m_statsPanel != nullptr && m_statsPanel->IsVisibleEffective();
    const bool of = sender != nullptr && Lower(sender->GetName()) == "of";
    Singletone<GameCenterAPI>::instance()->ShowDashboard(
        stats ? GameCenterAPIConsts::WINDOW_LEADERBOARDS : GameCenterAPIConsts::WINDOW_ACHIEVEMENTS,
        of ? GameCenterAPIConsts::API_DASHBOARD : GameCenterAPIConsts::API_GAME_CENTER);
}

void AchievementWindow::SetTextWithZeroes(cGameObject* parent, const std::string& child, int64_t value)
{
    cGameObject* label = parent != nullptr ? parent->children().FindChildRec(child) : nullptr;
    if (label == nullptr)
        return;
    label->properties().SetVariable("text_id", "");
    label->properties().SetVariable("text", GroupDigits(value));
}

void AchievementWindow::UpdateData()
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    bool allGold = true;
    for (cGameObject* trophy : m_achievements)
        if (LevelMarkers(trophy).size() == 4 && profile->getAwardLevel(trophy->GetName()) != 3)
            allGold = false;
    if (allGold)
        WinTrophy("all_gold_achievement", 1);

    for (cGameObject* trophy : m_achievements) {
        const std::string& id = trophy->GetName();
        const sAward award = profile->getAward(id);
        const std::vector<cGameObject*> markers = LevelMarkers(trophy);
        for (cGameObject* marker : markers)
            marker->SetVisible(false);
        if (award.level >= 0 && award.level < static_cast<int>(markers.size()))
            markers[award.level]->SetVisible(true);

        std::wstring title = LocalText("achievements/" + id + "_name");
        if (m_counterAchievements.count(id) != 0)
            title += converter::to_wide(" (" + GroupDigits(award.value) + "/" + GroupDigits(GoalOf(award)) + ")");
        SetLabel(trophy->children().FindChildRec("title"), title);
        if (cGameObject* text = trophy->children().FindChildRec("text"))
            text->properties().SetVariable("text_id", award.level < 1 ? "achievements/" + id + "_0"
                                                                      : Numbered("achievements/" + id + "_mini_", award.level));
    }
    FillStatistics();
}

void AchievementWindow::FillStatistics()
{
    Profile* profile = Profile::m_active;
    if (m_statsPanel == nullptr || profile == nullptr)
        return;
    const bool completed = profile->GetVariableInt("global.gameCompletedCount") >= 1;
    SetTextWithZeroes(m_statsPanel, "score", sFinalScore::Of(*profile, completed).total);
    const sGameStat& stat = profile->GetStat();
    SetTextWithZeroes(m_statsPanel, "best_level_score", stat.m_bestLevelScore);
    SetTextWithZeroes(m_statsPanel, "best_combo", stat.m_longestCombo);
    const struct {
        const char* name;
        sGameStat::enKind kind;
    } rows[] = {{"crystals", sGameStat::KIND_CRYSTALS}, {"chips", sGameStat::KIND_CHIPS},
                {"totems", sGameStat::KIND_TOTEMS},     {"bonuses", sGameStat::KIND_BONUSES},
                {"super_mode", sGameStat::KIND_SCORE_FRENZY}};
    for (const auto& row : rows) {
        SetTextWithZeroes(m_statsPanel, std::string("res_") + row.name + "_per_level", stat.m_bestLevel[row.kind]);
        SetTextWithZeroes(m_statsPanel, std::string("res_") + row.name + "_total", stat.m_total[row.kind]);
    }
}

void AchievementWindow::Update(float dt)
{
    if (m_statsPanel == nullptr || m_statsPanel->IsVisibleEffective())
        m_pager->Run();
    else
        m_pager->Update(dt);
    cGameMenuBase::Update(dt);
}

bool AchievementWindow::DoProcessInput()
{
    if (m_statsPanel != nullptr && !m_statsPanel->IsVisibleEffective())
        m_pager->ProcessInput(false);
    Profile* profile = Profile::m_active;
    if (profile != nullptr && Singletone<cProfileManager>::instance()->IsCheats() &&
        GetState() == FORM_STATE_WORKING) {
        cInput* input = Singletone<cInput>::instance();
        int level = -1;
        for (int l = 0; l < 4; ++l)
            if (input->IsPressed(DEVICE_KEYBOARD, kLevelKeys[l]))
                level = l;
        if (level >= 0) {
            bool changed = false;
            for (cGameObject* trophy : m_achievements)
                if (trophy->IsMouseOverChilds()) {
                    profile->setAwardLevel(trophy->GetName(), level);
                    changed = true;
                }
            if (changed)
                UpdateData();
        }
    }
    return false;
}
