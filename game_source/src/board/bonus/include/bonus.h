#pragma once
// cBonus: a small scene object that rides on a chip and fires when the chip
// explodes.  Every kind derives from it and is made by name through the
// bonus factory (bonus_factory.h); the board keeps bonuses in its pool keyed
// by cBonusKey (name and upgrade level).  A bonus goes round one cycle:
//
//     in the pool (no parent)
//       -> taken (OnAdd), hung under a chip, Appear(): "bonus_appear" plays
//       -> working: "bonus_working" and "effect" loop
//       -> fired: Score(cell) inside the chip's scoring, Apply(cell)
//       -> Remove(): "bonus_disappear" plays
//       -> back in the pool (OnRemove)
//
//     cBonus* b = pool.Create(cBonusKey("dynamite_bonus", 3));   // the chip does this
//     b->children().SetOwner(jerker, false);
//     b->Appear();
//
// A bonus shows the object "level<n>" of its scene "<name>_level<n>" (made
// once per pooled object: each keeps the level of its key).  The name of the
// object is the kind's name.  Game thread only, except that the board fills
// its pools (Cache) on the thread that builds it.
#include <string>

#include "chip_color.h"
#include "game_object.h"
#include "object_manager.h"
#include "resource_manager.h"

class cBoard;
class cSceneResource;
struct sCell;

class cBonus : public cGameObject, public cManagableObject {
public:
    // The motions and animations of the cycle.
    static const char kAppear[];      // "bonus_appear"
    static const char kWorking[];     // "bonus_working"
    static const char kEffect[];      // "effect"
    static const char kDisappear[];   // "bonus_disappear"

    cBonus(const std::string& name, cGameObject* parent);

    // The kind's own part of loading (nothing in the base).
    virtual void Load();
    // Inside the scoring of the chip that carries the bonus (nothing in the
    // base).
    virtual void Score(sCell* cell);
    // Fires the bonus (the chip has left the cell); every kind ends with
    // Remove().
    virtual void Apply(sCell* cell) = 0;
    // Whether the chip is destroyed when the bonus fires (true in the base).
    virtual bool IsChipDestructionEnabled();

    // Handed out: neither appearing nor disappearing.
    void OnAdd() override;
    // Taken back: hangs under no parent, at its origin.
    void OnRemove() override;
    // The end of the appear and disappear animations, then the object.
    void Update(float dt) override;

    using cGameObject::Load;
    // Loads the level's object from the scene (once: the same level again
    // changes nothing), then the kind's own part.
    void Load(const res_ptr<cSceneResource>& scene, int level);
    // Plays "bonus_appear".
    void Appear();
    // Plays "bonus_disappear"; without it the bonus goes back to its pool at
    // once.
    void Remove();

    // The live board.
    static cBoard* GetBoard();
    // Fills the board's pools before a level: the offered kinds at the
    // player's levels (at least 1), and the effects they start.
    static void Cache(cBoard* board);

    int GetLevel() const { return m_level; }
    cGameObject* GetLevelObject() const { return m_levelObject; }
    bool IsAppearing() const { return m_appearing; }
    bool IsDisappearing() const { return m_disappearing; }

    // Handed over by the chip just before Apply: its colour, and whether
    // this is the blocking bonus.
    eChipColor m_chipColor = CHIP_EMPTY;
    bool m_blocking = false;

protected:
    ~cBonus() override;
    // Back to the pool that made it (deleted later when none did).
    void GiveBack();

    int m_level = 0;
    // The child showing the level (the blocking bonus puts its middle here).
    cGameObject* m_levelObject = nullptr;

private:
    bool m_appearing = false;
    bool m_disappearing = false;
};

// The kind the factory would make for an unknown name if it were asked to
// (it never is): fires nothing.
class cBonusDummy : public cBonus {
public:
    static const char sm_typeKey[];  // "bonus_dummy"
    cBonusDummy(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    void Apply(sCell*) override { }

protected:
    ~cBonusDummy() override = default;
};

// The key of the bonus pool: a kind's name and level, and the scene of that
// level ("<name>_level<level>").  Keys are ordered by level, then by name.
struct cBonusKey {
    cBonusKey(const std::string& name, int level);

    // A new bonus of the kind, loaded for the level; null when the factory
    // knows no such kind.
    cBonus* Create() const;
    bool operator<(const cBonusKey& other) const
    {
        if (m_level != other.m_level)
            return m_level < other.m_level;
        return m_name < other.m_name;
    }

    std::string m_name;
    res_ptr<cSceneResource> m_scene;
    int m_level;
};
