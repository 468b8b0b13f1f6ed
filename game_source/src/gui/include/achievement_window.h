#pragma once
// AchievementWindow: the modal window of the player's trophies and
// statistics, from the scene "achievement_window".  Every descendant whose
// property "achievement" is "true" is one trophy, named by its id: its
// direct children "level_0", "level_1", ... mark its level (the one of the
// profile's level is shown), its "title" gets the trophy's name (with its
// counter against its goal for the counting trophies) and its "text" the
// text id of its level.  The panel "credit_parent" sums up the statistics;
// "gc" and "of" open the online dashboards, "close" closes the window.  The
// pages scroll: sideways "page_1", "page_2", ... with markers "marker_1",
// ... on the tablets (targets 3 and 4), up and down the single "page"
// elsewhere.
//
//     AchievementWindow* w = new AchievementWindow("achievementWindow", menu);
//     w->Run();                  // filled from the active profile on every run
//
// The trophies' pictures stand in the scene "achievement_tab", one row per
// trophy: FindTrophyPicture finds the picture of a trophy's level there (the
// trophy bubble copies it into its icon).
//
//     res_ptr<cSceneResource> pictures("achievement_tab");
//     if (const sObjectTemplate* cup = FindTrophyPicture(*pictures, "crystal_per_combo", 2, target))
//         scene->CreateObject(cup, icon);
//
// The statistics count as shown while the panel and every object above it
// are visible (the trophies' tab control hides its tab).  The goal shown
// after a counting trophy's counter is the one its record
// keeps, else the threshold of its next level (the top one once all are
// won).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game_form.h"

class cOwnedPageScroller;
class cSceneResource;
struct sObjectTemplate;

// The picture of trophy `id` at `level` in "achievement_tab": on the
// tablets (targets 3 and 4) the first of "clip_rect/parent_page/page_1/..."
// to "page_9/..." below the scene's root that holds it, else (and on every
// other target) "clip_rect/parent/page/<id>/level_<level>"; null when there
// is none.
const sObjectTemplate* FindTrophyPicture(const cSceneResource& pictures, const std::string& id, int level,
                                         int target);

class AchievementWindow : public cGameMenuBase {
public:
    AchievementWindow(const std::string& name, cGameObject* parent);

    void Run() override;
    void Stop() override;
    void Update(float dt) override;
    bool DoProcessInput() override;

    void OnClose(cGameObject* sender);
    void OnOFGC(cGameObject* sender);
    // Trophies and statistics from the active profile.
    void UpdateData();

    // Sets the text of the descendant `child` of `parent` to the grouped
    // number (its "text_id" emptied); nothing when there is no such child.
    static void SetTextWithZeroes(cGameObject* parent, const std::string& child, int64_t value);

    const std::vector<cGameObject*>& GetAchievements() const { return m_achievements; }
    cOwnedPageScroller* GetPager() const { return m_pager; }

protected:
    ~AchievementWindow() override;

private:
    void FillStatistics();

    std::vector<cGameObject*> m_achievements;
    cGameObject* m_statsPanel = nullptr;
    cGameObject* m_scrollSlider = nullptr;
    cOwnedPageScroller* m_pager = nullptr;  // owned
    std::set<std::string> m_counterAchievements;
};
