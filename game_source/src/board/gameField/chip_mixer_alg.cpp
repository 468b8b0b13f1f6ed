#include "chip_mixer_alg.h"

#include <algorithm>
#include <string>

#include "levels.h"
#include "match3_level.h"
#include "math_lib.h"
#include "profile.h"
#include "xml_parameters.h"

namespace {

bool IsEnabled(eChipColor colour)
{
    return Profile::m_active == nullptr || Profile::m_active->IsColorEnabled(colour);
}

const TimedLevelDesc* CurrentLevel()
{
    if (Profile::m_active == nullptr)
        return nullptr;
    return Singletone<Levels>::instance()->FindTimedById(Profile::m_active->GetLevel().m_levelNumber);
}

bool Has(const std::vector<cRandomChipEnumerator::sItem>& items, int colour)
{
    for (const cRandomChipEnumerator::sItem& item : items)
        if (item.m_color == colour)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// cRandomChipEnumerator

// Timed levels weigh each enabled colour by the level's description (1
// without one); a colour the player asked for ("global.spawnSpecificColor<c>")
// weighs "autoBalance/totemColorBalance"; a colour weighing nothing is left
// out until the game was completed once, and weighs 1 after that.  A player
// far behind on medals ("global.levelsWithoutMedals" above the stage + 5)
// gets 0.5 more of the heaviest colour.  Other modes weigh every enabled
// colour 1.
void cRandomChipEnumerator::Init(bool steel, unsigned include)
{
    m_items.clear();
    m_remaining.clear();
    Profile* profile = Profile::m_active;
    if (profile != nullptr && profile->GetLevel().m_mode == Match3Level::MODE_TIMED) {
        const int level = profile->GetLevel().m_levelNumber;
        const int completed = profile->GetVariableInt("global.gameCompletedCount");
        const TimedLevelDesc* desc = Singletone<Levels>::instance()->FindTimedById(level);
        for (int c = 0; c < CHIP_COLOR_COUNT; ++c) {
            const eChipColor colour = static_cast<eChipColor>(c);
            if (!IsEnabled(colour))
                continue;
            float weight = 1.f;
            if (desc != nullptr && static_cast<std::size_t>(c) < desc->probabilities.size())
                weight = desc->probabilities[static_cast<std::size_t>(c)];
            if (profile->GetVariableBool("global.spawnSpecificColor" + std::to_string(c)))
                weight = Singletone<XmlParameters>::instance()->GetFloat("autoBalance/totemColorBalance");
            if (weight <= 0.00001f) {
                if (completed == 0)
                    continue;
                weight = 1.f;
            }
            m_items.push_back(sItem{colour, weight});
        }
        if ((level - 1) / 8 + 5 < profile->GetVariableInt("global.levelsWithoutMedals") && !m_items.empty()) {
            sItem* heaviest = &m_items.front();
            for (sItem& item : m_items)
                if (item.m_weight > heaviest->m_weight)
                    heaviest = &item;
            heaviest->m_weight += 0.5f;
        }
    }
    // Other modes, and a timed level that left every colour out: every
    // enabled colour alike.
    if (m_items.empty())
        for (int c = 0; c < CHIP_COLOR_COUNT; ++c)
            if (IsEnabled(static_cast<eChipColor>(c)))
                m_items.push_back(sItem{static_cast<eChipColor>(c), 1.f});
    if (steel)
        m_items.push_back(sItem{CHIP_STEEL, 1.f});
    for (int c = 0; c < cChipMixerAlg::kColorPools; ++c)
        if ((include & (1u << c)) != 0 && !Has(m_items, c))
            m_items.push_back(sItem{static_cast<eChipColor>(c), 1.f});

    float sum = 0.f;
    for (const sItem& item : m_items)
        sum += item.m_weight;
    if (sum > 0.f)
        for (sItem& item : m_items)
            item.m_weight /= sum;
    std::stable_sort(m_items.begin(), m_items.end());
}

bool cRandomChipEnumerator::Draw(cChipType& t)
{
    if (m_remaining.empty()) {
        t = cChipType();
        return false;
    }
    const float r = math_lib::frand();
    std::size_t taken = m_remaining.size() - 1;
    float sum = 0.f;
    for (std::size_t i = 0; i + 1 < m_remaining.size(); ++i) {
        sum += m_remaining[i].m_weight;
        if (r < sum) {
            taken = i;
            break;
        }
    }
    t.m_color = m_remaining[taken].m_color;
    std::swap(m_remaining[taken], m_remaining.back());
    m_remaining.pop_back();
    return true;
}

void cRandomChipEnumerator::FirstColor(cChipType& t)
{
    m_remaining = m_items;
    Draw(t);
}

void cRandomChipEnumerator::NextColor(cChipType& t) { Draw(t); }

// ---------------------------------------------------------------------------
// cChipMixerAlg

cChipMixerAlg::cChipMixerAlg() : m_pools(kColorPools) { }

void cChipMixerAlg::Init(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_cells.resize(static_cast<std::size_t>(m_width * m_height));
}

void cChipMixerAlg::AddToPool(const sChip& chip)
{
    if (chip.m_color < 0 || chip.m_color >= kColorPools)
        return;
    m_pools[static_cast<std::size_t>(chip.m_color)].push_back(chip);
    ++m_pooledCount;
}

void cChipMixerAlg::PlaceSpecial(float blockedChance, float steelChance, float h)
{
    std::vector<std::size_t> empty;
    int specials = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        sChip& cell = m_cells[i];
        cell.m_mark = 0;
        if (cell.m_color == CHIP_STEEL || cell.m_blocked != 0)
            ++specials;
        if (cell.m_color == CHIP_EMPTY)
            empty.push_back(i);
    }
    // An entirely empty field goes without one in one refill of ten.
    if ((empty.size() == m_cells.size() && h < 0.1f) || empty.empty() || specials != 0)
        return;
    for (std::size_t tries = empty.size(); tries > 0 && !empty.empty(); --tries) {
        const float p = math_lib::frand();
        const int kind = p < blockedChance ? 1 : p < blockedChance + steelChance ? 2 : 0;
        const std::size_t pick = math_lib::rand() % empty.size();
        sChip& cell = m_cells[empty[pick]];
        empty.erase(empty.begin() + static_cast<std::ptrdiff_t>(pick));
        if (kind == 2) {
            cell.m_color = CHIP_STEEL;
            cell.m_blocked = 0;
        } else if (kind == 1) {
            cell.m_blocked = 1;  // filled below, as a blocked chip of its colour
        }
        if (kind != 0)
            return;
    }
}

bool cChipMixerAlg::FillCells()
{
    cMatcher<cChipMixerGridAccessor> matcher(cChipMixerGridAccessor{&m_cells, m_width, m_height});
    bool failed = false;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            sChip& cell = Cell(x, y);
            if (cell.m_color != CHIP_EMPTY)
                continue;
            const uint8_t blocked = cell.m_blocked;
            bool fits = false;
            cChipType t;
            for (m_enumerator.FirstColor(t); t.m_color != CHIP_EMPTY; m_enumerator.NextColor(t)) {
                sChip candidate;
                candidate.m_color = t.m_color;
                if (!m_refill) {
                    const std::vector<sChip>& pool = m_pools[static_cast<std::size_t>(t.m_color)];
                    if (pool.empty())
                        continue;
                    candidate = pool.back();
                }
                cell = candidate;
                cell.m_blocked = blocked;
                if (!matcher.CheckMatch(x, y)) {
                    fits = true;
                    break;
                }
            }
            failed = failed || !fits;
            if (!m_refill && cell.m_color != CHIP_EMPTY) {
                m_pools[static_cast<std::size_t>(cell.m_color)].pop_back();
                --m_pooledCount;
            }
        }
    return !failed;
}

