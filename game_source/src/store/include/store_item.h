#pragma once
// One item of the star store: the picture of a totem or bonus ("item_" and
// the bonus name in the store scene) with a bar of star slots under it and
// a plus and a minus button.
//
// StoreItem is a plain controller over the item's scene object: it keeps
// the item's stars and cap, shows the look of the item's level (the
// objects "lev_0" to "lev_4"; only the current one stays in the scene),
// turns the bar's buttons into calls of the store and answers what one
// level up costs and one level down returns.  ItemStarBar is the scene
// object that draws the slots (from the scene "bar_stars"): filled, free
// (highlighted), opening, landing and locked.  StoreItemWindow is the small
// window that shows an item's description on small screens and closes on
// the next press.
//
//     StoreItem* item = new StoreItem(form->children().FindChildRec("item_red_totem"), form);
//     item->m_onPlus = MakeCallback(form, &StoreForm::OnItemAddLevel);
//     item->SetTopStars(4);            // cap 4: four slots open
//     item->SetStars(2, 0);            // two filled, level 2
//     int cost = item->GetStarsToLevelUp(-1);   // 2 (from the real stars)
//
// Levels from stars: 0, 1, 2, 2, 3, 3, 4 for 0 to 6 stars (4 above).  Step
// costs from the real stars r (on the bar and flying to it): v = r below 3,
// else r / 2 + 1; a level up costs 1 while v <= 1, else 2; a level down
// returns 1 while v <= 2, else 2.
#include <string>
#include <vector>

#include "callback.h"
#include "game_form.h"
#include "resource_manager.h"

class StoreForm;
class cSceneResource;

class ItemStarBar : public cGameObject {
public:
    // The looks of one slot: the place (its own picture is the locked
    // slot) and the four objects made beside it.
    struct sSlot {
        cGameObject* place = nullptr;
        cGameObject* highlight = nullptr;  // a free slot
        cGameObject* filled = nullptr;     // a star
        cGameObject* opening = nullptr;    // the slot opening
        cGameObject* landing = nullptr;    // a star landing
    };

    static constexpr int kMaxSlots = 10;

    ItemStarBar(const std::string& name, cGameObject* parent);

    bool DoProcessInput() override;
    // Ends the "opening" and "landing" that have played, then the update.
    void Update(float dt) override;

    // Shown and real become `shown`; the last `opened` of the cap's slots
    // play their opening.
    void SetStars(int shown, int cap, int opened);
    // A star lands in the next slot.
    void DropStar();
    void OnButtonClicked(cGameObject* sender);
    void SetPlusEnabled(bool enabled);
    void SetMinusEnabled(bool enabled);

    // The place of slot min(shown, cap) / min(real, cap), at most the last
    // slot; null without slots.
    cGameObject* GetLastStarPlaceholder() const;
    cGameObject* GetFirstFreePlaceholder() const;
    bool IsInsideMyBox() const;
    bool IsInsidePlus() const;
    bool IsInsideMinus() const;

    int GetShownStars() const { return m_shown; }
    int GetRealStars() const { return m_real; }
    void SetRealStars(int real) { m_real = real; }
    int GetCap() const { return m_cap; }
    const std::vector<sSlot>& GetSlots() const { return m_slots; }
    cGameObject* GetPlus() const { return m_plus; }
    cGameObject* GetMinus() const { return m_minus; }

protected:
    ~ItemStarBar() override;

private:
    cGameObject* Place(int index) const;
    // Shows `next` in the slots whose visible `look` has played `name`;
    // true while one still plays it.
    bool EndPlayedLooks(cGameObject* sSlot::*look, cGameObject* sSlot::*next, const char* name);

    cGameObject* m_barObject = nullptr;
    cGameObject* m_minus = nullptr;
    cGameObject* m_plus = nullptr;
    bool m_openingPending = false;
    bool m_landingPending = false;
    int m_shown = 0;
    int m_real = 0;
    int m_cap = 0;
    std::vector<sSlot> m_slots;
};

class StoreItem {
public:
    StoreItem(cGameObject* object, StoreForm* form);
    ~StoreItem();
    StoreItem(const StoreItem&) = delete;
    StoreItem& operator=(const StoreItem&) = delete;

    // The bar's "on_plus" and "on_minus".
    void OnPlus(cGameObject*);
    void OnMinus(cGameObject*);

    // Stars clamped to 0..cap; the bar shows them with `opened` new slots.
    void SetStars(int stars, int opened);
    // A new cap; the stars are clamped to it.
    void SetTopStars(int cap);
    // A flying star reached the item.
    void DropStar();

    int GetItemLevel() const { return LevelOfStars(m_stars); }
    int GetRealStars() const;
    // The step costs; a value of 0 or more stands for the step value
    // itself, -1 takes it from the real stars.
    int GetStarsToLevelUp(int value) const;
    int GetStarsToLevelDown(int value) const;
    void SetPlusEnabled(bool enabled);
    void SetMinusEnabled(bool enabled);
    // A press on the bar outside its buttons calls the drag-start callback.
    bool DoProcessInput();
    // The pointer ray hits the box of the picture "box/box".
    bool IsInsidePicture() const;
    // Only the look of the current level stays in the scene.
    void ApplyLevelLook();

    static int LevelOfStars(int stars);

    cGameObject* GetObject() const { return m_object; }
    ItemStarBar* GetBar() const { return m_bar; }
    int GetStars() const { return m_stars; }
    int GetTopStars() const { return m_cap; }
    const std::vector<cGameObject*>& GetLooks() const { return m_looks; }

    cCallback<cGameObject*> m_onMinus;
    cCallback<cGameObject*> m_onPlus;
    cCallback<cGameObject*> m_onDragStart;

private:
    int StepValue(int value) const;

    cGameObject* m_object;
    StoreForm* m_form;
    ItemStarBar* m_bar = nullptr;
    std::vector<cGameObject*> m_looks;
    int m_stars = 0;
    int m_cap = 2;
};

class StoreItemWindow : public cGameForm {
public:
    // Loads "store_description_window" into the window.
    StoreItemWindow(const std::string& name, cGameObject* parent);

    void Run() override;
    // The press after the one that opened it stops the window.
    bool DoProcessInput() override;

protected:
    ~StoreItemWindow() override;

private:
    bool m_skipNextInput = true;
};
