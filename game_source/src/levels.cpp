/*
 * Turns level and medal XML into tables and answers lookups from them. Levels are stored by id in
 * a loaded list that stays as read, and lookups go to a working list derived from it.
 * RecomputeDifficulty rebuilds the working list from the active profile's variables and balance
 * steps, so it has to run again after a reload or when those values change. The same call stores
 * the difficulty that GetMedalId uses. The crystal table at the end is separate and fills itself
 * on first use.
 */
#include "levels.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game_core_hooks.h"
#include "log.h"
#include "math_lib.h"
#include "profile.h"
#include "resource_manager.h"
#include "xml.h"
#include "xml_parameters.h"
#include "xml_resource.h"

namespace {

const cXmlNode* Attribute(const cXmlNode* node, const char* name) { return node->find_attrib(name); }

// The fallback covers only an absent attribute; one that is present always goes through the text
// conversion, whatever it holds.
int IntAttribute(const cXmlNode* node, const char* name, int fallback)
{
    const cXmlNode* a = Attribute(node, name);
    return a != nullptr ? XmlParameterText::ToInt(a->value) : fallback;
}

float FloatAttribute(const cXmlNode* node, const char* name, float fallback)
{
    const cXmlNode* a = Attribute(node, name);
    return a != nullptr ? XmlParameterText::ToFloat(a->value) : fallback;
}

// A level multiplier: 1.0 when missing; a value that is no positive number
// would empty the medals and divide by zero, so it counts as 1.0 as well.
float Multiplier(const cXmlNode* root, const char* name)
{
    const cXmlNode* a = Attribute(root, name);
    if (a == nullptr)
        return 1.f;
    const float value = XmlParameterText::ToFloat(a->value);
    // The negated comparison also catches NaN, which a plain value <= 0 test would let through.
    if (!(value > 0.f) || !std::isfinite(value)) {
        LOG_ERROR("levels: %s=\"%s\" is no positive number; 1.0 is used", name, a->value.c_str());
        return 1.f;
    }
    return value;
}

// Without the hook the name is empty, which ReadLevel turns into a weight of 1.
std::string ChipName(int colour)
{
    return GetGameCoreHooks().chip_name != nullptr ? GetGameCoreHooks().chip_name(colour) : std::string();
}

// A missing id becomes 0, not kEmptyId, so such a level lands in slot 0. Child elements with other
// names are ignored.
TimedLevelDesc ReadLevel(const cXmlNode* element)
{
    TimedLevelDesc desc;
    desc.id = IntAttribute(element, "id", 0);
    if (const cXmlNode* file = Attribute(element, "file"))
        desc.file = file->value;
    desc.sandLeakFactor = FloatAttribute(element, "sandLeakFactor", 1.f);
    // Filled up front so that a level without a probability element still has one weight per
    // colour.
    desc.probabilities.assign(CHIP_COLOR_COUNT, 1.f);
    for (const cXmlNode* child = element->first_child(); child != nullptr; child = child->next()) {
        if (child->name == "medal") {
            desc.medals.push_back(IntAttribute(child, "value", 0));
        } else if (child->name == "star") {
            desc.star = IntAttribute(child, "value", 0);
        } else if (child->name == "probability") {
            for (int c = 0; c < CHIP_COLOR_COUNT; ++c) {
                const std::string chip = ChipName(c);
                desc.probabilities[static_cast<std::size_t>(c)] =
                    chip.empty() ? 1.f : FloatAttribute(child, chip.c_str(), 1.f);
            }
        } else if (child->name == "bad_probability") {
            desc.steel = FloatAttribute(child, "steel", 0.f);
            desc.blocked = FloatAttribute(child, "blocked", 0.f);
        }
    }
    // The balancing code takes front() as the lowest medal and back() as the highest, so the order
    // in the XML must not matter.
    std::sort(desc.medals.begin(), desc.medals.end());
    desc.chest = desc.id > 2;
    return desc;
}

// Float products truncated toward zero, kept within int32.
int32_t Trunc(double value) { return math_lib::TruncateToInt32(value); }

}  // namespace

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

