/*
 * Runs the screen where the player moves stars between a common bank and upgradable items. Opening
 * goes in stages driven by Update: new stars rise to the bank, the last landing starts a pass that
 * opens grown slots, and then a waiting hint may show. A click on plus or minus changes the
 * profile at once, while the counts on screen catch up through transactions and flying stars whose
 * landing callbacks update the bank or the item. So m_freeStars can lag behind the profile's count
 * while stars fly. A page scroller exists just on small screens, and its presence also selects how
 * descriptions, hints and unlocking behave.
 */
#include "store_form.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "game_core_hooks.h"
#include "game_scene.h"
#include "input.h"
#include "object_text.h"
#include "page_scroller.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "reporting_api.h"
#include "screen_format.h"
#include "screen_tools.h"
#include "screenplay_manager.h"
#include "star_transaction.h"
#include "store_item.h"
#include "text_manager.h"

const char* const StoreForm::BONUS_UPGRADE_HELP_ID = "tutor_bonus_upgrade";
const char* const StoreForm::REDTOTEM_UPGRADE_HELP_ID = "tutor_redtotem_upgrade";
const char* const StoreForm::DYNAMITE_UPGRADE_HELP_ID = "tutor_dynamite_upgrade";

namespace {

const char kItemPrefix[] = "item_";
const std::size_t kItemPrefixLength = 5;
const float kFlightDepth = -600.f;
const float kFlightSpeed = 1024.f;

// Drops the first five characters without checking them, so "item_red_totem" and a flying
// "star_red_totem" both give "red_totem". OnStarLandedOnItem relies on this. A null object or a
// shorter name gives an empty key.
std::string KeyOf(const cGameObject* object)
{
    if (object == nullptr || object->GetName().size() < kItemPrefixLength)
        return std::string();
    return object->GetName().substr(kItemPrefixLength);
}

// from's world matrix carried into the space of `space` (null: the world),
// moved to the flight's depth.
cMatrix4x4 FlightMatrix(const cGameObject* from, const cGameObject* space)
{
    cMatrix4x4 m = from != nullptr ? from->geometry().GetCurrentWorld() : cMatrix4x4::Identity;
    if (space != nullptr)
        m = m * space->geometry().GetCurrentWorld().GetInverse();
    cVector3d at = m.GetTranslation();
    // The depth is set after the change of space, so it counts in the target space, and both ends
    // of a flight get the same z.
    at.z = kFlightDepth;
    m.SetTranslation(at);
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

StoreForm::StoreForm(const std::string& name, cGameObject* parent) : cFadeForm(name, parent), m_barScene("bar_stars")
{
    // The end iterator means that no unlock pass is under way.
    m_unlockPosition = m_items.end();
    SetPreloaderProgress(0.f);
    if (Singletone<PlatformManager>::instance()->IsSmallScreen())
        m_scroller = new cOwnedPageScroller("page_scroller", nullptr);
    m_cacheWindow = new StoreItemWindow("cache_store_window", this);
    m_cacheWindow->SetVisible(false);

    res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource("store_totem_anim");
    if (scene && scene->get() != nullptr) {
        m_background = Singletone<cGameScene>::instance()->CreateObject(scene->get(), "background", this);
        SetPreloaderProgress(0.1f);
    }
    if (m_background != nullptr) {
        cGameObjectsGroup& below = m_background->children();
        m_description = below.FindChildRec("description");
        if (cGameObject* next = below.FindChildRec("next"))
            next->SetAction("on_click", MakeCallback(this, &StoreForm::OnNextClicked));
        if (cGameObject* menu = below.FindChildRec("menu"))
            menu->SetAction("on_click", MakeCallback(this, &StoreForm::OnMenuClicked));
        if (cGameObject* star = below.FindChildEx("store_window/star"))
            star->SetVisible(false);
        for (const char* path : {"store_window/star_parent", "store_window/raising_star"})
            if (cGameObject* object = below.FindChildEx(path))
                object->DeleteLater();
    }
    m_starBoard = new StarBoardController(m_background != nullptr ? m_background->children().FindChildRec("stars")
                                                                   : nullptr);
    m_starBoard->m_onDragStart = MakeCallback(this, &StoreForm::OnStarBarDragStart);

    SetPreloaderProgress(0.2f);
    if (m_background != nullptr) {
        // The loop walks a copy, so it does not depend on the live child list staying unchanged
        // while items are built from it.
        const std::vector<cGameObject*> children = m_background->children().GetChildren().Copy();
        const std::size_t n = children.size();
        for (std::size_t k = 0; k < n; ++k) {
            cGameObject* child = children[k];
            if (child->GetName().compare(0, kItemPrefixLength, kItemPrefix) == 0) {
                StoreItem* item = new StoreItem(child, this);
                item->m_onMinus = MakeCallback(this, &StoreForm::OnItemSubLevel);
                item->m_onPlus = MakeCallback(this, &StoreForm::OnItemAddLevel);
                item->m_onDragStart = MakeCallback(this, &StoreForm::OnItemDragStart);
                // A new key gets a null slot, which is harmless to delete; a repeated key frees
                // the earlier item, and the later child wins.
                StoreItem*& slot = m_items[KeyOf(child)];
                delete slot;  // an earlier child of the same key
                slot = item;
            }
            // Items fill the range from 0.2 up: with four children the steps are 0.2, 0.4, 0.6 and
            // 0.8, and the end of the constructor sets 1.
            SetPreloaderProgress(0.2f + static_cast<float>(k) * 0.8f / static_cast<float>(n));
        }
    }
    m_unlockPosition = m_items.end();

    if (m_scroller != nullptr && m_background != nullptr) {
        cGameObject* panel = m_background->children().FindChildRec("panel");
        if (panel != nullptr) {
            for (auto& entry : m_items)
                if (entry.second->GetObject() != nullptr)
                    entry.second->GetObject()->children().SetOwner(panel, false);
            cOwnedPageScroller* scroller = static_cast<cOwnedPageScroller*>(m_scroller);
            scroller->SetPages({panel});
            scroller->SetContent(panel->GetParent());
            scroller->SetSlider(m_background->children().FindChildRec("panel_view"));
            scroller->SetAxis(cVector3d(0.f, 1.f, 0.f));
            scroller->Run();
        }
    }
    SetPreloaderProgress(1.f);
}

StoreForm::~StoreForm()
{
    // The help manager can outlive the form, and a listener left behind would be called after the
    // form is gone.
    if (m_helpManager != nullptr)
        m_helpManager->RemoveDeletionListener(this);
    for (auto& entry : m_items)
        delete entry.second;
    m_items.clear();
    for (StarTransaction* t : m_transactions)
        delete t;
    m_transactions.clear();
    delete m_starBoard;
    m_starBoard = nullptr;
    cGameObject::Delete(m_scroller);
    m_scroller = nullptr;
}

void StoreForm::SetHelpManager(HelpManager* help)
{
    // The old registration goes first, so setting the same manager again leaves one listener, and
    // null simply detaches the form.
    if (m_helpManager != nullptr)
        m_helpManager->RemoveDeletionListener(this);
    m_helpManager = help;
    if (m_helpManager != nullptr)
        m_helpManager->AddDeletionListener(this);
}

void StoreForm::OnObjectDeleted(cGameObject* object)
{
    // Clearing the pointer lets the null tests elsewhere treat a deleted manager as having no
    // hints.
    if (object == m_helpManager)
        m_helpManager = nullptr;
}

StoreItem* StoreForm::FindItem(const std::string& key) const
{
    const auto it = m_items.find(key);
    return it != m_items.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Hints and the scroller

bool StoreForm::HintHoldsInput() const { return m_helpManager != nullptr && m_helpManager->IsHelpHold(); }

bool StoreForm::HintOnScreen() const
{
    // A hint that is still fading out counts as on screen, so the unlock pass in Update waits
    // until it has gone.
    return m_helpManager != nullptr && (m_helpManager->IsHelpVisible() || m_helpManager->IsHelpHiding());
}

bool StoreForm::IsHelpShown(const std::string& id) const
{
    // The manager's answer has priority; the profile is asked just when no manager is set, and
    // with neither the hint counts as not shown.
    if (m_helpManager != nullptr)
        return m_helpManager->IsHelpShown(id);
    return Profile::m_active != nullptr && Profile::m_active->IsHelpShown(id);
}

bool StoreForm::IsScrolling() const
{
    return m_scroller != nullptr && (m_scroller->IsDragStarted() || m_scroller->IsAnimating());
}

// ---------------------------------------------------------------------------
// Opening

void StoreForm::Initialize()
{
    Profile* profile = Profile::m_active;
    const sStoreState empty;
    const sStoreState& snapshot = profile != nullptr ? profile->GetStoreState() : empty;
    for (auto& entry : m_items) {
        // The cap seen at the last visit, unless the building carries less
        // now (the story took a level back since): slots that grew open
        // with the unlock pass, slots that went are gone at once.
        const auto seen = snapshot.caps.find(entry.first);
        // An item absent from the snapshot starts at 0, so its whole cap is left for the unlock
        // pass. With 3 seen and 5 now, it starts at 3 and two slots open later; with 3 seen and 2
        // now, it starts at 2.
        int cap = seen != snapshot.caps.end() ? seen->second : 0;
        if (profile != nullptr)
            cap = std::min(cap, profile->bonusTopStars(entry.first));
        entry.second->SetTopStars(std::max(cap, 0));
        entry.second->SetStars(profile != nullptr ? profile->bonusStars(entry.first) : 0, 0);
    }
    m_freeStars = profile != nullptr ? profile->GetFreeStars() : 0;
    m_starBoard->SetStars(m_freeStars);
    m_newStarsInFlight = 0;
    m_unlockPosition = m_items.end();
    UpdateItemsAvailability();
}

void StoreForm::Run()
{
    Singletone<cScreenplayManager>::instance()->Update();
    Initialize();
    // Besides marking the first Update, this flag keeps the scroller and the star board from
    // taking input until that update has run.
    m_firstUpdate = true;
    m_unlockFinished = true;
    cFadeForm::Run();
    // These levels are the baseline against which SaveProfile finds the totems that rose during
    // the visit.
    ComputeTotemLevels(m_totemLevelsAtRun);
    ChoosePendingTutorial();
}

// Picks at most one hint, the red totem's before the dynamite's, for a bonus that has slots but no
// stars yet. On small screens it also scrolls to that item or, with no hint waiting, to the first
// item whose slots have grown.
void StoreForm::ChoosePendingTutorial()
{
    m_pendingTutorial.clear();
    Profile* profile = Profile::m_active;
    if (profile != nullptr) {
        const struct {
            const char* hint;
            const char* bonus;
        } hints[] = {{REDTOTEM_UPGRADE_HELP_ID, "red_totem"}, {DYNAMITE_UPGRADE_HELP_ID, "dynamite_bonus"}};
        for (const auto& h : hints) {
            if (!IsHelpShown(h.hint) && profile->bonusStars(h.bonus) == 0 && profile->bonusTopStars(h.bonus) > 0) {
                m_pendingTutorial = h.hint;
                break;
            }
        }
    }
    if (m_scroller == nullptr)
        return;
    // ScrollToItem measures world boxes and positions, so the geometry must be brought up to date
    // before it is called.
    Singletone<cGameScene>::instance()->ForceUpdateGeometry(this);
    if (m_pendingTutorial == REDTOTEM_UPGRADE_HELP_ID) {
        ScrollToItem("red_totem", -0.95f);
    } else if (m_pendingTutorial == DYNAMITE_UPGRADE_HELP_ID) {
        ScrollToItem("dynamite_bonus", -0.95f);
    } else if (profile != nullptr) {
        sStoreState current;
        profile->MakeCurrentStoreState(current);
        for (const auto& entry : m_items) {
            const auto cap = current.caps.find(entry.first);
            if (cap != current.caps.end() && cap->second > entry.second->GetTopStars()) {
                ScrollToItem(entry.first, -0.6f);
                break;
            }
        }
    }
}

void StoreForm::ScrollToItem(const std::string& key, float factor)
{
    StoreItem* item = FindItem(key);
    if (item == nullptr || item->GetBar() == nullptr || item->GetBar()->GetPlus() == nullptr || m_background == nullptr)
        return;
    cGameObject* page = m_background->children().FindChildRec("panel");
    cGameObject* view = m_background->children().FindChildRec("panel_view");
    if (page == nullptr || view == nullptr)
        return;
    const cBoundingBox& pageBox = page->geometry().GetWorldBBox();
    const cBoundingBox& viewBox = view->geometry().GetWorldBBox();
    const float pageHeight = pageBox.max.y - pageBox.min.y;
    const float viewHeight = viewBox.max.y - viewBox.min.y;
    // A page that fits in the view has nowhere to scroll, and the division below would have a zero
    // or negative divisor.
    if (pageHeight <= viewHeight)
        return;
    // Example: page height 1000, view height 400, plus button 500 below the page's top and factor
    // -0.6. Then fromTop is (500 - 240) / 600, about 0.43, which puts the button 240 below the
    // view's top edge, and the scroller gets about 0.57. A factor of -0.95 puts the button near
    // the view's bottom edge.
    const float y = item->GetBar()->GetPlus()->geometry().GetWorldMatrix().GetTranslation().y;
    // How far down the page the view's top edge goes (0: the page's top).
    float fromTop = ((pageBox.max.y - y) + factor * viewHeight) / (pageHeight - viewHeight);
    // Items close to either end of the page would ask for a position outside it.
    fromTop = std::max(0.f, std::min(1.f, fromTop));
    // The scroller counts from the page's bottom edge in view (0) to its top
    // edge (1).
    m_scroller->ScrollToPosition(1.f - fromTop, false);
}

void StoreForm::StartUnlockPass()
{
    m_unlockPosition = m_items.begin();
    m_unlockFinished = false;
    // While this is false, DoProcessInput keeps the scroller and the star board idle.
    m_nothingUnlocked = false;
}

void StoreForm::SetNewStarsCount(int n)
{
    // The stars that rise leave the bank first: no more can rise than the
    // bank shows, nor more than it draws (a damaged record's count).
    const int k = std::min({n - static_cast<int>(m_newStars.size()), m_freeStars,
                            StarBoardController::kMaxStarPictures});
    if (k < 1)
        return;
    // Only the shown count drops; the profile already owns these stars. With 7 in the bank and 3
    // rising, the bar shows 4, and each landing adds one until it is back at 7.
    m_freeStars -= k;
    m_starBoard->SetStars(m_freeStars);
    for (int i = 0; i < k; ++i) {
        NewStar* star = new NewStar("new_star", this);
        star->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, kFlightDepth)));
        star->m_deleteWhenDone = true;
        cGameObject* place = m_starBoard->GetFirstEmptyPlaceholder();
        star->m_target = place != nullptr ? place->geometry().GetCurrentWorld().GetTranslation() : cVector3d();
        star->SetAction("on_completed", MakeCallback(this, &StoreForm::OnNewStarLandedOnBar));
        m_newStars.push_back(star);
        // Moves the aim on, so the next star of this batch heads for the following place instead
        // of the same one. The SetStars call above has reset the index to the bank's count.
        m_starBoard->SetFirstEmpty(m_starBoard->GetFirstEmpty() + 1);
    }
    PlayEffect("bonusstar");
}

