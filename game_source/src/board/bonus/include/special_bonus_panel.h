#pragma once
// SpecialBonusPanel: the board's panel of special bonuses, the upgrades a
// player brings into a level.  A slot has a kind (SpecialBonusType), an
// upgrade level and charges; the slots are the board's scene objects
// "special_slot_1", "special_slot_2", ... up to the first missing number.
// Three kinds are used by tapping their slot; the others act by their level,
// which the rest of the board asks for.
//
//     panel.Init(board);                                      // the board's constructor
//     int level = panel.GetBonusLevel(SpecialBonusType::SUPER_TOTEM);
//     if (panel.m_slots[0].Use()) ...                         // one charge spent
//     panel.SaveToProfile();                                  // the level's end
//
// A slot starts empty (kind NONE, level 0, no charges).
//
// A tap that begins on a slot of the three tapped kinds with a charge left
// spends the charge and fires the kind's effect at level 4 at once: three
// dynamite explosions on random chips, two linear explosions from (3, 3)
// and (4, 4), or colour discards of up to two different colours.  The
// board's input pass runs the panel's before the field's, so such a tap is
// the panel's.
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

    // The tap: the first slot of a tapped kind under a touch that began this
    // frame spends a charge and fires its effect; the slots after it are not
    // looked at.
    void DoProcessInput();
    // The tap effects, at level 4.
    void SpawnExplosionDetonator();
    void SpawnExplosionLinear();
    void SpawnExplosionDiscard();

    cBoard* GetBoard() const { return m_board; }

    std::vector<Slot> m_slots;

private:
    cBoard* m_board = nullptr;
};
