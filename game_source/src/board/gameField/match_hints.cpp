#include "match_hints.h"

#include <algorithm>

#include "board.h"
#include "chip.h"
#include "game_scene.h"
#include "scene_resource.h"

namespace {

constexpr eDirection kDirections[4] = {DIRECTION_UP, DIRECTION_DOWN, DIRECTION_RIGHT, DIRECTION_LEFT};

// Whether a chip is blocked, asked only of chips that carry a bonus.
bool Blocked(const cChip* chip) { return chip->GetBonus() != nullptr && chip->IsBlocked(); }

int DirectionIndex(eDirection d) { return d == DIRECTION_UP ? 0 : d == DIRECTION_DOWN ? 1 : d == DIRECTION_RIGHT ? 2 : 3; }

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

void cMatchHelper::Prepare()
{
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    const int stride = width + 2 * kPad;
    m_colours.assign(static_cast<std::size_t>(stride * (height + 2 * kPad)), -1);
    for (const sCell& cell : m_field->GetCells())
        if (!cell.m_locked && cell.m_chip != nullptr)
            m_colours[static_cast<std::size_t>((cell.m_row + kPad) * stride + cell.m_column + kPad)] =
                cell.m_chip->GetColor();
    m_prepared = true;
    if (stride == m_stride)
        return;
    m_stride = stride;
    const cMatchCheck::tPattern* patterns[4] = {&MatchCheckConnectCoords, &MatchCheckMoveInCoords,
                                                &MatchCheckMoveTopCoords, &MatchCheckMoveBottomCoords};
    const eDirection current = m_check.direction;
    for (int d = 0; d < 4; ++d) {
        m_check.direction = kDirections[d];
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 2; ++k) {
                int dx = 0;
                int dy = 0;
                ToGrid((*patterns[p])[k], dx, dy);
                m_steps[d][p][k] = dy * m_stride + dx;
            }
    }
    m_check.direction = current;
}

sCell* cMatchHelper::checkCell(sCell& cell, eDirection direction)
{
    if (cell.m_chip == nullptr)
        return nullptr;
    if (m_prepared)
        return Check(cell, direction, DirectionIndex(direction), cell.m_chip->GetColor());
    Prepare();
    sCell* target = Check(cell, direction, DirectionIndex(direction), cell.m_chip->GetColor());
    m_prepared = false;
    return target;
}

sCell* cMatchHelper::Check(sCell& cell, eDirection direction, int index, int colour)
{
    m_check.direction = direction;
    m_check.column = cell.m_column;
    m_check.row = cell.m_row;
    // The patterns in their order, as cMatchCheck::willMatch tests them,
    // on the prepared grid.
    const int* at = m_colours.data() + (cell.m_row + kPad) * m_stride + cell.m_column + kPad;
    const int(*steps)[2] = m_steps[index];
    bool matches = false;
    for (int p = 0; p < 4 && !matches; ++p)
        matches = at[steps[p][0]] == colour && at[steps[p][1]] == colour;
    if (!matches)
        return nullptr;
    int dx = 0;
    int dy = 0;
    Step(direction, dx, dy);
    const int x = cell.m_column + dx;
    const int y = cell.m_row + dy;
    const int width = m_field->GetWidth();
    if (x < 0 || y < 0 || x >= width || y >= m_field->GetHeight())
        return nullptr;
    sCell* target = &m_field->GetCells()[static_cast<std::size_t>(x + y * width)];
    if (target->m_chip == nullptr || Blocked(target->m_chip))
        return nullptr;
    const int opposite = OppositeDirection(direction);
    if ((target->m_hintMask & opposite) != 0)
        return nullptr;
    target->m_hintMask |= opposite;
    m_marked = true;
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
    m_marked = false;
    Prepare();
    const int width = m_field->GetWidth();
    const int height = m_field->GetHeight();
    m_listed.assign(static_cast<std::size_t>(width * height), 0);
    m_found.resize(static_cast<std::size_t>(2 * width * height));
    std::vector<sCell>& cells = m_field->GetCells();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // Unlocked, with a chip that is neither steel nor blocked.
            const int colour = m_colours[static_cast<std::size_t>((y + kPad) * m_stride + x + kPad)];
            sCell& cell = cells[static_cast<std::size_t>(x + y * width)];
            if (colour < 0 || colour == CHIP_STEEL || Blocked(cell.m_chip))
                continue;
            for (int k = 0; k < 4; ++k) {
                const eDirection d = kDirections[k];
                sCell* target = Check(cell, d, k, colour);
                if (target == nullptr || target->m_locked)
                    continue;
                // One entry per swap, whichever of its chips moves.
                const sCell& first = d == DIRECTION_UP || d == DIRECTION_LEFT ? *target : cell;
                const bool vertical = d == DIRECTION_UP || d == DIRECTION_DOWN;
                const std::size_t at = static_cast<std::size_t>(first.m_column + first.m_row * width);
                const unsigned char bit = vertical ? 2 : 1;
                if ((m_listed[at] & bit) != 0)
                    continue;
                m_listed[at] |= bit;
                sMatchHint& hint = m_found[2 * at + (vertical ? 1 : 0)];
                hint.key = sMatchHint::MakeKey(cell, *target);
                hint.cell = &cell;
                hint.target = target;
                hint.direction = d;
            }
        }
    m_prepared = false;
    if (m_marked)
        ClearMasks();
    // In key order: by the swap's cell that comes later in column order,
    // then by the earlier one (the left neighbour before the upper).
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const std::size_t at = static_cast<std::size_t>(x + y * width);
            if (x > 0 && (m_listed[at - 1] & 1) != 0)
                out.push_back(m_found[2 * (at - 1)]);
            if (y > 0 && (m_listed[at - static_cast<std::size_t>(width)] & 2) != 0)
                out.push_back(m_found[2 * (at - static_cast<std::size_t>(width)) + 1]);
        }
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