bool StoreForm::TryToUnlockItem(tItems::iterator position)
{
    if (position == m_items.end() || Profile::m_active == nullptr)
        return false;
    Profile* profile = Profile::m_active;
    StoreItem* item = position->second;
    sStoreState current;
    profile->MakeCurrentStoreState(current);
    const auto cap = current.caps.find(position->first);
    // Growth is measured against the cap the item shows now: a cap of 5 over a shown 3 gives 2. A
    // cap that is equal, smaller or absent gives 0, and the item is left alone.
    const int growth = cap != current.caps.end() ? std::max(0, cap->second - item->GetTopStars()) : 0;
    if (growth < 1)
        return false;
    // The item takes the new cap here, so later passes compare against it instead of the cap from
    // the last visit.
    item->SetTopStars(profile->bonusTopStars(position->first));
    item->SetStars(profile->bonusStars(position->first), growth);
    PlayEffect("chainout");
    return true;
}

void StoreForm::FinishOpening()
{
    UpdateItemsAvailability();
    m_unlockFinished = true;
    // The general upgrade hint must have been shown before a special one. Returning here keeps
    // m_pendingTutorial, so the end of a later pass can try again.
    if (m_helpManager == nullptr || m_pendingTutorial.empty() || m_helpManager->IsHelpVisible() ||
        !IsHelpShown(BONUS_UPGRADE_HELP_ID))
        return;
    const bool red = m_pendingTutorial == REDTOTEM_UPGRADE_HELP_ID;
    StoreItem* item = FindItem(red ? "red_totem" : "dynamite_bonus");
    cGameObject* target = item != nullptr && item->GetBar() != nullptr ? item->GetBar()->GetPlus() : nullptr;
    if (target != nullptr) {
        const char* scene = m_scroller != nullptr ? "tutor_up" : (red ? "tutor_down_left" : "tutor_up_right");
        m_helpManager->ShowHelp(m_pendingTutorial, scene, target, target);
    }
    // Cleared even when no plus button was found, so a missing target is not tried again during
    // this visit.
    m_pendingTutorial.clear();
}

