#pragma once
// What moves stars on the star store's screen.  The store changes the
// profile at once; these only show the move and tell the store when each
// star arrives, so that its counters on screen follow.
//
// StarBoardController: the bank of free stars, one star picture ("star" of
// the scene "store_window") on each place "star0", "star1", ... of the
// store's object "stars"; more stars than places stand in one row.  A row
// of more than kMaxStarPictures overlapping stars looks the same whatever
// the count, so no more pictures are made than that (a damaged record may
// hold any count): the bank still counts every star.
//
// StarTransaction: a batch of stars between the bank and one item; the
// first star leaves in the store's first update after the press, each
// further one in the first update after 0.2 s more have been counted down.
//
// FlyingStar: one star picture in flight at a constant speed; on arrival
// its "effect" stops looping, it plays "interrupt", and once the effect has
// ended the picture and the flying star go.
//
// NewStar: a star earned since the last visit: it appears ("star_appear"),
// shrinks into a star ("star_shrink") while it flies 1 s into the bank,
// then raises "on_completed".
//
//     StarTransaction* t = new StarTransaction(form, "red_totem", 2);  // two to the item
//     t->AddPair(bank->GetLastPlaceholder(), bar->GetFirstFreePlaceholder());
//     t->Update(dt);                                       // every store update
//     if (t->GetCount() == 0) delete t;
//
//     FlyingStar* star = new FlyingStar("star_red_totem", form);
//     star->TakeObject(picture);
//     star->FlyToWithSpeed(target, 1024.f);
#include <string>
#include <utility>
#include <vector>

#include "callback.h"
#include "game_object.h"
#include "math_lib.h"
#include "resource_manager.h"

class StoreForm;
class cSceneResource;

class StarBoardController {
public:
    static constexpr int kMaxPlaces = 10;
    // The most star pictures the bank makes, and the most stars that rise
    // into it at one opening.
    static constexpr int kMaxStarPictures = 100;

    explicit StarBoardController(cGameObject* board);
    StarBoardController(const StarBoardController&) = delete;
    StarBoardController& operator=(const StarBoardController&) = delete;

    // Shows n stars (making star objects as needed, at most
    // kMaxStarPictures); the first empty index becomes n.
    void SetStars(int n);
    // Places the shown stars on their places, or in one row when there are
    // more stars than places.
    void UpdateStars();
    // A press on the bank calls the drag-start callback with the board.
    bool DoProcessInput();
    // The last shown star; the first star when none is shown; the last star
    // object when more are shown than there are places.
    cGameObject* GetLastPlaceholder() const;
    // The star object at the first empty index while it is below the
    // number of places, else the last star object.
    cGameObject* GetFirstEmptyPlaceholder() const;

    int GetShown() const { return m_shown; }
    int GetFirstEmpty() const { return m_firstEmpty; }
    // The store moves it on by hand while stars fly to the bank.
    void SetFirstEmpty(int index) { m_firstEmpty = index; }
    const std::vector<cGameObject*>& GetStars() const { return m_stars; }
    const std::vector<cVector3d>& GetPlaces() const { return m_places; }
    cGameObject* GetBoard() const { return m_board; }

    cCallback<cGameObject*> m_onDragStart;

private:
    cGameObject* MakeStar();

    std::vector<cGameObject*> m_stars;
    std::vector<cVector3d> m_places;
    cGameObject* m_board;
    int m_shown = 0;
    int m_firstEmpty = 0;
    res_ptr<cSceneResource> m_starScene;
};

class StarTransaction {
public:
    // n >= 0: n stars from the bank to the item; n < 0: -n back.
    StarTransaction(StoreForm* form, const std::string& key, int n);

    // The start and end place of the next star to launch.
    void AddPair(cGameObject* from, cGameObject* to) { m_pairs.emplace_back(from, to); }
    // Launches the next star when its time has come.
    void Update(float dt);

    int GetCount() const { return m_count; }
    bool IsToItem() const { return m_toItem; }
    const std::string& GetKey() const { return m_key; }

private:
    int m_count;
    bool m_toItem;
    std::string m_key;
    StoreForm* m_form;
    float m_timer = 0.f;
    std::vector<std::pair<cGameObject*, cGameObject*>> m_pairs;
};

class FlyingStar : public cGameObject {
public:
    FlyingStar(const std::string& name, cGameObject* parent);

    // The picture that flies; its "effect" plays and loops.
    void TakeObject(cGameObject* object);
    // Flies the picture's local translation to the target at that speed
    // (units per second); nothing without a picture.
    void FlyToWithSpeed(const cVector3d& target, float speed);
    void Update(float dt) override;

    bool IsFlying() const { return m_flying; }
    float GetTimeLeft() const { return m_timeLeft; }
    cGameObject* GetCarried() const { return m_carried; }

    bool m_deleteWhenDone = false;
    cCallback<cGameObject*> m_onArrival;

protected:
    ~FlyingStar() override;

private:
    bool m_flying = false;
    bool m_arrived = false;  // the arrival was told; the effect ends
    cGameObject* m_carried = nullptr;
    float m_timeLeft = 0.f;
    cVector3d m_target;
};

class NewStar : public cGameObject {
public:
    NewStar(const std::string& name, cGameObject* parent);

    void Update(float dt) override;

    int GetStarState() const { return m_state; }
    cGameObject* GetRaising() const { return m_raising; }
    cGameObject* GetFlying() const { return m_flyingObject; }

    cVector3d m_target;
    bool m_started = false;
    bool m_deleteWhenDone = false;

protected:
    ~NewStar() override;

private:
    int m_state = 0;
    bool m_completed = false;  // "on_completed" was raised (once)
    cGameObject* m_raising = nullptr;
    cGameObject* m_flyingObject = nullptr;
    float m_elapsed = 0.f;
    float m_duration = 1.f;
};
