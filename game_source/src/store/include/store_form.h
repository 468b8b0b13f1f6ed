#pragma once
// StoreForm: the star store, where the player spends free stars on levels
// of the totems and bonuses.  Every direct child "item_" K of the scene
// "store_totem_anim" is one item (StoreItem) for the bonus name K, the name
// under which the game asks Profile::bonusLevel.  An item takes as many
// stars as the city building of its bonus allows (its cap); the store buys
// the next level with the plus button and gives the top one back with the
// minus button, changing the profile at once while the stars fly between
// the bank and the item, one every 0.2 s.
//
//     StoreForm* store = new StoreForm("store_form", nullptr);   // loader thread
//     store->SetAction("on_next", ...);       // on to the level screen
//     store->SetAction("on_menu", ...);       // the main menu
//     store->SetHelpManager(help);
//     store->Run();       // one step of the story, then the opening sequence
//     ...
//     store->Stop();      // the caps the player has seen go into the profile,
//                         // the story's dialog leaves with the store
//
// Opening sequence: the stars earned since the last visit (the profile's
// new stars) rise and fly into the bank, then the items whose cap grew since
// the last visit open their new slots ("chainout"), one item per frame (all
// in one frame with the small screens' scroller), until a pass opens
// nothing; the store then shows the upgrade hint it chose.  While it runs
// the bank and the scroller take no input.  More new stars than free stars
// (or than a hundred) raise only that many; with none to raise the slots
// open at once.  A cap that fell since the last visit (the story took a
// building back) is the lower one from the start.
//
// Leaving by "next" (which asks first when the bank could still buy a
// level) or "menu" saves the profile; the totem colours that gained a level
// on this visit are marked for the chip dealer once per profile.
//
// Threads: the constructor runs on the form flow's loader thread; the rest
// on the game thread.
#include <map>
#include <string>
#include <vector>

#include "fade_form.h"
#include "help_manager.h"
#include "resource_manager.h"
#include "scene_resource.h"

class NewStar;
class PageScroller;
class StarBoardController;
class StarTransaction;
class StoreItem;
class StoreItemWindow;

class StoreForm : public cFadeForm, public iHelpManagerHolder, public cGameObject::iDeletionListener {
public:
    typedef std::map<std::string, StoreItem*> tItems;

    static const char* const BONUS_UPGRADE_HELP_ID;
    static const char* const REDTOTEM_UPGRADE_HELP_ID;
    static const char* const DYNAMITE_UPGRADE_HELP_ID;

    StoreForm(const std::string& name, cGameObject* parent);

    bool DoProcessInput() override;
    void Update(float dt) override;
    void Run() override;
    // Hints away, the caps snapshot into the profile, the story's dialog set
    // aside until the next visit, then the fade out.
    void Stop() override;
    void SetHelpManager(HelpManager* help) override;
    void OnObjectDeleted(cGameObject* object) override;

    // --- Buttons and stars -------------------------------------------------------
    void OnNextClicked(cGameObject*);
    void OnMenuClicked(cGameObject*);
    void OnUnusedNext(cGameObject*);
    void OnItemAddLevel(cGameObject* item);
    void OnItemSubLevel(cGameObject* item);
    void OnItemDragStart(cGameObject*) { }
    void OnStarBarDragStart(cGameObject*) { }
    void OnStarLandedOnBar(cGameObject*);
    void OnStarLandedOnItem(cGameObject* flyingStar);
    void OnNewStarLandedOnBar(cGameObject*);
    void OnItemWindowStopped(cGameObject*);

    // --- Steps -------------------------------------------------------------------
    void Initialize();
    void UpdateItemsAvailability();
    // The seven totem levels by colour index.
    static void ComputeTotemLevels(std::vector<int>& levels);
    void UpdateDescriptionTextId();
    void SaveProfile();
    // Raises up to n newly earned stars (at most the free stars shown).
    void SetNewStarsCount(int n);
    // Opens the item's new slots when its cap grew; true when it did.
    bool TryToUnlockItem(tItems::iterator position);
    // One flying star between the bank and an item (defaults for null ends).
    void LaunchStarToItem(const std::string& key, cGameObject* from, cGameObject* to);
    void LaunchStarFromItem(const std::string& key, cGameObject* from, cGameObject* to);
    // The description text id of an item by its stars and cap.
    static std::string DescriptionTextId(const std::string& key, int stars, int cap);

    // --- Parts -------------------------------------------------------------------
    const tItems& GetItems() const { return m_items; }
    StoreItem* FindItem(const std::string& key) const;
    StarBoardController* GetStarBoard() const { return m_starBoard; }
    PageScroller* GetScroller() const { return m_scroller; }
    cGameObject* GetBackground() const { return m_background; }
    const std::vector<StarTransaction*>& GetTransactions() const { return m_transactions; }
    int GetFreeStars() const { return m_freeStars; }
    int GetNewStarsInFlight() const { return m_newStarsInFlight; }
    bool IsUnlockFinished() const { return m_unlockFinished; }
    bool IsNothingUnlocked() const { return m_nothingUnlocked; }
    const std::string& GetPendingTutorial() const { return m_pendingTutorial; }
    const std::vector<int>& GetTotemLevelsAtRun() const { return m_totemLevelsAtRun; }

protected:
    ~StoreForm() override;

private:
    bool HintHoldsInput() const;
    bool HintOnScreen() const;
    bool IsHelpShown(const std::string& id) const;
    bool IsScrolling() const;
    // The item of a plus or minus press, unless a hint holds the input or
    // the panel scrolls.
    StoreItem* ItemToChange(cGameObject* object) const;
    // Whether the player's free stars can take that many more back.
    bool BankTakes(int stars) const;
    // A pass over the items from the first one.
    void StartUnlockPass();
    // The end of the opening sequence: availability, then the pending hint.
    void FinishOpening();
    void ChoosePendingTutorial();
    void ScrollToItem(const std::string& key, float factor);
    cGameObject* StarParent() const;

    bool m_firstUpdate = false;
    cGameObject* m_background = nullptr;
    cGameObject* m_description = nullptr;
    PageScroller* m_scroller = nullptr;
    StarBoardController* m_starBoard = nullptr;
    tItems m_items;
    std::vector<NewStar*> m_newStars;
    std::vector<StarTransaction*> m_transactions;
    std::vector<int> m_totemLevelsAtRun;
    int m_newStarsInFlight = 0;
    bool m_unlockFinished = true;
    bool m_nothingUnlocked = false;
    StoreItemWindow* m_cacheWindow = nullptr;
    std::string m_pendingTutorial;
    tItems::iterator m_unlockPosition;
    int m_freeStars = 0;
    HelpManager* m_helpManager = nullptr;
    res_ptr<cSceneResource> m_barScene;
    // Small screens: the description the current touch went down on, and
    // whether a description window is up.
    std::string m_pressedDescription;
    bool m_itemWindowOpen = false;
};
