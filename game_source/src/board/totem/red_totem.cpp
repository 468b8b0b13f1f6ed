/*
 * Throws comets from the figure at field cells ranked by how many chips a blast mask would cover
 * there, and explodes those chips on landing. Activate ranks the cells for the masks it needs,
 * then starts one pooled explosion per comet. Each explosion waits out its delay, launches its
 * comet, and on arrival shakes the board, applies its mask and plays its effect until Update finds
 * it finished. Kinds 0 and 1 differ in mask, blast point and explosion name. A ticket keeps a
 * comet of an earlier use from setting off a reused explosion.
 */
#include "red_totem.h"

#include <algorithm>
#include <cstdio>

#include "board.h"
#include "chip.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "game_scene.h"
#include "layer_height.h"
#include "log.h"
#include "mask.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "xml_parameters.h"

const char cRedTotem::kMaskName[] = "red_totem_exp_";

namespace {

const char kEffect[] = "effect";
const char kExplosionScene[] = "red_totem_explosion";

std::string Numbered(const char* prefix, int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%i", n);
    return prefix + std::string(text);
}

// Counts the free cells with chips a mask covers.
struct sCountFunctor {
    cGameField* m_field = nullptr;
    sCell* m_center = nullptr;
    int m_count = 0;

    // Uses the same test as the blast's functor, so the count is the number of chips that would
    // explode if the mask were applied now.
    void ApplyToCell(sCell* cell)
    {
        if (cell->m_chip != nullptr && !cell->m_locked)
            ++m_count;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// sRedTotemExplosionMaskFunctor

void sRedTotemExplosionMaskFunctor::ApplyToCell(sCell* cell)
{
    // Tested on landing, not at the throw: a cell emptied or locked while the comet flew is passed
    // over.
    if (cell != nullptr && cell->m_chip != nullptr && !cell->m_locked)
        cell->m_chip->Explode(m_explosion, "chip_frag03", m_point, true);
}

// ---------------------------------------------------------------------------
// cRedTotemExplosion

cRedTotemExplosion::cRedTotemExplosion(cBoard* board) : cManagableGameEffect(board) { }

cRedTotemExplosion::~cRedTotemExplosion() = default;

// The key's Create calls this for a new object. It builds the child parts, so a reused explosion
// goes through Start alone.
void cRedTotemExplosion::Load(int kind)
{
    m_kind = kind;
    res_ptr<cSceneResource> scene(kExplosionScene);
    if (scene.empty() || scene->get() == nullptr)
        return;
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    const struct {
        cGameObject** part;
        const char* name;
        float depth;
    } parts[] = {{&m_back, "red_totem_explosion/back_parent", layers->m_dynamiteBack},
                 {&m_front, "red_totem_explosion/front_parent", layers->m_dynamiteFront}};
    for (const auto& p : parts)
        if (const sObjectTemplate* t = scene->get_by_name(p.name, nullptr)) {
            *p.part = Singletone<cGameScene>::instance()->CreateObject(t, this);
            if (*p.part != nullptr)
                (*p.part)->geometry().SetLocalMatrix(
                    cMatrix4x4(cVector3d(0.f, 0.f, p.depth), cVector3d(1.f, 1.f, 0.01f)));
        }
}

void cRedTotemExplosion::Start(cGameObject* parent, const cVector3d& source, sCell* cell)
{
    m_arrived = false;
    m_source = source;
    m_cell = cell;
    m_point = cell != nullptr ? cell->m_center : cVector3d();
    // Kind 0 is centred between the cell and its diagonal neighbour: centres (100, 100) and (160,
    // 160) give (130, 130). Where GetCell finds no such neighbour, the cell's own centre stays.
    if (m_kind == 0 && cell != nullptr)
        if (cGameField* field = gameField())
            if (const sCell* next = field->GetCell(cell->m_column + 1, cell->m_row + 1))
                m_point = (cell->m_center + next->m_center) * 0.5f;
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(m_point.x, m_point.y, 0.f)));
    DoStart(parent);
}

void cRedTotemExplosion::OnDelayExpired()
{
    if (!m_arrived)
        SpawnComet();
}

void cRedTotemExplosion::SpawnComet()
{
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    // Without the scene the comet stays null and the trail flies alone, so the landing, and with
    // it the blast, still comes.
    cGameObject* comet = nullptr;
    res_ptr<cSceneResource> scene("red_totem_comet");
    if (!scene.empty() && scene->get() != nullptr) {
        comet = Singletone<cGameScene>::instance()->CreateObject(scene->get(), board);
        cTotem::PlayBoth(comet, kEffect);
    }
    cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", board);
    trail->SetResource("red_totem_comet");
    trail->animation().Play(kEffect);

    const cVector3d d(m_point.x - m_source.x, m_point.y - m_source.y, 0.f);
    const float length = d.Length();
    // A distance of almost zero is not divided by; d itself is used and leaves next to no sideways
    // push.
    const cVector3d u = length > 0.00001f ? d * (1.f / length) : d;
    const float side = math_lib::rand() % 2 == 1 ? -1.f : 1.f;
    const float speed = Singletone<XmlParameters>::instance()->GetFloat("red_totem/comet_speed") *
                        world_scale::g_MetersToPixels;
    // The push is a fifth of the distance at a right angle: d = (300, 400) has length 500 and u =
    // (0.6, 0.8), which gives (80, -60) or its opposite.
    const sSplineAnimatorCalc path =
        TotemPath(m_source, m_point, cVector3d(u.y, -u.x, 0.f) * (0.2f * length * side), speed);

    sFlyObjectDesc flight;
    flight.object = comet;
    flight.trail = trail;
    flight.onArrival = GuardedArrival(this, &cRedTotemExplosion::OnCometArrive);
    m_ticket.Issue(flight);
    board->GetFlyAnimator().Animate(flight, path);
    cTotem::PlaySound("totemred1");
}

void cRedTotemExplosion::OnCometArrive(sFlyObjectDesc& desc)
{
    if (!m_ticket.Take(desc))
        return;
    // From here on Update may end the effect once nothing plays; before this, nothing playing only
    // means that the comet has not landed.
    m_arrived = true;
    if (cBoard* board = cBoard::sm_this)
        board->AddShake(10);
    if (cGameField* field = gameField())
        if (m_cell != nullptr)
            field->AddExplosion(m_cell->m_center * world_scale::g_PixelsToMeters, 3.f, 1.f);
    cTotem::PlayBoth(this, kEffect);
    // Without a mask no chip explodes, yet the effect still plays and ends as usual.
    if (const cMask* mask = cRedTotem::FindMask(m_kind)) {
        sRedTotemExplosionMaskFunctor blast;
        blast.m_field = gameField();
        blast.m_center = m_cell;
        blast.m_point = cVector3d(m_point.x, m_point.y, 0.f);
        blast.m_explosion = Numbered("red_totem_", m_kind + 1);
        mask->ApplyMask(blast);
    }
    cTotem::PlaySound("totemred2");
}

void cRedTotemExplosion::Update(float dt)
{
    // The base update may delete this object, so the guard is asked before any member is touched
    // again.
    cLifeGuard life(this);
    cManagableGameEffect::Update(dt);
    if (!life)
        return;
    if (m_arrived && !motion().IsPlaying() && !animation().IsPlaying())
        DoStop();
}

bool cRedTotemExplosion::IsGameFieldUpdateBlocked()
{
    // Blocks through the delay and the flight, as "effect" starts only on landing, and then for
    // its first red_totem/delay seconds: with a delay of 0.5, a time of 0.3 still blocks and 0.6
    // does not.
    if (!motion().IsPlaying(kEffect))
        return true;
    return motion().time(kEffect) < Singletone<XmlParameters>::instance()->GetFloat("red_totem/delay");
}

void cRedTotemExplosion::OnRemove()
{
    m_ticket.Clear();
    cManagableGameEffect::OnRemove();
}

cRedTotemExplosion* cRedTotemExplosionKey::Create() const
{
    cRedTotemExplosion* explosion = new cRedTotemExplosion(m_board);
    explosion->Load(m_kind);
    return explosion;
}

// ---------------------------------------------------------------------------
// cRedTotem

cRedTotem::cRedTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_RED; }