void cChipMixerAlg::ReturnDealt()
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_savedCells[i].m_color == CHIP_EMPTY && m_cells[i].m_color != CHIP_EMPTY)
            AddToPool(m_cells[i]);
}

// Refill mode may first turn one empty cell into a steel chip or a blocked
// one, by the level's chances (none while the field holds either).  Then
// every empty cell, row by row, takes the first colour of a draw that makes
// no line through it (redistribution mode: the last pooled chip of that
// colour; colours without chips are passed over).  A cell that finds none
// keeps the last one tried, and the attempt starts again from the cells as
// they were, up to 102 times.
void cChipMixerAlg::Run()
{
    unsigned pooled = 0;
    for (int c = 0; c < kColorPools; ++c)
        if (!m_pools[static_cast<std::size_t>(c)].empty())
            pooled |= 1u << c;
    m_enumerator.Init(!m_refill, m_refill ? 0u : pooled);
    const TimedLevelDesc* level = CurrentLevel();
    const float blockedChance = level != nullptr ? level->blocked : 0.f;
    const float steelChance = level != nullptr ? level->steel : 0.f;
    const float h = math_lib::frand();
    m_savedCells = m_cells;
    for (m_attempts = 1;; ++m_attempts) {
        if (m_refill)
            PlaceSpecial(blockedChance, steelChance, h);
        if (FillCells() || m_attempts > kLastAttempt)
            return;
        ReturnDealt();
        m_cells = m_savedCells;
    }
}
