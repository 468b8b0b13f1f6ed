/*
 * Shows how many stars a store item has and switches its picture to suit. StoreItem keeps the
 * count and its cap, passes both to the ItemStarBar it builds in place of the scene's own bar,
 * then attaches the look for the resulting level. Clicks travel the other way: the bar turns them
 * into actions, and StoreItem forwards them with its own object to the callbacks set on it. Set
 * the cap before the stars, because the count is clamped to it.
 */
#include "store_item.h"

#include <algorithm>

#include "input.h"
#include "scene_resource.h"
#include "screen_tools.h"

namespace {

const char* const kLookNames[] = {"bonus_working", "effect", "movie_bonus_working", "movie_wait"};

bool PressedThisFrame() { return Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0); }

void Show(cGameObject* object, bool shown)
{
    if (object != nullptr)
        object->SetVisible(shown);
}

}  // namespace

// ---------------------------------------------------------------------------
// ItemStarBar

ItemStarBar::ItemStarBar(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    res_ptr<cSceneResource> scene("bar_stars");
    m_barObject = CreateFromScene(scene, "bar", "bar", this);
    if (m_barObject != nullptr) {
        // The scene's own offset is dropped, so the bar's place comes from this object's matrix
        // alone, which StoreItem sets after construction.
        cMatrix4x4 local = m_barObject->geometry().GetLocalMatrix();
        local.SetTranslation(cVector3d(0.f, 0.f, 0.f));
        m_barObject->geometry().SetLocalMatrix(local);
        m_minus = m_barObject->children().FindChildRec("minus");
        m_plus = m_barObject->children().FindChildRec("plus");
        for (cGameObject* button : {m_minus, m_plus})
            if (button != nullptr)
                button->SetAction("on_click", MakeCallback(this, &ItemStarBar::OnButtonClicked));
        std::vector<cGameObject*> places;
        m_barObject->children().FindChildrenRec(places, "star_", 0);
        for (cGameObject* place : places) {
            if (m_slots.size() == static_cast<std::size_t>(kMaxSlots))
                break;
            sSlot slot;
            slot.place = place;
            cGameObject* beside = place->GetParent();
            // The four looks get the placeholder's parent and local matrix, so they lie exactly on
            // it and SetStars can swap them by visibility.
            cGameObject** looks[] = {&slot.highlight, &slot.filled, &slot.opening, &slot.landing};
            const char* const names[] = {"hilight_parent", "star_active", "opening_parent", "landing_parent"};
            for (int i = 0; i < 4; ++i) {
                *looks[i] = CreateFromScene(scene, names[i], names[i], beside);
                if (*looks[i] != nullptr)
                    (*looks[i])->geometry().SetLocalMatrix(place->geometry().GetLocalMatrix());
            }
            PlayName(slot.highlight, "hilight");
            m_slots.push_back(slot);
        }
    }
    SetStars(0, 0, 0);
}

ItemStarBar::~ItemStarBar() = default;

// Sorts each slot into one of four states by its index. With shown 2, cap 5 and opened 1, slots 0
// and 1 are filled, 2 and 3 are free, 4 plays its opening, and those from 5 on keep the
// placeholder. Filled is tested first, so an opened slot that has a star plays no opening.
void ItemStarBar::SetStars(int shown, int cap, int opened)
{
    m_shown = m_real = shown;
    m_cap = cap;
    const int firstOpened = cap - opened;
    for (int j = 0; j < static_cast<int>(m_slots.size()); ++j) {
        const sSlot& slot = m_slots[j];
        const bool filled = j < shown;
        const bool free = !filled && j < firstOpened;
        const bool opening = !filled && !free && j < cap;
        Show(slot.place, !filled && !free && !opening);
        Show(slot.highlight, free);
        Show(slot.filled, filled);
        Show(slot.opening, opening);
        Show(slot.landing, false);
        if (opening) {
            PlayName(slot.opening, "opening");
            m_openingPending = true;
        }
    }
}

// Adds one star with its landing animation. The real count may pass the cap, the shown count may
// not: at 5 of 5, m_real becomes 6, m_shown stays 5 and the landing plays again on slot 4. The
// filled look stays hidden until Update sees the landing end.
void ItemStarBar::DropStar()
{
    const int before = m_shown;
    m_real = before + 1;
    m_shown = std::min(before + 1, m_cap);
    const int index = m_shown - 1;
    if (index < 0 || index >= static_cast<int>(m_slots.size()))
        return;
    const sSlot& slot = m_slots[index];
    Show(slot.highlight, false);
    Show(slot.filled, false);
    Show(slot.landing, true);
    PlayName(slot.landing, "landing");
    m_landingPending = true;
}