// ---------------------------------------------------------------------------
// Per frame

void StoreForm::Update(float dt)
{
    // Work done inside this update can destroy the form; the guard is checked after each
    // transaction so that no member is touched afterwards.
    cLifeGuard life(this);
    Profile* profile = Profile::m_active;
    if (m_firstUpdate) {
        const int newStars = profile != nullptr ? profile->GetStoreState().value : 0;
        if (newStars > 0) {
            SetNewStarsCount(newStars);
            // The profile's count is cleared as soon as the stars are queued, so they do not rise
            // again at the next visit, even if fewer could be shown.
            profile->SetNewStars(0);
            m_nothingUnlocked = false;
            // None could rise: nothing would land to start the slots.
            if (m_newStars.empty() && m_newStarsInFlight == 0)
                StartUnlockPass();
        } else if (m_newStarsInFlight == 0) {
            StartUnlockPass();
        }
        m_firstUpdate = false;
    }
    // Stars made by SetNewStarsCount wait until here to start and to be counted as in flight. The
    // list can then be dropped without deleting them, because each has m_deleteWhenDone set.
    for (NewStar* star : m_newStars) {
        star->m_started = true;
        ++m_newStarsInFlight;
    }
    m_newStars.clear();

    if (!HintOnScreen()) {
        if (m_unlockPosition != m_items.end()) {
            if (!IsPlayingName(this, "opening")) {
                // The flag speaks for the items tried in this update alone, so it is set afresh
                // each time the pass resumes.
                m_nothingUnlocked = true;
                while (m_unlockPosition != m_items.end()) {
                    const bool unlocked = TryToUnlockItem(m_unlockPosition);
                    ++m_unlockPosition;
                    // Without a scroller the pass stops after an item that opened and goes on from
                    // the next one in a later update. With a scroller all items are handled in one
                    // update.
                    if (unlocked && m_scroller == nullptr) {
                        m_nothingUnlocked = false;
                        break;
                    }
                }
            }
        } else if (!m_unlockFinished) {
            // If the last item reached has just opened, the pass runs again from the start; the
            // opening ends after a run to the end that opened nothing.
            if (!m_nothingUnlocked)
                StartUnlockPass();
            else
                FinishOpening();
        }
    }

    for (std::size_t i = 0; i < m_transactions.size();) {
        StarTransaction* t = m_transactions[i];
        t->Update(dt);
        if (!life)
            return;
        // A transaction goes right after its last launch, without waiting out its timer; the index
        // stays put because the next one moves into its slot.
        if (t->GetCount() == 0) {
            delete t;
            m_transactions.erase(m_transactions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (m_scroller != nullptr)
        m_scroller->Update(dt);
    cFadeForm::Update(dt);
}

bool StoreForm::DoProcessInput()
{
    cInput* input = Singletone<cInput>::instance();
    Profile* profile = Profile::m_active;
    if (Singletone<cProfileManager>::instance()->IsCheats() && input->IsPressed(DEVICE_KEYBOARD, 1) &&
        m_newStarsInFlight == 0 && profile != nullptr) {
        profile->SetFreeStars(profile->GetFreeStars() + 1);
        ++m_freeStars;
        m_starBoard->SetStars(m_freeStars);
    }
    for (auto& entry : m_items)
        entry.second->DoProcessInput();
    // The items above get their input in any case, and their level changes are checked in
    // ItemToChange. Scrolling and dragging from the bank wait for the opening to finish and for
    // hints to let go.
    if (!HintHoldsInput() && !m_firstUpdate && m_nothingUnlocked) {
        if (m_scroller != nullptr)
            m_scroller->ProcessInput(false);
        m_starBoard->DoProcessInput();
    }
    UpdateDescriptionTextId();
    return false;
}

// Stars decide first, then the cap: with key "red_totem" and no stars, a cap of 3 gives
// "desc_red_totem_add_1" and a cap of 0 gives "desc_red_totem_unavailable". With stars, the id is
// built from the level they make.
std::string StoreForm::DescriptionTextId(const std::string& key, int stars, int cap)
{
    if (stars > 0)
        return Numbered("desc_" + key + "_", StoreItem::LevelOfStars(stars));
    return "desc_" + key + (cap > 0 ? "_add_1" : "_unavailable");
}

void StoreForm::UpdateDescriptionTextId()
{
    std::string id;
    StoreItem* touched = nullptr;
    for (auto& entry : m_items) {
        if (entry.second->IsInsidePicture()) {
            touched = entry.second;
            id = DescriptionTextId(entry.first, touched->GetStars(), touched->GetTopStars());
            break;
        }
    }
    const cInput* input = Singletone<cInput>::instance();
    if (m_scroller != nullptr) {
        // A tap on a picture opens its description; the press that closes
        // an open description does not open the next one on its release.
        if (input->IsPressed(DEVICE_POINTER, 0))
            m_pressedDescription = m_itemWindowOpen ? std::string() : id;
        // A tap counts when press and release fall on the same description and the page is not
        // moving, so a drag that begins on a picture scrolls without opening a window.
        if (id.empty() || id != m_pressedDescription || !input->IsReleased(DEVICE_POINTER, 0) || IsScrolling())
            return;
        m_pressedDescription.clear();
        m_itemWindowOpen = true;
        StoreItemWindow* window = new StoreItemWindow("storeitemwnd", this);
        window->m_bDeleteOnStop = true;
        SetObjectText(window->children().FindChildRec("text_title"), std::wstring());
        if (cGameObject* text = window->children().FindChildRec("text"))
            text->properties().SetVariable("text_id", id);
        window->SetCallbackOnStateEntering(MakeCallback(this, &StoreForm::OnItemWindowStopped), FORM_STATE_DISAPPEAR);
        // The page stays still behind the window; OnItemWindowStopped turns the scroller on again
        // once the window begins to disappear.
        m_scroller->SetEnable(false);
        window->Run();
        return;
    }
    if (!input->IsPressed(DEVICE_POINTER, 0))
        return;
    // Every selection is hidden first, so at most one picture ends up selected, and a press
    // outside them all leaves none.
    for (auto& entry : m_items)
        PlayName(entry.second->GetObject(), "hide_selection");
    if (touched != nullptr)
        PlayName(touched->GetObject(), "show_selection");
    if (m_description != nullptr)
        m_description->properties().SetVariable("text_id", id);
}

void StoreForm::OnItemWindowStopped(cGameObject*)
{
    m_itemWindowOpen = false;
    if (m_scroller != nullptr)
        m_scroller->SetEnable(true);
}

// ---------------------------------------------------------------------------
// Items

void StoreForm::UpdateItemsAvailability()
{
    for (auto& entry : m_items) {
        StoreItem* item = entry.second;
        // The real count includes stars already paid for but still flying, so the plus button
        // cannot sell the same slots twice.
        const int real = item->GetRealStars();
        item->SetPlusEnabled(real < item->GetTopStars() && m_freeStars >= item->GetStarsToLevelUp(-1));
        // A level comes back only once the stars bought for it have landed.
        item->SetMinusEnabled(item->GetStars() > 0 && real > 0 && real == item->GetStars() &&
                              BankTakes(item->GetStarsToLevelDown(-1)));
    }
}

void StoreForm::ComputeTotemLevels(std::vector<int>& levels)
{
    levels.assign(7, 0);
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    // The profile key is the chip's name with "_totem" added, so a chip called "red" reads the
    // level of "red_totem". The index in the list is the chip's number.
    std::string (*chipName)(int) = GetGameCoreHooks().chip_name;
    for (int i = 0; i < 7; ++i)
        levels[i] = profile->bonusLevel((chipName != nullptr ? chipName(i) : std::string()) + "_totem");
}

bool StoreForm::BankTakes(int stars) const
{
    // A damaged record's count at the top of the range: the stars stay in
    // the item rather than wrap the bank's count round.
    const Profile* profile = Profile::m_active;
    // The room left is found by subtracting from the maximum, since adding first could itself
    // overflow.
    return profile == nullptr || profile->GetFreeStars() <= std::numeric_limits<int>::max() - stars;
}

// Common gate for plus and minus: it gives null while a hint holds input, while the page moves,
// without a profile or for an unknown key, and the callers then change nothing.
StoreItem* StoreForm::ItemToChange(cGameObject* object) const
{
    if (HintHoldsInput() || IsScrolling() || Profile::m_active == nullptr)
        return nullptr;
    return FindItem(KeyOf(object));
}

void StoreForm::OnItemAddLevel(cGameObject* object)
{
    StoreItem* item = ItemToChange(object);
    if (item == nullptr)
        return;
    const std::string key = KeyOf(object);
    Profile* profile = Profile::m_active;
    const int cost = item->GetStarsToLevelUp(-1);
    const int real = item->GetRealStars();
    // Levels are bought whole: with 1 star, a cost of 2 and a cap of 2, the sum of 3 goes past the
    // cap and nothing is bought. The bank's shown count must cover the cost too.
    if (real + cost > item->GetTopStars() || m_freeStars < cost)
        return;
    // The profile is settled before any star flies, so its totals do not depend on the animation
    // reaching its end.
    profile->SetFreeStars(profile->GetFreeStars() - cost);
    profile->setBonusStars(key, profile->bonusStars(key) + cost);
    StarTransaction* t = new StarTransaction(this, key, cost);
    m_transactions.push_back(t);
    ItemStarBar* bar = item->GetBar();
    // Both counts move on after each pair, so every star gets its own ends: from a bank of 5 with
    // enough places, a cost of 2 takes the stars at index 4 and then 3.
    for (int i = 0; i < cost; ++i) {
        t->AddPair(m_starBoard->GetLastPlaceholder(), bar != nullptr ? bar->GetFirstFreePlaceholder() : nullptr);
        if (bar != nullptr)
            bar->SetRealStars(bar->GetRealStars() + 1);
        --m_freeStars;
        m_starBoard->SetStars(m_freeStars);
    }
    UpdateItemsAvailability();
}

void StoreForm::OnItemSubLevel(cGameObject* object)
{
    StoreItem* item = ItemToChange(object);
    if (item == nullptr)
        return;
    const std::string key = KeyOf(object);
    Profile* profile = Profile::m_active;
    const int real = item->GetRealStars();
    // Stars still flying to the item are not on its bar yet: taking a level
    // back now would put the bar's count out of step with the profile.
    if (real <= 0 || real != item->GetStars())
        return;
    const int cost = item->GetStarsToLevelDown(-1);
    if (!BankTakes(cost))
        return;
    profile->setBonusStars(key, profile->bonusStars(key) - cost);
    profile->SetFreeStars(profile->GetFreeStars() + cost);
    // The negative count makes the transaction launch its stars from the item towards the bank.
    StarTransaction* t = new StarTransaction(this, key, -cost);
    m_transactions.push_back(t);
    for (int i = 0; i < cost; ++i) {
        // The item loses its stars at once, while the bank's count grows one by one in
        // OnStarLandedOnBar. Only the first-empty index moves here: with 4 shown and enough
        // places, two stars aim at index 4 and then 5.
        item->SetStars(item->GetStars() - 1, 0);
        t->AddPair(item->GetBar() != nullptr ? item->GetBar()->GetLastStarPlaceholder() : nullptr,
                   m_starBoard->GetFirstEmptyPlaceholder());
        m_starBoard->SetFirstEmpty(m_starBoard->GetFirstEmpty() + 1);
    }
    UpdateItemsAvailability();
}

// ---------------------------------------------------------------------------
// Flying stars

cGameObject* StoreForm::StarParent() const
{
    // With a scroller, stars bound for an item belong to the panel, so they travel with the page.
    if (m_scroller != nullptr && m_background != nullptr)
        if (cGameObject* panel = m_background->children().FindChildRec("panel"))
            return panel;
    return const_cast<StoreForm*>(this);
}

void StoreForm::LaunchStarToItem(const std::string& key, cGameObject* from, cGameObject* to)
{
    StoreItem* item = FindItem(key);
    if (item == nullptr)
        return;
    // The name carries the key: OnStarLandedOnItem cuts off "star_" to find the item, so the
    // prefix must stay five characters long.
    FlyingStar* star = new FlyingStar("star_" + key, this);
    cGameObject* parent = StarParent();
    cGameObject* picture = CreateFromScene(m_barScene, "star_active", "star", parent);
    // A transaction that has run out of pairs passes null ends; the current placeholders then
    // stand in for them.
    if (from == nullptr)
        from = m_starBoard->GetLastPlaceholder();
    if (to == nullptr && item->GetBar() != nullptr)
        to = item->GetBar()->GetFirstFreePlaceholder();
    if (picture != nullptr) {
        picture->geometry().SetLocalMatrix(FlightMatrix(from, parent));
        star->TakeObject(picture);
        star->FlyToWithSpeed(FlightMatrix(to, parent).GetTranslation(), kFlightSpeed);
    }
    star->m_deleteWhenDone = true;
    star->m_onArrival = MakeCallback(this, &StoreForm::OnStarLandedOnItem);
}

void StoreForm::LaunchStarFromItem(const std::string& key, cGameObject* from, cGameObject* to)
{
    StoreItem* item = FindItem(key);
    if (item == nullptr)
        return;
    PlayEffect("bonusdrop");
    FlyingStar* star = new FlyingStar("fstar", this);
    cGameObject* picture = CreateFromScene(m_barScene, "star_active", "star", this);
    if (from == nullptr && item->GetBar() != nullptr)
        from = item->GetBar()->GetLastStarPlaceholder();
    if (to == nullptr)
        to = m_starBoard->GetFirstEmptyPlaceholder();
    if (picture != nullptr) {
        // The picture's parent is the form here, even with a scroller, and both ends are taken in
        // world space.
        picture->geometry().SetLocalMatrix(FlightMatrix(from, nullptr));
        star->TakeObject(picture);
        star->FlyToWithSpeed(FlightMatrix(to, nullptr).GetTranslation(), kFlightSpeed);
    }
    star->m_deleteWhenDone = true;
    star->m_onArrival = MakeCallback(this, &StoreForm::OnStarLandedOnBar);
}

void StoreForm::OnStarLandedOnBar(cGameObject*)
{
    // The profile got this star back when minus was clicked, so just the shown count is raised.
    ++m_freeStars;
    m_starBoard->SetStars(m_freeStars);
    UpdateItemsAvailability();
}

void StoreForm::OnStarLandedOnItem(cGameObject* flyingStar)
{
    PlayEffect("bonusdrop");
    StoreItem* item = FindItem(KeyOf(flyingStar));
    if (item == nullptr)
        return;
    // OnItemAddLevel counted this star when it was bought. The real count is read before DropStar
    // and put back after it, so landing does not change it.
    const int real = item->GetRealStars();
    item->DropStar();
    if (item->GetBar() != nullptr)
        item->GetBar()->SetRealStars(real);
    UpdateItemsAvailability();
}

void StoreForm::OnNewStarLandedOnBar(cGameObject*)
{
    ++m_freeStars;
    --m_newStarsInFlight;
    m_starBoard->SetStars(m_freeStars);
    if (m_helpManager != nullptr && !IsHelpShown(BONUS_UPGRADE_HELP_ID)) {
        m_helpManager->ShowHelp(BONUS_UPGRADE_HELP_ID, "tutor_up", m_starBoard->GetLastPlaceholder(), nullptr);
        // Marked at once, so the other new stars landing after this one do not bring the hint up
        // again.
        m_helpManager->SetHelpShown(BONUS_UPGRADE_HELP_ID, true);
    }
    // The last new star to land starts the opening of slots, which Update left waiting.
    if (m_newStarsInFlight <= 0)
        StartUnlockPass();
}

// ---------------------------------------------------------------------------
// Leaving

void StoreForm::OnNextClicked(cGameObject*)
{
    if (HintHoldsInput())
        return;
    // This start value remains when no item has room for another star, so a smaller bank leaves
    // without the question.
    int cheapest = 10000;
    for (const auto& entry : m_items)
        if (entry.second->GetRealStars() < entry.second->GetTopStars())
            cheapest = std::min(cheapest, entry.second->GetStarsToLevelUp(-1));
    Profile* profile = Profile::m_active;
    // The profile's count is used, not the one on screen, so stars still flying to or from the
    // bank are counted correctly.
    if (profile == nullptr || profile->GetFreeStars() < cheapest) {
        SaveProfile();
        CallAction("on_next");
        return;
    }
    AskYesNo("notify_unused_stars_text", MakeCallback(this, &StoreForm::OnUnusedNext));
}

void StoreForm::OnUnusedNext(cGameObject*)
{
    {
        // The inner block ends the event's life before the profile is saved and "on_next" is
        // called.
        ReportingEvent event("Unused Magic Stars stats");
        const int left = Profile::m_active != nullptr ? Profile::m_active->GetFreeStars() : 0;
        event.SetValue("The number of stars left", std::to_string(left));
    }
    SaveProfile();
    CallAction("on_next");
}

void StoreForm::OnMenuClicked(cGameObject*)
{
    if (HintHoldsInput())
        return;
    SaveProfile();
    CallAction("on_menu");
}

void StoreForm::SaveProfile()
{
    std::vector<int> now;
    ComputeTotemLevels(now);
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(now.size()); ++i) {
        const std::string used = Numbered("global.spawnSpecificColorUsed", i);
        // Each colour is marked once: when its used flag is set, later rises leave both variables
        // alone.
        if (Profile::ToBool(profile->GetVariable(used)))
            continue;
        // A totem at level 1 on opening and level 2 now qualifies; one that is level or lower does
        // not. The size test covers a baseline that has not been filled yet.
        if (i < static_cast<int>(m_totemLevelsAtRun.size()) && now[i] > m_totemLevelsAtRun[i]) {
            profile->SetVariable(Numbered("global.spawnSpecificColor", i), "true");
            profile->SetVariable(used, "true");
        }
    }
    profile->Save();
    // The baseline moves up to the saved levels, so another save in the same visit looks just at
    // rises since this one.
    m_totemLevelsAtRun = now;
}

void StoreForm::Stop()
{
    // The hint manager is separate from the form, so a hint still on screen has to be told to go
    // when the store closes.
    if (m_helpManager != nullptr)
        m_helpManager->StopSmooth();
    if (Profile::m_active != nullptr)
        Profile::m_active->SaveState();
    // The story's dialog hangs over whatever form runs: it leaves with the
    // store and comes back at the next visit where the story stands, fading
    // in with the store.
    Singletone<cScreenplayManager>::instance()->Leave(m_fadeTime);
    cFadeForm::Stop();
}
