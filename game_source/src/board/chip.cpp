/*
 * Runs the life of a chip: its model, physics body, bonus and explosion. A cJerker sits between
 * the chip and its model and bonus, so wobble and floating move the pictures without touching the
 * chip's own matrix. OnAdd and OnRemove switch a pooled chip on and off, while Update pulls its
 * body towards the centre of its cell. Explode either removes a block and leaves the chip
 * standing, or shows the break, scores and clears the cell, in that order, because scoring still
 * needs the bonus and the cell.
 */
#include "chip.h"

#include <algorithm>
#include <cmath>

#include "board.h"
#include "board_parts.h"
#include "bonus.h"
#include "bonus_factory.h"
#include "bonus_support.h"
#include "chip_desc.h"
#include "chip_model.h"
#include "fragment_animator.h"
#include "game_effect.h"
#include "game_field.h"
#include "game_scene.h"
#include "gscene.h"
#include "layer_height.h"
#include "log.h"
#include "phys_engine2d.h"
#include "platform_manager.h"
#include "profile.h"
#include "sand_fragments.h"
#include "scene_resource.h"

namespace {

// The device on which chips neither wobble nor spring back.
constexpr int kStillPlatform = 6;

bool IsStillPlatform() { return Singletone<PlatformManager>::instance()->GetTargetPlatform() == kStillPlatform; }

void PlayBoth(cGameObject* object, const std::string& name)
{
    object->motion().Play(name);
    object->animation().Play(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// cJerker

cJerker::cJerker(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    m_floating.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    res_ptr<cSceneResource> plane("moving_plane");
    // Without the template m_plane is not set, and Update then uses only the floating matrix.
    if (!plane.empty() && plane->get() != nullptr)
        if (const sObjectTemplate* t = plane->get_by_name("moving_plane/moving_plane", nullptr))
            m_plane = Singletone<cGameScene>::instance()->CreateObject(t, this);
}

cJerker::~cJerker() = default;

void cJerker::Update(float dt)
{
    if (IsStillPlatform()) {
        cGameObject::Update(dt);
        return;
    }
    // The strength climbs while the chip is touched and sinks back at the same rate afterwards,
    // held between 0 and kMostWobble.
    m_wobble += (m_touched ? kRate : -kRate) * dt;
    m_wobble = std::min(std::max(m_wobble, 0.f), kMostWobble);
    // Cleared each frame; cChip::DoProcessInput has to set it again for as long as the touch rests
    // on the chip.
    m_touched = false;

    m_floating.Update(dt);
    cMatrix4x4 local;
    if (m_plane != nullptr && m_wobble > 0.f) {
        if (!m_plane->motion().IsPlaying("moving_plane"))
            m_plane->motion().Play("moving_plane");
        // Blends from no movement to the plane's full movement: at a strength of 0.5 each matrix
        // element lies halfway between identity and the plane's matrix.
        local = cMatrix4x4::Identity + (m_plane->geometry().GetLocalMatrix() - cMatrix4x4::Identity) * m_wobble;
    } else {
        local = m_floating.m_matrix;
    }
    // Removes the shift in depth, so that the movement cannot change what the chip is drawn in
    // front of.
    local.m[14] = 0.f;
    geometry().SetLocalMatrix(local);
    cGameObject::Update(dt);
}

// Builds a short random shake: six offsets of 3 units in random directions at times 1/14 to 6/14,
// about 0.07 to 0.43, between identity keys at 0 and 0.5. A call while one is playing changes
// nothing, so repeated calls do not restart it.
void cJerker::AddFloating()
{
    if (m_floating.m_playing)
        return;
    m_floating.Clear();
    m_floating.m_keys.emplace_back(0.f, cMatrix4x4::Identity);
    for (int k = 1; k <= 6; ++k) {
        cVector3d dir(2.f * math_lib::frand() - 1.f, 2.f * math_lib::frand() - 1.f, 0.f);
        const float length = dir.Length();
        // A draw that lands almost on the centre has no direction to normalise and is used as it
        // is, giving a tiny offset.
        if (length > 0.00001f)
            dir *= 1.f / length;
        m_floating.m_keys.emplace_back(k / 14.f, cMatrix4x4(dir * 3.f));
    }
    m_floating.m_keys.emplace_back(0.5f, cMatrix4x4::Identity);
    m_floating.m_playing = true;
    // A step of no time sets the matrix from the new keys at once, so nothing of an earlier run
    // shows.
    m_floating.Update(0.f);
}

// ---------------------------------------------------------------------------
// cChip

cChip::cChip(const std::string& name, cGameObject* parent) : cGameObject(name, parent), m_board(cBoard::sm_this)
{
    // No input through the scene's walk: the board hands the touch to the
    // chips on its field.
    SetEnable(false);
    m_jerker = new cJerker("jerker", this);
}

cChip::~cChip() = default;

// Chooses the model from the colour's description, then makes the body. Steel and the colours
// after it ignore the crystal request. When the resource, the description or the model name is
// missing, the chip still gets a model object, just an empty one.
void cChip::LoadObject(eChipColor colour, bool crystal)
{
    const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(colour);
    res_ptr<cSceneResource> chips("chips");
    const bool loaded = !chips.empty() && chips->get() != nullptr;
    std::string model;
    if (colour < CHIP_STEEL && crystal) {
        m_crystal = true;
        res_ptr<cSceneResource> area("chiparea");
        if (!area.empty() && area->get() != nullptr) {
            m_crystalEmitter = Singletone<cGameScene>::instance()->CreateObject(area->get(), m_jerker);
            if (m_crystalEmitter != nullptr)
                m_crystalEmitter->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(), cVector3d(1.f, 1.f, 0.01f)));
        }
        if (desc != nullptr)
            model = desc->m_crystalChipModel;
    } else if (desc != nullptr) {
        model = desc->m_chipModel;
    }
    LoadObject(loaded && !model.empty() ? chips->get_by_name("chips/" + model, nullptr) : nullptr);
    m_color = colour;
    CreatePhysics();
    // The body stays out of the simulation until OnAdd puts the chip on the field.
    if (m_actor)
        m_actor->SetActive(false);
}

void cChip::LoadObject(const sObjectTemplate* t)
{
    // The earlier model goes first, so loading a chip a second time does not leave two under the
    // jerker.
    cGameObject::Delete(m_model);
    m_model = new cChipModel("model", m_jerker);
    if (t != nullptr)
        m_model->Load(t);
    m_model->geometry().SetLocalMatrix(cMatrix4x4::Identity);
}

void cChip::OnAdd()
{
    if (m_actor)
        m_actor->SetActive(true);
    SetVisible(true);
    PlayBoth(this, "reset");
    if (m_model != nullptr)
        m_model->ClearVelocity();
    if (m_crystalEmitter != nullptr) {
        PlayBoth(m_crystalEmitter, "emitter");
        m_crystalEmitter->animation().SetLoop("emitter", true);
        // A random phase, shared by the motion and the animation, keeps neighbouring crystals from
        // glittering in step while each one's two parts stay together.
        const float progress = math_lib::frand();
        m_crystalEmitter->motion().SetProgress("emitter", progress);
        m_crystalEmitter->animation().SetProgress("emitter", progress);
        // Only the translation is replaced; the flattened scale given in LoadObject has to
        // survive.
        cMatrix4x4 at = m_crystalEmitter->geometry().GetLocalMatrix();
        at.SetTranslation(cVector3d(0.f, 0.f, -10.f));
        m_crystalEmitter->geometry().SetLocalMatrix(at);
    }
}

// Undoes what play has changed, so that the pool can hand the chip out again: no cell, no active
// body, no running emitter, no bonus. The model is made visible again although the chip is hidden,
// so a model hidden during play does not stay so in its next use.
void cChip::OnRemove()
{
    m_cell = nullptr;
    if (m_actor)
        m_actor->SetActive(false);
    SetVisible(false);
    if (m_model != nullptr)
        m_model->SetVisible(true);
    if (m_crystalEmitter != nullptr) {
        m_crystalEmitter->motion().Stop();
        m_crystalEmitter->animation().Stop();
    }
    RemoveBonus();
}

bool cChip::DoProcessInput()
{
    // Tests the touch against the model's shape and merely notes it for the jerker. Returning
    // false means the chip does not claim the touch.
    if (m_cell != nullptr && !m_cell->m_locked && m_model != nullptr &&
        m_model->geometry().collision().IsRayIntersect(m_model->get_ray()))
        m_jerker->m_touched = true;
    return false;
}

void cChip::Update(float dt)
{
    // The children's update may delete the chip, so its members are read only if the guard still
    // holds.
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life || IsStillPlatform() || m_cell == nullptr || !m_actor)
        return;
    b2Body* body = m_actor->GetBody();
    if (body == nullptr || !body->IsEnabled() || body->GetType() != b2_dynamicBody)
        return;
    body->SetAwake(true);
    const b2Vec2 target(m_cell->m_center.x * world_scale::g_PixelsToMeters,
                        m_cell->m_center.y * world_scale::g_PixelsToMeters);
    // The pull grows with the distance and is zero at the centre: 0.2 metres off gives a force of
    // 0.2 times kSpring. The damping set in CreatePhysics makes the swing die down.
    body->ApplyForceToCenter(kSpring * (target - body->GetPosition()), true);
}

