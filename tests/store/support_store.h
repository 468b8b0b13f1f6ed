#pragma once
// Helpers of the store's tests: the story's fixture (the real scene, the
// player "Ann", a resource folder of the test's own) with a small store:
// three items ("red_totem", "dynamite_bonus", "blue_totem") over the
// buildings "shrine", "forge" and "well" (the blue one low on the small
// screens' tall panel), a bank of eight places, bars of six slots, and
// motions of known lengths.
//
//     class MyTest : public StoreTest {};
//     TEST_F(MyTest, Buying) {
//         Start();                          // mounts, selects "Ann"
//         Player().SetFreeStars(5);
//         StoreForm* store = Open();        // made under the camera, run, one frame
//         Plus("red_totem");
//         Frames(1.f, kStep);
//     }
#include <string>

#include "star_transaction.h"
#include "store_form.h"
#include "store_item.h"
#include "support_store_files.h"
#include "support_story.h"

// A frame at 60 frames per second.
constexpr float kStep = 1.f / 60.f;

class StoreTest : public StoryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The story's start, then the chip names of the seven colours.
    void StartStore();
    // The store under the camera, with the hint manager when asked, run,
    // and its first frame.
    StoreForm* Open(bool withHints = false);

    // The item's plus or minus button, clicked.
    void Plus(const std::string& key);
    void Minus(const std::string& key);
    StoreItem* Item(const std::string& key) const;
    ItemStarBar* Bar(const std::string& key) const;
    // The store's children of that name.
    int CountChildren(const std::string& name) const;
    // The question the store asks (null when none is up).
    class cGameMessageBoxYesNo* Question() const;

    // A building's level in the player's profile.
    void SetBuilding(const std::string& building, int level) { Player().setBuildingStars(building, level); }
    // The player has seen the city as it stands (the caps snapshot a visit
    // leaves).
    void SeeCity() { Player().SaveState(); }

    StoreForm* store = nullptr;
    HelpManager* help = nullptr;
};
