#pragma once
// v2::cMatch3: the board effect that destroys one completed match.  It
// claims and locks the match's free cells, shows two lightning bars along
// every run (scene "match_three", templates "upper_lightning_parent" and
// "lower_lightning_parent", "_frenzy" ones during the score frenzy) and a
// glow on every claimed cell ("match_three_glow[_frenzy]"), all playing
// their "match3_effect" motion, plays one of the sounds "terminator0" to
// "terminator2", shakes the claimed chips with a motion blur, and once its
// own time passes the settings' explosion time explodes the claimed chips
// inside one computation of the field's scorer, scored at the match's
// centre.  Until then it holds the field back (no falls, no refill, no
// cascade check); afterwards it lingers until its down-glow timer has run.
//
//     v2::cMatch3* effect = new v2::cMatch3(board);   // the field's matcher
//     effect->Load(match);
//     effect->DoStart(board);
//     effect->m_tag = 11;
//     ...
//     effect->m_doubleMatchId = id;      // a swap's second match: scored as a double
//
// Its time runs at the settings' "effect_speed" (v2::cMatch3Settings).
// Game thread only.
#include <vector>

#include "game_effect.h"
#include "simple_animator.h"

class cChip;
struct sCell;
struct sMatch;

namespace v2 {

class cMatch3Settings;

class cMatch3 : public cGameEffect {
public:
    static constexpr int kTag = 11;

    explicit cMatch3(cBoard* board);

    // Prepares the effect from the match, before it starts.
    void Load(const sMatch* match);
    // One frame of the effect's time.
    void Update(float dt) override;
    // Until the explosion.
    bool IsGameFieldUpdateBlocked() override;

    // 0 attracting, 1 exploded.
    int GetPhase() const { return m_phase; }
    const cVector3d& GetCenter() const { return m_center; }
    const std::vector<sCell*>& GetClaimedCells() const { return m_claimed; }
    std::size_t GetShakingCount() const { return m_animators.size(); }
    bool IsFrenzy() const { return m_frenzy; }

    // The id both effects of one swap's two matches share (0: none).
    int m_doubleMatchId = 0;

protected:
    ~cMatch3() override;

private:
    // The shake of one claimed chip, as long as it stays on its cell.
    struct sShake {
        cSimpleAnimator animator;
        sCell* cell;
        cChip* chip;
    };

    void Claim(sCell* cell, bool shake);
    void Explode();

    int m_phase = 0;
    cVector3d m_center;
    std::vector<sShake> m_animators;
    std::vector<sCell*> m_claimed;
    cSimpleAnimator m_downGlow;
    cSimpleAnimator m_upGlow;
    bool m_frenzy = false;
    const cMatch3Settings* m_settings;
};

}  // namespace v2
