/*
 * Blows up the cells around a dynamite in a wave that spreads from its centre. The bonus takes a
 * pooled effect for its level, places it on the cell and calls Start, which shakes the field,
 * throws shards and has a mask gather the cells into m_pending. Update then widens the wave frame
 * by frame and explodes the chips it reaches. Effects are reused, so Start and DoStart have to
 * clear the list and the radius of the previous blast.
 */
#include "dynamite.h"

#include <string>

#include "board.h"
#include "bonus_support.h"
#include "chip.h"
#include "fragment_animator.h"
#include "game_field.h"
#include "game_scene.h"
#include "layer_height.h"
#include "mask.h"
#include "phys_engine2d.h"
#include "scene_resource.h"

const char cDynamiteBonus::sm_typeKey[] = "dynamite_bonus";

namespace {

const char kScene[] = "dynamite_explosion";
const char kShards[] = "dynamite_explosion_shards";

// A part of the picture made from a template under the effect, flat at its
// depth; null without the template.
cGameObject* MakePart(const res_ptr<cSceneResource>& scene, const std::string& path, cGameObject* parent, float depth)
{
    // Paths are built from the level, for example
    // "dynamite_explosion/explosion_parent_2/explode_parent_01".
    const sObjectTemplate* t = scene->get_by_name(path, nullptr);
    if (t == nullptr)
        return nullptr;
    cGameObject* part = Singletone<cGameScene>::instance()->CreateObject(t, parent);
    if (part != nullptr)
        part->geometry().SetLocalMatrix(FlatAt(cVector3d(0.f, 0.f, depth)));
    return part;
}

}  // namespace

// ---------------------------------------------------------------------------
// cDynamiteBonus

void cDynamiteBonus::Score(sCell* cell)
{
    ScoreAtCell(cell);
}

void cDynamiteBonus::Apply(sCell* cell)
{
    cBoard* board = GetBoard();
    if (board != nullptr && cell != nullptr) {
        auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cDynamiteEffectKey>>();
        if (cDynamitEffect* effect = pool.Create(cDynamiteEffectKey(board, m_level))) {
            // Placed before Start, so the picture is already on the cell when its motion begins.
            // The parts bring their own depths, hence z is 0 here.
            effect->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(cell->m_center.x, cell->m_center.y, 0.f)));
            effect->Start(board, cell);
        }
    }
    // The bonus leaves even when no effect could be made.
    Remove();
}

// ---------------------------------------------------------------------------
// cDynamitEffect

cDynamitEffect::cDynamitEffect(cBoard* board, int level) : cManagableGameEffect(board), m_level(level)
{
    res_ptr<cSceneResource> scene(kScene);
    if (scene.empty() || scene->get() == nullptr)
        return;
    const std::string path = std::string(kScene) + "/explosion_parent_" + std::to_string(level);
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    // Back and front parts get separate depths from the layer table.
    m_first = MakePart(scene, path + "/explode_parent_01", this, layers->m_dynamiteBack);
    m_second = MakePart(scene, path + "/explode_parent_02", this, layers->m_dynamiteFront);
}

cDynamitEffect::~cDynamitEffect() = default;

void cDynamitEffect::Start(cGameObject* parent, sCell* cell)
{
    m_center = cell;
    // A reused effect starts from an empty list.
    m_pending.clear();
    cBoard* board = GetBoard();
    cGameField* field = gameField();
    if (cell != nullptr && field != nullptr) {
        // The shake is an optional part of the field, so it may be null.
        if (iFieldShake* shake = field->GetParts().shake)
            shake->AddShake(10);
        field->AddExplosion(cell->m_center * world_scale::g_PixelsToMeters, 10.f, 5.f);
    }
    PlayMotion(this, cBonus::kEffect);
    if (cell != nullptr && board != nullptr && board->GetCameraFragments() != nullptr)
        if (cFragmentPhysSimultor* shards = board->GetCameraFragments()->GetSimulator<cFragmentPhysSimultor>("phys")) {
            const cVector3d at(cell->m_center.x, cell->m_center.y, 0.f);
            shards->AttachAndApply(kShards, at, kShards, at);
        }
    if (cell != nullptr && field != nullptr)
        if (const cMask* mask =
                Singletone<cXmlDataManager<cMask>>::instance()->Find("dynamite_exp_" + std::to_string(m_level))) {
            // The functor gets the list to fill; the chips are exploded later, in Update, when the
            // wave arrives.
            sDynamiteMaskFunctor collect{field, cell, &m_pending};
            mask->ApplyMask(collect);
        }
    PlayBonusSound("tnt");
    DoStart(parent);
}

void cDynamitEffect::DoStart(cGameObject* parent)
{
    cManagableGameEffect::DoStart(parent);
    // Without this a reused effect would begin with its old, wide radius and set off all its cells
    // in the first frame.
    m_waveRadius = 0.f;
}

void cDynamitEffect::Update(float dt)
{
    cLifeGuard life(this);
    cManagableGameEffect::Update(dt);
    if (!life)
        return;
    const float t = GetFrameTime();
    cGameField* field = gameField();
    const cVector3d centre = m_center != nullptr ? m_center->m_center : cVector3d();
    for (std::size_t i = 0; i < m_pending.size();) {
        sCell* cell = m_pending[i];
        // A chip can vanish or its cell become locked before the wave arrives; such a cell is
        // dropped without an explosion.
        const bool gone = cell->m_chip == nullptr || cell->m_locked;
        // The comparison is strict, so at radius 0 even the centre cell, at distance 0, waits for
        // the next frame.
        const bool reached = !gone && (cell->m_center - centre).Length() < m_waveRadius;
        if (!gone && !reached) {
            ++i;
            continue;
        }
        // The last entry fills the gap, so i stays where it is and the moved cell is examined
        // next.
        m_pending[i] = m_pending.back();
        m_pending.pop_back();
        if (reached) {
            // Set before Explode so that it is in place for any score the explosion brings.
            if (field != nullptr)
                field->GetScorer().m_textSizeOffset = -2;
            cell->m_chip->Explode("match3", true);
            // Exploding may end this effect, and m_pending must not be read after that.
            if (!life)
                return;
        }
    }
    // Grows after the loop, by time and speed in metres turned into pixels, to match the cell
    // centres.
    m_waveRadius += t * kWaveSpeed * world_scale::g_MetersToPixels;
    // Both the picture and the wave must be done; cells still waiting keep the effect running
    // after its motion ends.
    if (!motion().IsPlaying() && !animation().IsPlaying() && m_pending.empty())
        DoStop();
}

bool cDynamitEffect::IsGameFieldUpdateBlocked()
{
    // While the effect motion plays, the field is held only until its time reaches kBlockTime.
    if (motion().IsPlaying(cBonus::kEffect))
        return motion().time(cBonus::kEffect) < kBlockTime;
    return true;
}
