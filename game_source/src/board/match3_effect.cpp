/*
 * Runs one match from claim to explosion. Load finds the score centre, starts the bars, glows and
 * sound, and claims the cells through Claim, which also builds the chip shakes. Update then
 * advances blur and shakes until the clock passes the explosion time, calls Explode once, and
 * stops the effect when the down glow has ended. The list of claimed cells ties the steps
 * together: it is filled only in Load, and blur, glow and explosion work from it. Load must
 * therefore run before the first Update.
 */
#include "match3_effect.h"

#include <algorithm>
#include <cmath>

#include "board.h"
#include "chip.h"
#include "chip_model.h"
#include "game_field.h"
#include "layer_height.h"
#include "match3_settings.h"
#include "matcher.h"
#include "math_lib.h"
#include "platform_manager.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"

namespace v2 {

namespace {

constexpr float kVerticalRun = 1.5707964f;  // a column's bars turn by pi/2
constexpr int kPlatformWithoutShake = 6;

// Besides the shake, this decides whether the frenzy glow scene may be used.
bool ShakingPlatform() { return Singletone<PlatformManager>::instance()->GetTargetPlatform() != kPlatformWithoutShake; }

cChipModel* ModelOf(const sCell* cell)
{
    // The cast gives null for a chip whose model is of another type, so callers test the result
    // before using blur or tracking.
    return cell != nullptr && cell->m_chip != nullptr ? dynamic_cast<cChipModel*>(cell->m_chip->GetModel()) : nullptr;
}

// A pooled animation of the scene's template (or whole scene) under the
// board, at the placement, playing "match3_effect".
void StartAnimation(cBoard* board, const res_ptr<cSceneResource>& scene, const std::string* name,
                    const cMatrix4x4& placement)
{
    cGameEffectAnimationKey key = name != nullptr ? cGameEffectAnimationKey(board, scene, *name, true)
                                                  : cGameEffectAnimationKey(board, scene, true);
    cGameEffectAnimation* animation =
        board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>().Create(key);
    if (animation == nullptr)
        return;
    animation->geometry().SetLocalMatrix(placement);
    animation->Start(board, "match3_effect");
}

// Gives the value a random sign, so a shake offset falls on either side of the cell but not near
// its centre.
float Signed(float r) { return (math_lib::rand() & 1u) != 0 ? r : -r; }

}  // namespace

cMatch3::cMatch3(cBoard* board) : cGameEffect(board), m_settings(Singletone<cMatch3Settings>::instance()) { }

cMatch3::~cMatch3() = default;

// Goes by the clock and not by m_phase, so the field is released by time even if the match claimed
// no cell.
bool cMatch3::IsGameFieldUpdateBlocked() { return GetClock() < m_settings->m_explosionTime; }

void cMatch3::Load(const sMatch* match)
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    if (field == nullptr || board == nullptr || match == nullptr)
        return;
    // Kept for the whole effect: the bars, the glow and the final field shake follow the frenzy
    // state at loading, even if it changes before the explosion.
    m_frenzy = field->IsScoreFrenzy();
    m_speedFactor = m_settings->m_effectSpeed;

    auto position = [field](const sMatchCoord& c) {
        const sCell* cell = field->GetCell(c.x, c.y);
        return cell != nullptr ? cell->m_center : cVector3d();
    };
    // The score shows at the middle of a single run, at the crossing of two
    // and at the middle of the cells of any other shape.
    bool shaking = false;
    // Shaking is switched on only together with a centre from a single run or a crossing, so chips
    // in other shapes are claimed without it.
    bool centred = false;
    const std::vector<sMatch::tRun>& runs = match->m_runs;
    if (runs.size() == 1 && !runs[0].empty()) {
        m_center = (position(runs[0].front()) + position(runs[0].back())) * 0.5f;
        shaking = ShakingPlatform();
        centred = true;
    } else if (runs.size() == 2) {
        // If the two runs share several cells, the last shared one found becomes the centre; if
        // they share none, the average below is used.
        for (const sMatchCoord& a : runs[0])
            for (const sMatchCoord& b : runs[1])
                if (a == b) {
                    m_center = position(a);
                    shaking = ShakingPlatform();
                    centred = true;
                }
    }
    if (!centred) {
        std::vector<sMatchCoord> cells;
        for (const sMatch::tRun& run : runs)
            cells.insert(cells.end(), run.begin(), run.end());
        // Sorting brings equal coordinates together so that unique can drop them. Three runs of 3
        // with two shared cells give 7 cells, not 9, and a crossing does not pull the centre
        // towards itself.
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        cVector3d sum;
        for (const sMatchCoord& c : cells)
            sum = sum + position(c);
        if (!cells.empty())
            m_center = sum * (1.f / static_cast<float>(cells.size()));
    }

