#pragma once
// Levels: the timed levels by id, read once from the XML resources "levels"
// and "medals": each level's medal scores, star score, chip colour weights,
// steel and blocked chip chances, sand leak factor and level file.  For the
// selected player it keeps a working copy whose scores are raised for the
// expert difficulty and by the auto-balance, which makes medals easier for a
// player who keeps missing them.
//
//     <levels medalMult="1.2" starMult="1.2">
//       <level id="1" file="" sandLeakFactor="1.0">
//         <medal value="1000"/> <medal value="2000"/> <medal value="3500"/>
//         <star value="5000"/>
//         <probability red="1.0" green="1.0" .../>      (chip names of chip_desc)
//         <bad_probability steel="0.0" blocked="0.05"/>
//       </level>
//     </levels>
//     <medals> <medal id="0" score="0"/> <medal id="1" score="1000"/> </medals>
//
//     const TimedLevelDesc* level = Singletone<Levels>::instance()->FindTimedById(id);
//     int medal = Singletone<Levels>::instance()->GetMedalId(score);
//
// XmlParametersCache: the crystals per crystal multiplier of the crystal
// receiver, from "match3/crystalMultiplier/l<m>".
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "singleton.h"

class cXmlNode;

struct TimedLevelDesc {
    static constexpr int32_t kEmptyId = -1000;

    std::vector<int32_t> medals;  // ascending; the last is the highest medal
    int32_t id = kEmptyId;
    int32_t star = 0;  // score of the level's star
    float sandLeakFactor = 1.f;
    float blocked = 0.f;  // chance of a blocked chip
    float steel = 0.f;    // chance of a steel chip
    bool chest = false;   // id > 2
    std::vector<float> probabilities;  // weights of chip colours 0..6
    std::string file;
};

class Levels : public Singletone<Levels> {
public:
    static constexpr std::size_t kInitialSlots = 1000;
    // Ids above this are refused (the list grows to 2 x id + 2 slots).
    static constexpr int32_t kMaxId = 65535;

    // Reads "levels" and "medals".
    Levels();

    // The level list from a "levels" root element (null: none), replacing
    // the loaded list; then the working list is the loaded one again.
    void LoadLevels(const cXmlNode* root);
    // The medal table from a "medals" root element (null: none).
    void LoadMedals(const cXmlNode* root);

    // The working list's entry; null for an empty slot or an id outside.
    const TimedLevelDesc* FindTimedById(int id) const;
    // The medal picture of a score: the highest medal whose score is
    // reached, the lowest medal below all, 1 without a table.
    int GetMedalId(int score) const;
    // Rebuilds the working list for the active profile.
    void RecomputeDifficulty();

    const std::vector<TimedLevelDesc>& GetLoaded() const { return m_loaded; }
    const std::vector<TimedLevelDesc>& GetWorking() const { return m_working; }
    const std::map<int32_t, int32_t>& GetMedalTable() const { return m_medalTable; }
    int GetDifficulty() const { return m_difficulty; }
    float GetMedalMultiplier() const { return m_medalMult; }
    float GetStarMultiplier() const { return m_starMult; }

private:
    std::vector<TimedLevelDesc> m_loaded;
    std::vector<TimedLevelDesc> m_working;
    std::map<int32_t, int32_t> m_medalTable;  // medal score -> medal id
    int32_t m_difficulty = 0;
    float m_medalMult = 1.f;
    float m_starMult = 1.f;
};

class XmlParametersCache : public Singletone<XmlParametersCache> {
public:
    // table[m]; 0 for m negative or beyond the table.
    int GetCrystalCountByMultiplier(int m);

private:
    void Build();

    bool m_built = false;
    std::vector<int32_t> m_crystals;
};