// ---------------------------------------------------------------------------
// The explosion

void cChip::Explode(const std::string& settings, bool sand)
{
    // The burst is centred on the chip itself; callers that want the pieces thrown to one side use
    // the longer form with their own centre.
    const cVector3d at = geometry().GetLocalMatrix().GetTranslation();
    Explode(settings, "chip_frag04", cVector3d(at.x, at.y, 0.f), sand);
}

void cChip::Explode(const std::string& settings, const std::string& fragmentSet, const cVector3d& centre, bool sand)
{
    sCell* cell = m_cell;
    if (cell == nullptr) {
        LOG_ERROR("a chip off the field cannot explode");
        return;
    }
    Profile* profile = Profile::m_active;
    cBoard* board = m_board;

    // A blocked chip only loses its block; the block goes on the board, as
    // the chip may leave for its pool before it has gone.
    if (IsBlocked()) {
        if (profile != nullptr)
            profile->GetStat().AddBlockingRemoved();
        // Detaches the block, so IsBlocked is false from here on and the next Explode breaks the
        // chip itself.
        FireBonus(cell);
        // The chip stays in its cell, which becomes open to touches and to further explosions.
        cell->m_locked = false;
        return;
    }

    const cVector3d translation = geometry().GetLocalMatrix().GetTranslation();
    const cVector3d p(translation.x, translation.y, 0.f);
    // Sand needs the caller's wish and a mode other than puzzle; without a profile the wish alone
    // decides.
    const bool withSand = sand && (profile == nullptr || profile->GetLevel().m_mode != Match3Level::MODE_PUZZLE);
    const sBoardParts* parts = board != nullptr ? &board->GetParts() : nullptr;

    // The pieces it breaks into, in front of the field.
    const std::string name = Singletone<cChipDesc>::instance()->GetName(m_color);
    if (board != nullptr) {
        res_ptr<cSceneResource> chips("chips");
        // The fragment set is looked up by chip name plus set name first, so a chip without such
        // pieces goes without them instead of asking the simulator for a missing set.
        if (!chips.empty() && chips->get() != nullptr && chips->get_by_name("chips/" + name + fragmentSet, nullptr))
            board->GetFrontFragments()
                ->GetSimulator<cFragmentPhysSimultor>("phys")
                ->AttachAndApply(ChipFragmentSet(name, fragmentSet), p, settings, centre);
        board->GetBackFragments()->GetSimulator<cFragmentPhysSimultor>("phys");
    }

    // The flash, behind the field, flattened.
    {
        cMatrix4x4 m = geometry().GetLocalMatrix();
        // Only the depth is replaced; the scaling of the third row below squeezes the flash to a
        // hundredth in depth, so it stays flat behind the field.
        m.m[14] = Singletone<cLayerHeight>::instance()->m_backFragments;
        for (int i = 8; i < 11; ++i)
            m.m[i] *= 0.01f;
        res_ptr<cSceneResource> flash("chip_explode_effect");
        cMatrix4x4 turn;
        // A random turn about the view axis makes the first picture differ from one explosion to
        // the next; the second keeps the chip's own orientation.
        turn.BuildRotateZ(2.f * 3.14159265f * math_lib::frand());
        CreateAnim(flash, "chip_explode_effect/anim1", turn * m);
        CreateAnim(flash, "chip_explode_effect/anim2", m);
    }

    // The sand it pours.
    if (withSand && m_color <= CHIP_WHITE && parts != nullptr && parts->sand != nullptr) {
        parts->sand->Burst(SandFragmentSet(m_color), p, SandExplosionName(m_color), centre);
    }

    // The score: the chip, its bonus, its crystal.
    if (profile != nullptr) {
        ++profile->GetLevel().m_chipsDestroyed;
        profile->GetStat().AddChipDestructed();
    }
    iBoardScorer* scorer = parts != nullptr ? parts->scorer : nullptr;
    if (scorer != nullptr) {
        // The counts must lie between BeginCompute and EndCompute, which closes the sum at the
        // cell's centre.
        scorer->BeginCompute();
        scorer->CountChip();
    }
    if (m_bonus != nullptr) {
        // Score comes before the cell is cleared, while the bonus still belongs to the chip and
        // the cell pointer is still of use to it.
        m_bonus->Score(cell);
        if (scorer != nullptr)
            scorer->CountBonus();
    }
    if (scorer != nullptr) {
        if (m_crystal)
            scorer->CountCrystal();
        scorer->EndCompute(cell->m_center);
    }

    // Off the field: the crystal collected, the bonus fired, back to the pool.
    cell->Clear();
}

