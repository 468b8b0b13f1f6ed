/*
 * Draws the bank of stars on a board and paces the launch of stars between that bank and an item.
 * The controller collects the board's places and makes its pictures once, then SetStars sets the
 * count, the visibility and the layout together. A separate first-empty index lets the form aim
 * several stars at successive places before they land. A transaction holds a count and a queue of
 * from/to pairs, and its Update hands them to the store form one at a time.
 */
#include "star_transaction.h"

#include <algorithm>

#include "input.h"
#include "log.h"
#include "scene_resource.h"
#include "screen_tools.h"
#include "store_form.h"

// ---------------------------------------------------------------------------
// StarBoardController

StarBoardController::StarBoardController(cGameObject* board) : m_board(board), m_starScene("store_window")
{
    if (m_board == nullptr || !m_starScene)
        return;
    // Places must be named from star0 upwards without a gap: the search stops at the first missing
    // number.
    for (int n = 0; n < kMaxPlaces; ++n) {
        cGameObject* place = m_board->children().FindChildRec("star" + std::to_string(n));
        if (place == nullptr)
            break;
        m_places.push_back(place->geometry().GetLocalMatrix().GetTranslation());
        if (cGameObject* star = MakeStar()) {
            star->geometry().SetLocalMatrix(place->geometry().GetLocalMatrix());
            star->SetVisible(false);
        }
    }
}

cGameObject* StarBoardController::MakeStar()
{
    if (m_board == nullptr)
        return nullptr;
    cGameObject* star = CreateFromScene(m_starScene, "star", "star", m_board);
    if (star != nullptr)
        m_stars.push_back(star);
    return star;
}

void StarBoardController::SetStars(int n)
{
    const int drawn = std::min(std::max(n, 0), kMaxStarPictures);
    while (static_cast<int>(m_stars.size()) < drawn)
        if (MakeStar() == nullptr)
            break;  // no star picture to make
    for (int c = 0; c < static_cast<int>(m_stars.size()); ++c)
        m_stars[c]->SetVisible(c < drawn);
    // The full count is kept even when fewer pictures are drawn, and the first-empty index starts
    // again right after the stars shown.
    m_shown = m_firstEmpty = std::max(n, 0);
    UpdateStars();
}

void StarBoardController::UpdateStars()
{
    const int shown = std::min(m_shown, static_cast<int>(m_stars.size()));
    const int places = static_cast<int>(m_places.size());
    if (places == 0)
        return;
    for (int k = 0; k < shown; ++k) {
        cVector3d at;
        if (shown <= places) {
            at = m_places[k];
        } else {
            // One row from the first place towards the last, later stars
            // nearer.
            const float x0 = m_places.front().x;
            const float xL = m_places.back().x;
            at = cVector3d(x0 + (xL - x0) / shown * k, m_places.front().y, -400.f + 200.f * k / shown);
        }
        m_stars[k]->geometry().SetLocalMatrix(cMatrix4x4(at));
    }
}

bool StarBoardController::DoProcessInput()
{
    if (Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0) && IsRayOverBox(m_board) && m_onDragStart)
        m_onDragStart(m_board);
    return false;
}

cGameObject* StarBoardController::GetLastPlaceholder() const
{
    if (m_stars.empty())
        return nullptr;
    if (m_shown <= 0)
        return m_stars.front();
    if (m_shown > static_cast<int>(m_places.size()) || m_shown > static_cast<int>(m_stars.size()))
        return m_stars.back();
    return m_stars[m_shown - 1];
}

cGameObject* StarBoardController::GetFirstEmptyPlaceholder() const
{
    if (m_stars.empty())
        return nullptr;
    if (m_firstEmpty >= 0 && m_firstEmpty < static_cast<int>(m_places.size()) &&
        m_firstEmpty < static_cast<int>(m_stars.size()))
        return m_stars[m_firstEmpty];
    return m_stars.back();
}

// ---------------------------------------------------------------------------
// StarTransaction

StarTransaction::StarTransaction(StoreForm* form, const std::string& key, int n)
    : m_count(n < 0 ? -n : n), m_toItem(n >= 0), m_key(key), m_form(form)
{
}

void StarTransaction::Update(float dt)
{
    // The update that runs the timer out still returns, so the star leaves on the next one.
    if (m_timer > 0.f) {
        m_timer -= dt;
        return;
    }
    if (m_count < 1)
        return;
    cGameObject* from = nullptr;
    cGameObject* to = nullptr;
    const bool paired = !m_pairs.empty();
    if (paired) {
        from = m_pairs.front().first;
        to = m_pairs.front().second;
    }
    --m_count;
    if (m_form != nullptr) {
        // The sign given to the constructor chose the direction: 3 sends three stars to the item,
        // -3 brings three back.
        if (m_toItem)
            m_form->LaunchStarToItem(m_key, from, to);
        else
            m_form->LaunchStarFromItem(m_key, from, to);
    }
    if (!paired)
        Singletone<MessageManager>::instance()->WriteLine(MessageManager::Message, "game_source/src/store/StarTransaction",
                                                          39, "Something strange at StarTransaction, line 39");
    else
        m_pairs.erase(m_pairs.begin());
    m_timer = 0.2f;
}