Levels::Levels()
{
    {
        res_ptr<cXmlResource> levels;
        levels = "levels";
        if (levels.empty())
            LOG_WARNING("levels: the resource \"levels\" is missing; there are no timed levels");
        LoadLevels(levels.empty() ? nullptr : levels->root());
    }
    res_ptr<cXmlResource> medals;
    medals = "medals";
    if (medals.empty())
        LOG_WARNING("levels: the resource \"medals\" is missing; every score gets medal 1");
    LoadMedals(medals.empty() ? nullptr : medals->root());
}

// Everything is copied out of the XML, so root need not outlive the call. Both multipliers return
// to 1 first, so a null root leaves only empty slots and neutral factors.
void Levels::LoadLevels(const cXmlNode* root)
{
    m_loaded.assign(kInitialSlots, TimedLevelDesc());
    m_medalMult = 1.f;
    m_starMult = 1.f;
    if (root != nullptr) {
        m_medalMult = Multiplier(root, "medalMult");
        m_starMult = Multiplier(root, "starMult");
        for (const cXmlNode* element = root->first_child(); element != nullptr; element = element->next()) {
            TimedLevelDesc desc = ReadLevel(element);
            if (desc.id < 0)
                continue;
            if (desc.id > kMaxId) {
                LOG_ERROR("levels: level id %d is above %d; the level is dropped", desc.id, kMaxId);
                continue;
            }
            const std::size_t slot = static_cast<std::size_t>(desc.id);
            // Growing past the id keeps the slot index equal to the id: id 1000 does not fit 1000
            // slots, so the list becomes 2002 long. A repeated id overwrites the earlier level.
            if (slot >= m_loaded.size())
                m_loaded.resize(2 * slot + 2);
            m_loaded[slot] = std::move(desc);
        }
    }
    m_working = m_loaded;
}