    res_ptr<cSceneResource> bars("match_three");
    m_claimed.reserve(8 * runs.size());
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    const std::string suffix = m_frenzy ? "_frenzy" : "";
    const std::string upper = "match_three/upper_lightning_parent" + suffix;
    const std::string lower = "match_three/lower_lightning_parent" + suffix;
    for (const sMatch::tRun& run : runs) {
        if (run.empty())
            continue;
        const cVector3d a = position(run.front());
        const cVector3d b = position(run.back());
        cMatrix4x4 turn;
        // Ends with nearly the same x mean a column: from (100, 50) to (100, 170) the bars turn by
        // pi/2 and sit at (100, 110).
        turn.BuildRotateZ(std::fabs(b.x - a.x) < 0.1f ? kVerticalRun : 0.f);
        const cVector3d middle = (a + b) * 0.5f;
        cMatrix4x4 placement = turn;
        placement.SetTranslation(cVector3d(middle.x, middle.y, layers->m_match3Glow));
        StartAnimation(board, bars, &upper, placement);
        placement.SetTranslation(cVector3d(middle.x, middle.y, layers->m_match3Chips));
        StartAnimation(board, bars, &lower, placement);
        // A cell shared by two runs comes here twice; the lock set the first time keeps it from
        // being claimed again.
        for (const sMatchCoord& c : run)
            Claim(field->GetCell(c.x, c.y), shaking);
    }

    // Copies, so each effect advances its own timers and leaves the shared settings unchanged.
    m_downGlow = m_settings->m_downGlow.m_animator;
    m_upGlow = m_settings->m_upGlow.m_animator;
    for (cSimpleAnimator* timer : {&m_downGlow, &m_upGlow}) {
        // Without a target the timers move nothing; the effect reads only whether the down glow is
        // still playing.
        timer->m_target = nullptr;
        timer->m_time = 0.f;
        timer->m_playing = true;
        timer->Update(0.f);
    }

    res_ptr<cSceneResource> glow(m_frenzy && ShakingPlatform() ? "match_three_glow_frenzy" : "match_three_glow");
    // Walks the claimed cells and not the runs, so a crossing gets one glow and a cell held by
    // another effect gets none from here.
    for (sCell* cell : m_claimed)
        StartAnimation(board, glow, nullptr, cMatrix4x4(cell->m_center));

    static const char* const kSounds[] = {"terminator0", "terminator1", "terminator2"};
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(kSounds[math_lib::rand() % 3]), false,
                                                     0.f, 1.f);
}