cRedTotem::~cRedTotem() = default;

const cMask* cRedTotem::FindMask(int kind)
{
    return Singletone<cXmlDataManager<cMask>>::instance()->Find(Numbered(kMaskName, kind + 1));
}

void cRedTotem::Load(int level)
{
    // The starts are objects of the figure, so the old pointers go before the base loads the
    // level. If "totem_activate" is not found the list stays empty and Activate throws nothing.
    m_cometStarts.clear();
    cTotem::Load(level);
    if (cGameObject* activate = FindInFigure("totem_activate"))
        activate->children().FindChildren(m_cometStarts, "comet_start_", 1);
    if (cBoard* board = GetBoard(); board != nullptr && IsOwned()) {
        auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cRedTotemExplosionKey>>();
        pool.Cache(cRedTotemExplosionKey(board, 0), 10);
        pool.Cache(cRedTotemExplosionKey(board, 1), 10);
    }
}

void cRedTotem::FindCells(int kind, std::vector<sCellAccum>& out) const
{
    const cMask* mask = FindMask(kind);
    cBoard* board = GetBoard();
    if (mask == nullptr || board == nullptr)
        return;
    cGameField& field = board->GetGameField();
    const std::size_t first = out.size();
    // Each cell gets an entry, even with a count of 0, so nothing is added only when the mask, the
    // board or the cells are lacking.
    for (sCell& cell : field.GetCells()) {
        sCountFunctor count;
        count.m_field = &field;
        count.m_center = &cell;
        mask->ApplyMask(count);
        out.push_back(sCellAccum{&cell, count.m_count});
    }
    const std::size_t n = out.size() - first;
    // Shuffled before sorting so that cells the sort ranks as equal come in varying order. Entries
    // already in out before the call keep their places.
    for (std::size_t i = 0; i < n; ++i)
        std::swap(out[first + i], out[first + math_lib::rand() % n]);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

void cRedTotem::Activate()
{
    cTotem::Activate();
    cBoard* board = GetBoard();
    if (board == nullptr)
        return;
    // Level 1 throws 2 small comets, level 2 throws 4, level 3 throws 2 small and 2 big, level 4
    // throws 4 big. The second activation at level 3 counts as level 4; other levels throw none.
    const int level = GetLevel() == 3 && GetActivations() >= 2 ? 4 : GetLevel();
    const bool small = level >= 1 && level <= 3;
    const bool big = level == 3 || level == 4;
    if (!small && !big)
        return;
    if (m_cometStarts.empty() || (small && FindMask(0) == nullptr) || (big && FindMask(1) == nullptr)) {
        LOG_ERROR("the red totem lacks its comet starts or its masks; no comet flies");
        return;
    }
    std::vector<sCellAccum> smallTargets, bigTargets;
    if (small)
        FindCells(0, smallTargets);
    if (big)
        FindCells(1, bigTargets);
    if ((small && smallTargets.empty()) || (big && bigTargets.empty()))
        return;

    auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cRedTotemExplosionKey>>();
    const auto throwComet = [&](int step, int kind, const std::vector<sCellAccum>& targets, int k) {
        // Both indexes wrap: with 3 starts, steps 0 to 3 leave from 0, 1, 2 and 0, and with fewer
        // targets than comets some cells are aimed at again.
        const cGameObject* start = m_cometStarts[static_cast<std::size_t>(step) % m_cometStarts.size()];
        cRedTotemExplosion* explosion = pool.Create(cRedTotemExplosionKey(board, kind));
        if (explosion == nullptr)
            return;
        explosion->m_delay = ReadDelay(start);
        explosion->Start(board, StartPoint(start), targets[static_cast<std::size_t>(k) % targets.size()].cell);
    };
    if (level == 1 || level == 2) {
        for (int i = 0; i < 2 * level; ++i)
            throwComet(i, 0, smallTargets, i);
    } else if (level == 3) {
        // Both comets of a round share the step i, so they leave from the same start.
        for (int i = 0; i < 2; ++i) {
            throwComet(i, 0, smallTargets, i);
            throwComet(i, 1, bigTargets, i);
        }
    } else {
        for (int i = 0; i < 4; ++i)
            throwComet(i, 1, bigTargets, i);
    }
}