// Swaps look for next in every slot where look is visible and its animation is over. The result is
// true while one still plays, which keeps the caller's pending flag set; after that Update skips
// the walk until a new animation starts.
bool ItemStarBar::EndPlayedLooks(cGameObject* sSlot::*look, cGameObject* sSlot::*next, const char* name)
{
    bool pending = false;
    for (const sSlot& slot : m_slots) {
        cGameObject* shown = slot.*look;
        if (shown == nullptr || !shown->IsVisible())
            continue;
        if (IsPlayingName(shown, name)) {
            pending = true;
        } else {
            Show(shown, false);
            Show(slot.*next, true);
        }
    }
    return pending;
}

void ItemStarBar::Update(float dt)
{
    // An opened slot is free now; a landed star is a filled one.
    if (m_openingPending)
        m_openingPending = EndPlayedLooks(&sSlot::opening, &sSlot::highlight, "opening");
    if (m_landingPending)
        m_landingPending = EndPlayedLooks(&sSlot::landing, &sSlot::filled, "landing");
    cGameObject::Update(dt);
}

void ItemStarBar::OnButtonClicked(cGameObject* sender)
{
    if (sender == nullptr)
        return;
    if (sender == m_minus)
        CallAction("on_minus");
    else if (sender == m_plus)
        CallAction("on_plus");
}

bool ItemStarBar::DoProcessInput()
{
    if (PressedThisFrame() && IsInsideMyBox())
        CallAction("on_drag_start");
    return false;
}

void ItemStarBar::SetPlusEnabled(bool enabled)
{
    if (m_plus != nullptr)
        m_plus->SetEnable(enabled);
}

void ItemStarBar::SetMinusEnabled(bool enabled)
{
    if (m_minus != nullptr)
        m_minus->SetEnable(enabled);
}

cGameObject* ItemStarBar::Place(int index) const
{
    if (m_slots.empty())
        return nullptr;
    const int last = static_cast<int>(m_slots.size()) - 1;
    return m_slots[std::max(0, std::min(index, last))].place;
}

cGameObject* ItemStarBar::GetLastStarPlaceholder() const { return Place(std::min(m_shown, m_cap)); }

// Slots count from 0, so the star count is itself the index of the next slot: 2 stars of 5 give
// the third one.
cGameObject* ItemStarBar::GetFirstFreePlaceholder() const { return Place(std::min(m_real, m_cap)); }

bool ItemStarBar::IsInsideMyBox() const { return IsRayOverBox(m_barObject); }

bool ItemStarBar::IsInsidePlus() const { return IsRayOverBox(m_plus); }

bool ItemStarBar::IsInsideMinus() const { return IsRayOverBox(m_minus); }

// ---------------------------------------------------------------------------
// StoreItem

StoreItem::StoreItem(cGameObject* object, StoreForm* form) : m_object(object), m_form(form)
{
    if (m_object == nullptr)
        return;
    // The position in m_looks is the level, so a missing lev_0 is stored as null to keep lev_1 at
    // index 1. After that the first gap ends the search.
    for (int n = 0; n < 10; ++n) {
        cGameObject* look = m_object->children().FindChildRec("lev_" + std::to_string(n));
        if (look == nullptr && n > 0)
            break;
        m_looks.push_back(look);
        if (look == nullptr)
            continue;
        if (n == 0)
            look->children().SetOwner(m_object, false);
        else
            look->children().SetOwner(nullptr, false);
    }
    // The scene's bar serves as a position marker: the new bar takes its local matrix, with a
    // depth of its own, and the marker is hidden.
    if (cGameObject* bar = m_object->children().FindChildRec("bar")) {
        m_bar = new ItemStarBar("starbar", bar->GetParent());
        cMatrix4x4 local = bar->geometry().GetLocalMatrix();
        cVector3d at = local.GetTranslation();
        at.z = -400.f;
        local.SetTranslation(at);
        m_bar->geometry().SetLocalMatrix(local);
        m_bar->SetAction("on_plus", MakeCallback(this, &StoreItem::OnPlus));
        m_bar->SetAction("on_minus", MakeCallback(this, &StoreItem::OnMinus));
        bar->SetVisible(false);
    }
}

StoreItem::~StoreItem()
{
    // Looks detached by ApplyLevelLook have no owner to delete them, so it is done here.
    for (cGameObject* look : m_looks)
        cGameObject::Delete(look);
    m_looks.clear();
    m_onMinus = cCallback<cGameObject*>();
    m_onPlus = cCallback<cGameObject*>();
    m_onDragStart = cCallback<cGameObject*>();
}