// ---------------------------------------------------------------------------
// Bonuses

bool cChip::IsBlocked() const { return m_bonus != nullptr && m_bonus->GetName() == cBonusFactory::kBlockBonus; }

// A block is held as a bonus, so blocking a chip replaces the bonus it carried, and unblocking
// removes the block without firing it. Asking for the state the chip already has does nothing.
void cChip::SetBlocked(bool blocked)
{
    if (blocked == IsBlocked())
        return;
    if (!blocked) {
        RemoveBonus();
        return;
    }
    const int level = Profile::m_active != nullptr ? Profile::m_active->bonusLevel(cBonusFactory::kBlockBonus) : 0;
    CreateBonus(cBonusFactory::kBlockBonus, std::max(1, level));
}

void cChip::CreateBonus(const std::string& name)
{
    // Without a profile, or with the kind at level 0 there, the bonus is made at level 1.
    const int level = Profile::m_active != nullptr ? Profile::m_active->bonusLevel(name) : 0;
    CreateBonus(name, std::max(1, level));
}

void cChip::CreateBonus(const std::string& name, int level)
{
    // A chip holds one bonus at most. The old one goes even if the new one then cannot be made,
    // which leaves the chip with none.
    RemoveBonus();
    if (m_board == nullptr)
        return;
    auto& pool = m_board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cBonusKey>>();
    cBonus* bonus = pool.Create(cBonusKey(name, level));
    if (bonus == nullptr)
        return;
    // Hung on the jerker, so the bonus wobbles together with the model.
    bonus->children().SetOwner(m_jerker, false);
    m_bonus = bonus;
    bonus->Appear();
}

