#pragma once
// The yellow totem (chip colour 4) gives score.  Each activation starts an
// effect that, after the delay of the totem's start object "effect_parent",
// sends a golden trail from there to the board's score object in exactly one
// second; when it lands the points of the parameter
// "yellow_totem/l<level>_a<activation>_add" join the level's score
// directly (no multiplier, no score text), and from level 2 on the score
// frenzy starts as well.  Play goes on meanwhile.
//
//     cYellowTotemEffect* e = new cYellowTotemEffect(board);
//     e->m_start = from;  e->m_points = 500;  e->m_frenzy = true;
//     e->m_delay = 0.4f;
//     e->DoStart(board);                    // deletes itself once landed
//
// Game thread only.
#include "game_effect.h"
#include "totem.h"
#include "totem_flight.h"

class cYellowTotemEffect : public cGameEffect {
public:
    explicit cYellowTotemEffect(cBoard* board);

    // The trail leaves for the score.
    void OnDelayExpired() override;
    // Play goes on meanwhile.
    bool IsGameFieldUpdateBlocked() override { return false; }
    // The trail has landed: the points (and the frenzy), then the stop.
    virtual void OnArrive(sFlyObjectDesc& desc);

    cVector3d m_start;
    int m_points = 0;
    bool m_frenzy = false;

protected:
    ~cYellowTotemEffect() override;
};

class cYellowTotem : public cTotem {
public:
    cYellowTotem(const std::string& name, cGameObject* parent);

    // The figure and its start object.
    void Load(int level) override;
    // One activation; without a start object it is counted and nothing
    // flies (logged).
    void Activate() override;

    cGameObject* GetEffectStart() const { return m_effectStart; }

protected:
    ~cYellowTotem() override;

private:
    cGameObject* m_effectStart = nullptr;
};