void StoreItem::OnPlus(cGameObject*)
{
    if (m_onPlus)
        m_onPlus(m_object);
}

void StoreItem::OnMinus(cGameObject*)
{
    if (m_onMinus)
        m_onMinus(m_object);
}

// Clamps to 0..m_cap, so 7 stars under a cap of 5 become 5. The bar's real count is set back too,
// undoing an excess left by DropStar.
void StoreItem::SetStars(int stars, int opened)
{
    m_stars = std::max(0, std::min(stars, m_cap));
    if (m_bar != nullptr)
        m_bar->SetStars(m_stars, m_cap, opened);
    ApplyLevelLook();
}

void StoreItem::SetTopStars(int cap)
{
    m_cap = cap;
    SetStars(m_stars, 0);
}

void StoreItem::DropStar()
{
    if (m_bar != nullptr) {
        // Resets the bar first, so its DropStar counts from m_stars and a landing still playing is
        // settled as a filled star.
        m_bar->SetStars(m_stars, m_cap, 0);
        m_bar->DropStar();
    }
    if (m_stars < m_cap)
        ++m_stars;
    ApplyLevelLook();
}

// The first two levels cost one star each, the next two cost two: 3 stars are still level 2, 4 and
// 5 give level 3, 6 or more give level 4. Negative counts give 0.
int StoreItem::LevelOfStars(int stars)
{
    if (stars <= 2)
        return std::max(stars, 0);
    if (stars == 3)
        return 2;
    if (stars <= 5)
        return 3;
    return 4;
}

int StoreItem::GetRealStars() const { return m_bar != nullptr ? m_bar->GetRealStars() : m_stars; }

// A value of 0 or more is used as the level; a negative one asks for the level of the present real
// stars. The halving agrees with LevelOfStars up to 7 stars: 3 gives 2, 5 gives 3, 6 gives 4.
int StoreItem::StepValue(int value) const
{
    if (value >= 0)
        return value;
    const int real = GetRealStars();
    return real < 3 ? real : real / 2 + 1;
}

// From level 1 one star is enough (1 to 2 stars); from level 2 it takes two (2 to 4).
int StoreItem::GetStarsToLevelUp(int value) const { return StepValue(value) <= 1 ? 1 : 2; }

int StoreItem::GetStarsToLevelDown(int value) const { return StepValue(value) <= 2 ? 1 : 2; }

void StoreItem::SetPlusEnabled(bool enabled)
{
    if (m_bar != nullptr)
        m_bar->SetPlusEnabled(enabled);
}

void StoreItem::SetMinusEnabled(bool enabled)
{
    if (m_bar != nullptr)
        m_bar->SetMinusEnabled(enabled);
}

bool StoreItem::DoProcessInput()
{
    if (m_bar == nullptr || !PressedThisFrame())
        return false;
    if (m_bar->IsInsideMyBox() && !m_bar->IsInsidePlus() && !m_bar->IsInsideMinus() && m_onDragStart)
        m_onDragStart(m_object);
    return false;
}

bool StoreItem::IsInsidePicture() const
{
    return m_object != nullptr && IsRayOverBox(m_object->children().FindChildEx("box/box"));
}

// Attaches the look whose index equals the level and detaches the rest. If there are fewer looks
// than the level asks for, none stays attached.
void StoreItem::ApplyLevelLook()
{
    if (m_object == nullptr)
        return;
    const int level = GetItemLevel();
    for (int j = 0; j < static_cast<int>(m_looks.size()); ++j) {
        cGameObject* look = m_looks[j];
        if (look == nullptr)
            continue;
        if (j == level) {
            look->children().SetOwner(m_object, false);
            for (const char* name : kLookNames) {
                SetNameLoop(look, name, true);
                PlayName(look, name);
            }
        } else {
            look->children().SetOwner(nullptr, false);
            for (const char* name : kLookNames)
                StopName(look, name);
        }
    }
}

// ---------------------------------------------------------------------------
// StoreItemWindow

StoreItemWindow::StoreItemWindow(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    res_ptr<cSceneResource> scene("store_description_window");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
}

StoreItemWindow::~StoreItemWindow() = default;

void StoreItemWindow::Run()
{
    cGameForm::Run();
    // The press that opened the window may still be reported in its first input pass, and would
    // close it at once.
    m_skipNextInput = true;
}

bool StoreItemWindow::DoProcessInput()
{
    if (m_skipNextInput) {
        m_skipNextInput = false;
        return false;
    }
    if (PressedThisFrame())
        Stop();
    return false;
}
