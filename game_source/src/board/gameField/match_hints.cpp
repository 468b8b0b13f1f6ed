#include "match_hints.h"

#include <algorithm>

#include "board.h"
#include "chip.h"
#include "game_scene.h"
#include "scene_resource.h"

namespace {

constexpr eDirection kDirections[4] = {DIRECTION_UP, DIRECTION_DOWN, DIRECTION_RIGHT, DIRECTION_LEFT};

// The neighbour's offset of a direction.
void Step(eDirection d, int& columns, int& rows)
{
    columns = d == DIRECTION_RIGHT ? 1 : d == DIRECTION_LEFT ? -1 : 0;
    rows = d == DIRECTION_DOWN ? 1 : d == DIRECTION_UP ? -1 : 0;
}

bool PlaysEither(const cGameObject* object, const char* name)
{
    return object->motion().IsPlaying(name) || object->animation().IsPlaying(name);
}

void PlayBoth(cGameObject* object, const char* name)
{
    object->motion().Play(name);
    object->animation().Play(name);
}

}  // namespace

eDirection OppositeDirection(eDirection d)
{
    switch (d) {
    case DIRECTION_UP: return DIRECTION_DOWN;
    case DIRECTION_DOWN: return DIRECTION_UP;
    case DIRECTION_RIGHT: return DIRECTION_LEFT;
    case DIRECTION_LEFT: return DIRECTION_RIGHT;
    }
    return d;
}

unsigned sMatchHint::MakeKey(const sCell& a, const sCell& b)
{
    const unsigned ka = static_cast<unsigned>(a.m_column * 16 + a.m_row) & 0xffu;
    const unsigned kb = static_cast<unsigned>(b.m_column * 16 + b.m_row) & 0xffu;
    return std::min(ka, kb) + 256u * std::max(ka, kb);
}

// ---------------------------------------------------------------------------
// Finding the moves

const cMatchCheck::tPattern cMatchHelper::MatchCheckConnectCoords = {{2, 0}, {3, 0}};
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveInCoords = {{1, 1}, {1, -1}};
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveTopCoords = {{1, -1}, {1, -2}};
const cMatchCheck::tPattern cMatchHelper::MatchCheckMoveBottomCoords = {{1, 1}, {1, 2}};

bool cMatchCheck::willMatch(const sCell& cell, const tPattern& pattern) const
{
    const cGameField* field = m_helper->GetField();
    if (cell.m_chip == nullptr || field == nullptr)
        return false;
    const eChipColor colour = cell.m_chip->GetColor();
    for (const sOffset& offset : pattern) {
        int dx = 0;
        int dy = 0;
        m_helper->ToGrid(offset, dx, dy);
        const sCell* other = field->GetCell(cell.m_column + dx, cell.m_row + dy);
        if (other == nullptr || other->m_locked || other->m_chip == nullptr || other->m_chip->GetColor() != colour)
            return false;
    }
    return true;
}

void cMatchHelper::ToGrid(const cMatchCheck::sOffset& offset, int& columns, int& rows) const
{
    switch (m_check.direction) {
    case DIRECTION_UP: columns = offset.side; rows = -offset.along; break;
    case DIRECTION_DOWN: columns = -offset.side; rows = offset.along; break;
    case DIRECTION_RIGHT: columns = offset.along; rows = offset.side; break;
    case DIRECTION_LEFT: columns = -offset.along; rows = -offset.side; break;
    }
}

sCell* cMatchHelper::checkCell(sCell& cell, eDirection direction)
{
    m_check.direction = direction;
    m_check.column = cell.m_column;
    m_check.row = cell.m_row;
    const cMatchCheck check(this);
    if (!check.willMatch(cell, MatchCheckConnectCoords) && !check.willMatch(cell, MatchCheckMoveInCoords) &&
        !check.willMatch(cell, MatchCheckMoveTopCoords) && !check.willMatch(cell, MatchCheckMoveBottomCoords))
        return nullptr;
    int dx = 0;
    int dy = 0;
    Step(direction, dx, dy);
    sCell* target = m_field->GetCell(cell.m_column + dx, cell.m_row + dy);
    if (target == nullptr || target->m_chip == nullptr || target->m_chip->IsBlocked())
        return nullptr;
    const int opposite = OppositeDirection(direction);
    if ((target->m_hintMask & opposite) != 0)
        return nullptr;
    target->m_hintMask |= opposite;
    return target;
}

void cMatchHelper::ClearMasks()
{
    for (sCell& cell : m_field->GetCells())
        cell.m_hintMask = 0;
}

void cMatchHelper::findHints(std::vector<sMatchHint>& out)
{
    out.clear();
    if (m_field == nullptr)
        return;
    ClearMasks();
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            sCell& cell = *m_field->GetCell(x, y);
            if (cell.m_locked || cell.m_chip == nullptr || cell.m_chip->GetColor() == CHIP_STEEL ||
                cell.m_chip->IsBlocked())
                continue;
            for (eDirection d : kDirections) {
                sCell* target = checkCell(cell, d);
                if (target == nullptr || target->m_locked)
                    continue;
                const unsigned key = sMatchHint::MakeKey(cell, *target);
                if (std::any_of(out.begin(), out.end(), [key](const sMatchHint& h) { return h.key == key; }))
                    continue;
                sMatchHint hint;
                hint.key = key;
                hint.cell = &cell;
                hint.target = target;
                hint.direction = d;
                out.push_back(hint);
            }
        }
    ClearMasks();
    std::sort(out.begin(), out.end());
}