void Levels::LoadMedals(const cXmlNode* root)
{
    m_medalTable.clear();
    if (root == nullptr)
        return;
    // emplace keeps the first entry when two medals share a score.
    for (const cXmlNode* element = root->first_child(); element != nullptr; element = element->next())
        m_medalTable.emplace(IntAttribute(element, "score", 0), IntAttribute(element, "id", 0));
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

const TimedLevelDesc* Levels::FindTimedById(int id) const
{
    if (id < 0 || static_cast<std::size_t>(id) >= m_working.size())
        return nullptr;
    const TimedLevelDesc& desc = m_working[static_cast<std::size_t>(id)];
    return desc.id == TimedLevelDesc::kEmptyId ? nullptr : &desc;
}

int Levels::GetMedalId(int score) const
{
    if (m_medalTable.empty())
        return 1;
    // The table holds unraised scores, so on expert the score is scaled down instead: with a
    // multiplier of 1.2, 1300 is looked up as 1083.
    if (m_difficulty == 1)
        score = Trunc(score / static_cast<double>(m_medalMult));
    // upper_bound finds the first medal above the score, and the one before it is the medal
    // reached. With medals at 0 and 1000, 999 gives the first and 1000 the second.
    const auto above = m_medalTable.upper_bound(score);
    if (above == m_medalTable.begin())
        return m_medalTable.begin()->second;  // below every medal: the lowest
    return std::prev(above)->second;
}

// ---------------------------------------------------------------------------
// Difficulty and auto-balance
// ---------------------------------------------------------------------------

void Levels::RecomputeDifficulty()
{
    const Profile* profile = Profile::m_active;
    const int modifier = profile != nullptr ? profile->GetVariableInt("global.difficultyModifier") : 0;
    m_difficulty = profile != nullptr ? profile->GetVariableInt("global.difficultyLevel") : 0;
    const double f = std::pow(1.5, modifier);

    // Starting from the loaded list keeps repeated calls from stacking one raise on another.
    m_working = m_loaded;
    if (m_difficulty == 1) {
        for (TimedLevelDesc& desc : m_working) {
            // Truncated after each factor: a medal of 1000 with multiplier 1.2 and modifier 1
            // becomes 1200, then 1800.
            for (int32_t& medal : desc.medals)
                medal = Trunc(f * Trunc(static_cast<double>(m_medalMult * static_cast<float>(medal))));
            desc.star = Trunc(f * Trunc(static_cast<double>(m_starMult * static_cast<float>(desc.star))));
        }
    }

    XmlParameters* params = Singletone<XmlParameters>::instance();
    const float min_balance = params->GetFloat("autoBalance/minBalance");
    const std::string kind = m_difficulty == 1 ? "autoBalance/multiplierHigh/stage" : "autoBalance/multiplierLow/stage";
    std::set<int> unbalanced;
    for (TimedLevelDesc& desc : m_working) {
        // Skips empty slots too, and guards the front() and back() calls below.
        if (desc.medals.empty())
            continue;
        // Eight levels to a stage: ids 1 to 8 give stage 1, id 9 gives stage 2.
        const int stage = (desc.id - 1) / 8 + 1;
        const int mult = params->GetInt(kind + std::to_string(stage));
        const float final_mult = params->GetFloat("autoBalance/finalMultiplier/stage" + std::to_string(stage));
        if (mult == 0) {
            // No step size for the stage: its levels stay as they are.
            if (unbalanced.insert(stage).second)
                LOG_WARNING("levels: %s%d is missing or 0; the levels of stage %d are not balanced", kind.c_str(),
                            stage, stage);
            continue;
        }
        const int32_t lowest = desc.medals.front();
        // w counts steps of mult points, and this quotient is its lower limit. With minBalance
        // 0.5, a lowest medal of 1000 and mult 50 it is -10, so a saved step of -14 counts as -10
        // and takes off 500 points.
        int32_t w = (Trunc(static_cast<double>(min_balance * static_cast<float>(lowest))) - lowest) / mult;
        if (profile != nullptr)
            w = std::max(w, static_cast<int32_t>(profile->GetAutoBalanceValue(desc.id)));
        const int32_t v = Trunc(static_cast<double>(w) * mult);
        int32_t top = v;
        // A raise may weigh more on the top medal and the star. With v = 125 and a final
        // multiplier of 1.5, g is 187, cut to 185, a multiple of 5; max keeps it from falling
        // below v.
        if (w > 0) {
            int32_t g = Trunc(static_cast<double>(final_mult * static_cast<float>(v)));
            g -= (g % 10) % 5;
            top = std::max(g, v);
        }
        // Stops before the last medal, which gets top instead of v; a lone medal therefore gets
        // only top. Adding in double lets Trunc limit a sum that would overflow int32.
        for (std::size_t i = 0; i + 1 < desc.medals.size(); ++i)
            desc.medals[i] = Trunc(static_cast<double>(desc.medals[i]) + v);
        desc.medals.back() = Trunc(static_cast<double>(desc.medals.back()) + top);
        desc.star = Trunc(static_cast<double>(desc.star) + top);
    }
}

// ---------------------------------------------------------------------------
// Crystal table
// ---------------------------------------------------------------------------

void XmlParametersCache::Build()
{
    m_built = true;
    // Two zero entries for multipliers 0 and 1 make the index equal the multiplier.
    m_crystals.assign(2, 0);
    XmlParameters* params = Singletone<XmlParameters>::instance();
    for (int i = 2; i <= 99; ++i) {
        const int count = params->GetInt("match3/crystalMultiplier/l" + std::to_string(i));
        // The first missing or zero parameter ends the table, so values after a gap are not read.
        if (count == 0)
            break;
        m_crystals.push_back(count);
    }
}

int XmlParametersCache::GetCrystalCountByMultiplier(int m)
{
    // Built once: parameters changed after the first call have no effect here.
    if (!m_built)
        Build();
    if (m < 0 || static_cast<std::size_t>(m) >= m_crystals.size())
        return 0;
    return m_crystals[static_cast<std::size_t>(m)];
}