// A free cell is claimed once: locked, its chip's body off and, with the
// shake, its chip jumping around the cell every 0.02 s of the attraction
// time before it comes to rest on the cell.  A cell another effect holds is
// left to that effect; its chip still blurs.
void cMatch3::Claim(sCell* cell, bool shake)
{
    if (cell == nullptr)
        return;
    if (cChipModel* model = ModelOf(cell))
        model->SetTracking(true);
    if (cell->m_locked)
        return;
    m_claimed.push_back(cell);
    cell->m_locked = true;
    if (cell->m_chip == nullptr)
        return;
    cell->m_chip->EnablePhysics(false);
    if (!shake)
        return;
    const cVector3d p = cell->m_center;
    const float attraction = m_settings->m_attractionTime;
    // The chip is stored beside its cell so that Update can tell when the cell has received
    // another chip. The reference taken next holds only until the vector grows again.
    m_animators.push_back(sShake{cSimpleAnimator(), cell, cell->m_chip});
    cSimpleAnimator& a = m_animators.back().animator;
    a.m_target = cell->m_chip;
    a.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    a.m_colorMode = cSimpleAnimator::COLOR_NONE;
    a.m_keys.push_back(sSimpleAnimatorKey(0.f, cMatrix4x4(p)));
    if (attraction > 0.04f) {
        float time = 0.02f;
        // The jump's time trails next by 0.02 s, leaving a gap before the rest key. With an
        // attraction of 0.09 s the jumps fall at 0.02, 0.04 and 0.06, and the chip is back at
        // 0.09.
        for (float next = 0.04f; next < attraction; next += 0.02f, time += 0.02f) {
            const float dx = Signed(0.5f + 0.25f * math_lib::frand());
            const float dy = Signed(0.5f + 0.25f * math_lib::frand());
            a.m_keys.push_back(sSimpleAnimatorKey(time, cMatrix4x4(cVector3d(p.x + dx, p.y + dy, p.z))));
        }
    }
    // Ends on the exact centre, so the random offsets leave no displacement behind.
    a.m_keys.push_back(sSimpleAnimatorKey(attraction, cMatrix4x4(p)));
    a.m_playing = true;
    a.Update(0.f);
}

void cMatch3::Update(float dt)
{
    // The base update or the explosion may end this effect's life, so the guard is tested after
    // both before any member is touched.
    cLifeGuard life(this);
    cGameEffect::Update(dt);
    if (!life)
        return;
    const float step = GetFrameTime();
    if (m_phase == 1) {
        // Over once the down glow has run its course after the explosion
        // (a glow without keys has run from the start).
        if (!m_downGlow.m_playing) {
            DoStop();
            return;
        }
    } else {
        // The blur grows with the clock to its full 10 at 0.2 s; at 0.1 s it is 5.
        const float blur = 10.f * std::min(1.f, 5.f * GetClock());
        for (sCell* cell : m_claimed)
            if (cChipModel* model = ModelOf(cell))
                model->SetBlurScale(blur);
        for (auto it = m_animators.begin(); it != m_animators.end();) {
            // A chip that left its cell (another effect took it) is let go.
            if (it->cell->m_chip == it->chip)
                it->animator.Update(step);
            if (!it->animator.m_playing || it->cell->m_chip != it->chip)
                it = m_animators.erase(it);
            else
                ++it;
        }
        // After exploding, this frame still advances the glow timers; the stop test is first
        // reached in the next Update.
        if (GetClock() > m_settings->m_explosionTime) {
            Explode();
            if (!life)
                return;
        }
    }
    m_downGlow.Update(step);
    m_upGlow.Update(step);
}

void cMatch3::Explode()
{
    // The shakes go first, so no animator keeps pointing at a chip that is about to explode.
    m_animators.clear();
    cGameField* field = gameField();
    if (field != nullptr) {
        Scorer& scorer = field->GetScorer();
        // The cell count and the double-match id are set after the computation opens and before
        // the first chip explodes, so they are in place for all points of this match.
        scorer.BeginCompute();
        scorer.m_matchCellCount = static_cast<int>(m_claimed.size());
        scorer.SetDoubleMatch3(m_doubleMatchId);
        for (sCell* cell : m_claimed) {
            // A claimed cell may have lost its chip since Load; it still counts in
            // m_matchCellCount but explodes nothing.
            if (cell->m_chip == nullptr)
                continue;
            if (cChipModel* model = ModelOf(cell)) {
                model->SetTracking(false);
                model->ClearVelocity();
            }
            cell->m_chip->Explode(m_settings->m_chipExplosion, true);
        }
        // The computation is closed before the sand is told of the match, so a frenzy started by
        // that call comes after this match's scoring.
        scorer.EndCompute(m_center);
        if (iFieldSand* sand = field->GetParts().sand)
            sand->ScoreFrenzy(false);
        if (m_frenzy)
            if (iFieldShake* shake = field->GetParts().shake)
                shake->AddShake(1);
    }
    // Set even when there is no field, so Update does not call Explode again and can go on to stop
    // the effect.
    m_phase = 1;
}

}  // namespace v2