// ---------------------------------------------------------------------------
// The arrows

void cMatchHintManager::Init(cGameField* field)
{
    m_field = field;
    for (sHintEffect& e : m_effects)
        cGameObject::Delete(e.arrow);
    m_effects.clear();
    for (cGameObject* arrow : m_free)
        cGameObject::Delete(arrow);
    m_free.clear();
    cBoard* board = field != nullptr ? field->GetBoard() : nullptr;
    res_ptr<cSceneResource> scene("hint_arrow");
    if (board == nullptr || scene.empty() || scene->get() == nullptr)
        return;
    for (int i = 0; i < kArrows; ++i)
        if (cGameObject* arrow = Singletone<cGameScene>::instance()->CreateObject(scene->get(), board->GetEffectRoot())) {
            arrow->SetVisible(false);
            m_free.push_back(arrow);
        }
}

void cMatchHintManager::Free(cGameObject* arrow)
{
    if (arrow == nullptr)
        return;
    arrow->SetVisible(false);
    m_free.push_back(arrow);
}

void cMatchHintManager::Reset()
{
    for (sHintEffect& e : m_effects)
        Free(e.arrow);
    m_effects.clear();
    m_wanted = 0;
    m_single = false;
}

void cMatchHintManager::ShowOneHint()
{
    if (m_wanted != 0)
        return;
    m_wanted = 1;
    m_timeLeft = kOneHintTime;
    m_single = true;
}

void cMatchHintManager::ShowManyHints(float seconds)
{
    m_wanted = kArrows;
    m_timeLeft = seconds;
    m_single = false;
}

void cMatchHintManager::PlaceArrow(sHintEffect& effect)
{
    if (m_free.empty())
        return;
    cGameObject* arrow = m_free.back();
    m_free.pop_back();
    cMatrix4x4 m = cMatrix4x4::Identity;
    if (effect.hint.direction == DIRECTION_UP || effect.hint.direction == DIRECTION_DOWN)
        m.BuildRotateZ(1.5707964f);
    const cVector3d a = effect.hint.cell->m_center;
    const cVector3d b = effect.hint.target->m_center;
    m.SetTranslation(cVector3d((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, -1000.f));
    arrow->geometry().SetLocalMatrix(m);
    arrow->SetVisible(true);
    PlayBoth(arrow, "hint_appear");
    effect.arrow = arrow;
}

void cMatchHintManager::OnAddHint(const sMatchHint& hint)
{
    sHintEffect effect;
    effect.hint = hint;
    PlaceArrow(effect);
    m_effects.push_back(effect);
}

void cMatchHintManager::OnUpdateHint(sHintEffect& effect)
{
    if (effect.arrow == nullptr) {
        PlaceArrow(effect);
        return;
    }
    if (effect.disappearing) {
        PlayBoth(effect.arrow, "hint_appear");
        effect.disappearing = false;
        return;
    }
    if (!PlaysEither(effect.arrow, "hint_appear") && !PlaysEither(effect.arrow, "hint_working"))
        PlayBoth(effect.arrow, "hint_working");
}

void cMatchHintManager::StartDisappearing(sHintEffect& effect)
{
    if (effect.disappearing)
        return;
    effect.disappearing = true;
    if (effect.arrow != nullptr)
        PlayBoth(effect.arrow, "hint_disappear");
}

void cMatchHintManager::UpdateHints(float dt)
{
    m_timeLeft -= dt;
    if (m_timeLeft < 0.f)
        m_wanted = 0;
    m_hints.clear();
    if (m_wanted != 0)
        cMatchHelper(m_field).findHints(m_hints);

    if (m_single && m_wanted == 1) {
        // One arrow at a time: the arrows still going away do not count, so
        // that a hint asked for while they go gets its own arrow once.
        sHintEffect* shown = nullptr;
        int live = 0;
        for (sHintEffect& e : m_effects)
            if (!e.disappearing) {
                shown = &e;
                ++live;
            }
        if (live == 1) {
            const unsigned key = shown->hint.key;
            if (std::none_of(m_hints.begin(), m_hints.end(), [key](const sMatchHint& h) { return h.key == key; })) {
                m_wanted = 0;
                m_single = false;
                StartDisappearing(*shown);
            }
        } else if (live == 0 && !m_hints.empty()) {
            OnAddHint(m_hints[static_cast<std::size_t>(math_lib::rand()) % m_hints.size()]);
        }
    } else {
        // The moves and the arrows side by side in key order.
        const std::size_t effects = m_effects.size();
        std::size_t i = 0;
        std::size_t k = 0;
        while (i < m_hints.size() || k < effects) {
            if (k >= effects || (i < m_hints.size() && m_hints[i].key < m_effects[k].hint.key)) {
                OnAddHint(m_hints[i++]);
            } else if (i >= m_hints.size() || m_effects[k].hint.key < m_hints[i].key) {
                StartDisappearing(m_effects[k++]);
            } else {
                ++i;
                OnUpdateHint(m_effects[k++]);
            }
        }
    }

    for (std::size_t k = 0; k < m_effects.size();) {
        sHintEffect& e = m_effects[k];
        if (e.disappearing && (e.arrow == nullptr || (!e.arrow->motion().IsPlaying("hint_disappear") &&
                                                      !e.arrow->animation().IsPlaying("hint_disappear")))) {
            Free(e.arrow);
            e = m_effects.back();
            m_effects.pop_back();
        } else {
            ++k;
        }
    }
    std::sort(m_effects.begin(), m_effects.end());
}