void cChip::RemoveBonus()
{
    cBonus* bonus = m_bonus;
    if (bonus == nullptr)
        return;
    // Cleared before the bonus is given up, so that the chip does not point at it meanwhile. A
    // bonus with a manager goes back there; one without is deleted.
    m_bonus = nullptr;
    if (cBaseKeyObjectManager* pool = bonus->GetManager())
        pool->Destroy(bonus);
    else
        cGameObject::Delete(bonus);
}

void cChip::CollectBonus()
{
    // FireBonus uses the bonus without a check, so this test has to come first.
    if (m_bonus == nullptr || m_cell == nullptr)
        return;
    if (Profile* profile = Profile::m_active) {
        ++profile->GetLevel().m_bonusesCollected;
        profile->GetStat().AddBonusUsed();
    }
    // The chip goes back to its pool, hidden: the bonus plays out where it
    // stood.
    FireBonus(m_cell);
}

// Lets go of the bonus and applies it at the cell. The chip must have one: Explode gets here only
// for a blocked chip, and CollectBonus checks beforehand.
void cChip::FireBonus(sCell* cell)
{
    cBonus* bonus = m_bonus;
    bonus->m_chipColor = m_color;
    // Must be read before m_bonus is cleared, since IsBlocked looks at that pointer and would
    // otherwise report false.
    bonus->m_blocking = IsBlocked();
    m_bonus = nullptr;
    // Moved from the jerker to the effect root, so that hiding the chip or returning it to the
    // pool does not take the playing bonus along.
    if (m_board != nullptr)
        bonus->children().SetOwner(m_board->GetEffectRoot(), true);
    bonus->Apply(cell);
}

