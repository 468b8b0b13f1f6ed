#pragma once
// The orange totem (chip colour 3) gives the level more time.  Each
// activation takes an orange effect from the board's pool: after the delay
// of the totem's start object "orangeeffect_start" a particle trail flies
// from there to the board's clock, and when it lands while the level is
// played the level's clock is set back by the seconds of the parameter
// "orange_totem/l<level>_a<activation>_add" and the board plays
// "clock_add_time_effect".  Play goes on while the trail flies.
//
//     cOrangeTotemEffect* e = pool.Create(cOrangeTotemEffectKey(board));
//     e->m_delay = 0.4f;
//     e->m_seconds = 10.f;
//     e->Start(board, from);                // back to its pool once landed
//
// Game thread only (the pool may be filled where the board is built).
#include "game_effect.h"
#include "totem.h"
#include "totem_flight.h"

class cOrangeTotemEffect : public cManagableGameEffect {
public:
    // With its object from the root of "orange_totem_effect" (none without
    // the scene).
    explicit cOrangeTotemEffect(cBoard* board);

    // Places the effect's object at `start` and starts the effect.
    void Start(cGameObject* parent, const cVector3d& start);
    // The trail leaves for the clock.
    void OnDelayExpired() override;
    // The trail has landed: the time added while the level is played, the
    // effect back to its pool.
    void OnEmitterAnimationEnd(sFlyObjectDesc& desc);
    // Play goes on meanwhile.
    bool IsGameFieldUpdateBlocked() override { return false; }
    // Taken back: no flight is waited for any more.
    void OnRemove() override;

    cGameObject* GetEffectObject() const { return m_effectObject; }
    const cVector3d& GetStart() const { return m_start; }

    float m_seconds = 0.f;

protected:
    ~cOrangeTotemEffect() override;

private:
    cGameObject* m_effectObject = nullptr;
    cVector3d m_start;
    cFlightTicket m_ticket;
};

// The pool key of the orange effects: every one is like every other.
struct cOrangeTotemEffectKey {
    explicit cOrangeTotemEffectKey(cBoard* board) : m_board(board) { }

    cOrangeTotemEffect* Create() const { return new cOrangeTotemEffect(m_board); }
    bool operator<(const cOrangeTotemEffectKey&) const { return false; }

    cBoard* m_board;
};

class cOrangeTotem : public cTotem {
public:
    cOrangeTotem(const std::string& name, cGameObject* parent);

    // The figure, its start object, and two effects ready in the pool.
    void Load(int level) override;
    // One activation; without a start object, an effect object or a clock
    // it is counted and nothing flies (logged).
    void Activate() override;

    cGameObject* GetEffectStart() const { return m_effectStart; }

protected:
    ~cOrangeTotem() override;

private:
    cGameObject* m_effectStart = nullptr;
};
