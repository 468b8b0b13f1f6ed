#pragma once
// SpecialBonusPanel: the board's panel of special bonuses, the upgrades a
// player brings into a level.  A slot has a kind (SpecialBonusType), an
// upgrade level and charges; the slots are the board's scene objects
// "special_slot_1", "special_slot_2", ... up to the first missing number.
// Three kinds are used by tapping their slot; the others act by their level,
// which other parts of the board ask for.
//
//     panel.Init(board);                                      // the board's constructor
//     int level = panel.GetBonusLevel(SpecialBonusType::SUPER_TOTEM);
//     if (panel.m_slots[0].Use()) ...                         // one charge spent
//     panel.SaveToProfile();                                  // the level's end
//
// A slot starts empty (kind NONE, level 0, no charges).
#include <vector>

#include "panel_bonus_type.h"

class cBoard;
class cGameObject;

class SpecialBonusPanel {
public:
    struct Slot {
        cGameObject* m_object = nullptr;  // "special_slot_<n>"
        cGameObject* m_text = nullptr;    // shows the charges ("text"); may be null
        SpecialBonusType::en m_type = SpecialBonusType::NONE;
        int m_level = 0;
        int m_count = 0;  // charges left

        // Spends one charge: false without one.  The text shows the charges
        // left from 2 on and nothing below.
        bool Use();
    };

    SpecialBonusPanel() = default;

    // Binds the slots to the board's "special_slot_<n>" objects (slots kept
    // from before keep their kind, level and charges).
    void Init(cBoard* board);
    // The level of the first slot of that kind; 0 when none has it.
    int GetBonusLevel(SpecialBonusType::en type) const;
    // Writes every slot's charges into the active profile.
    void SaveToProfile() const;
    void Update(float dt);

    cBoard* GetBoard() const { return m_board; }

    std::vector<Slot> m_slots;

private:
    cBoard* m_board = nullptr;
};