void cChip::CollectCrystal()
{
    if (!m_crystal)
        return;
    if (Profile* profile = Profile::m_active) {
        profile->GetLevel().CollectCrystal(m_color);
        profile->GetStat().AddCrystalCollected();
    }
    if (m_board != nullptr && m_board->GetParts().crystals != nullptr) {
        // Starts the flight from the model, which carries the jerker's movement, so the crystal
        // leaves from where it is seen; the matrix is turned into the board's space for the
        // animation.
        const cGameObject* from = m_model != nullptr ? static_cast<const cGameObject*>(m_model) : this;
        m_board->GetParts().crystals->AnimateCrystal(
            m_color, from->geometry().GetCurrentWorld() * m_board->geometry().inverse());
    }
}

// ---------------------------------------------------------------------------
// Physics

void cChip::CreatePhysics()
{
    // The actor is made even if no board or shape is found. It may then have no body, which is why
    // Update and EnablePhysics test GetBody.
    m_actor.reset(new cPhysActorImpl(this));
    if (m_board == nullptr)
        return;
    res_ptr<cGSceneResource> chips("chips");
    const cModel* shape =
        !chips.empty() && chips->scene() != nullptr ? chips->scene()->FindModel("g_chip_physics") : nullptr;
    if (shape == nullptr || !m_actor->CreateConvex(m_board->GetPhysScene(), shape))
        return;
    b2Body* body = m_actor->GetBody();
    if (body == nullptr)
        return;
    const cVector3d at = geometry().GetCurrentWorld().GetTranslation();
    body->SetTransform(b2Vec2(at.x * world_scale::g_PixelsToMeters, at.y * world_scale::g_PixelsToMeters), 0.f);
    body->SetLinearDamping(kDamping);
}

// Switching on first moves the body to where the chip is drawn and stops it. Otherwise it would
// resume at its old place with its old speed. Switching off leaves position and speed alone.
void cChip::EnablePhysics(bool on)
{
    if (!m_actor)
        return;
    if (b2Body* body = m_actor->GetBody())
        if (on) {
            const cVector3d at = geometry().GetLocalMatrix().GetTranslation();
            body->SetTransform(b2Vec2(at.x * world_scale::g_PixelsToMeters, at.y * world_scale::g_PixelsToMeters), 0.f);
            body->SetLinearVelocity(b2Vec2(0.f, 0.f));
            body->SetAngularVelocity(0.f);
        }
    m_actor->SetActive(on);
}

// ---------------------------------------------------------------------------
// cChipKey

cChip* cChipKey::Create() const
{
    // The key's board supplies only the parent here; the chip takes its own board pointer from
    // cBoard::sm_this in its constructor.
    cGameObject* parent = m_board != nullptr ? m_board->GetChipRoot() : nullptr;
    cChip* chip = new cChip("chip", parent);
    chip->LoadObject(m_color, m_crystal);
    return chip;
}

// ---------------------------------------------------------------------------
// Free helpers

cGameEffectAnimation* CreateAnim(const res_ptr<cSceneResource>& scene, const std::string& templateName,
                                 const cMatrix4x4& matrix)
{
    cBoard* board = cBoard::sm_this;
    // Returns null without a board, a loaded scene or an animation, so callers have to check
    // before using the result.
    if (board == nullptr || scene.empty() || scene->get() == nullptr)
        return nullptr;
    cGameEffectAnimation* anim = TakeAnimation(board, scene, templateName.c_str(), matrix);
    if (anim != nullptr)
        anim->Start(board->GetEffectRoot(), "effect");
    return anim;
}

// Sets "filter" on the object and its whole subtree, noting the previous value of each in
// "__old_filter". That note is rewritten on every call, so it holds the value from just before the
// latest one.
void SetFilterRec(cGameObject* object, bool on)
{
    if (object == nullptr)
        return;
    std::string old;
    object->properties().GetVariable("filter", old);
    object->properties().SetVariable("__old_filter", old);
    object->properties().SetVariable("filter", on ? "true" : "false");
    for (std::size_t i = 0; i < object->children().size(); ++i)
        SetFilterRec(object->children()[i], on);
}
