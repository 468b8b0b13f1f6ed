#pragma once
// ChestObject: the chest of one timed level, with a slot ("placement") for
// each medal of the level and a coin in each slot labelled with the medal's
// score in thousands ("25k").  The chest only builds and labels its objects;
// which medals are won, and every animation of its slots, is its users'
// business (the level screen shows one chest per level, the level results
// the chest of the level just played).
//
//     ChestObject* chest = new ChestObject("chest", parent);
//     chest->Init(false);                    // the results form's scenes
//     chest->LoadChest(3);                   // the variant of three medals
//     cGameObject* coin = chest->LoadMedal(0, 25);
//     coin->GetParent()->motion().Play("rotate");   // its placement
//     ...
//     chest->LoadByLevel(7);                 // the chest and coins of level 7
//
// Scenes (loaded when first referenced):
//
//     user            chest scene                             coin scene
//     level screen    "window_timedstat_chests_level_screen"  "coins_timedstat_level_screen"
//     results form    "window_timedstat_chests"               "coins_timedstat"
//
// The variant for n medals is the template <chest scene>/"chest_"n; in it
// the slot of medal i (from 0) is the descendant "medal_placement_"(i + 1),
// optionally labelled by the text "chest_medal_text_"(i + 1).  The coin of
// medal kind k (Levels::GetMedalId of the score) is the coin scene's
// template "medal_"k, whose descendant "text_medal" shows the label.  A
// missing scene, template or label is skipped.
#include <string>
#include <vector>

#include "game_object.h"
#include "resource_manager.h"

class cSceneResource;

class ChestObject : public cGameObject {
public:
    struct sChestMedal {
        cGameObject* coin = nullptr;  // under its placement; owned by the tree
        int score = 0;                // thousands of points
    };

    ChestObject(const std::string& name, cGameObject* parent);

    // Picks the scenes of the level screen (true) or the results form.
    void Init(bool levelScreen);
    // Loads the variant for that many medals; nothing when it is loaded
    // already (its coins stay).  Another count replaces the variant and its
    // coins.
    void LoadChest(int medals);
    // The coin of medal `index` for a score in thousands: the one made for
    // that score before, or a new one of the score's medal kind (the old
    // coin of the entry is deleted); labelled.  Null when the coin scene has
    // no coin of that kind.
    cGameObject* LoadMedal(int index, int score);
    // The chest and every coin of a level of the level list; a level without
    // description leaves the chest as it is.
    void LoadByLevel(int level);

    // The label of a medal score: the number followed by "k", the number
    // alone on the small-screen phone.
    static std::string MedalLabel(int score);

    int GetLevel() const { return m_level; }
    int GetMedalCount() const { return m_medalCount; }
    const std::vector<sChestMedal>& GetCoins() const { return m_coins; }
    const std::string& GetChestSceneName() const { return m_chestSceneName; }

protected:
    ~ChestObject() override;

private:
    res_ptr<cSceneResource> m_chestScene;
    res_ptr<cSceneResource> m_coinScene;
    std::string m_chestSceneName;
    int m_level = 0;
    int m_medalCount = 0;
    std::vector<sChestMedal> m_coins;
};
