#include "board.h"

#include <algorithm>
#include <cmath>

#include "bonus.h"
#include "chip.h"
#include "chip_desc.h"
#include "chip_model.h"
#include "game_effect.h"
#include "layer_height.h"
#include "match3_settings.h"
#include "platform_manager.h"
#include "profile.h"
#include "sand_fragments.h"
#include "scene_resource.h"
#include "screen_format.h"

cBoard* cBoard::sm_this = nullptr;

cBoard::cBoard(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    sm_this = this;
    m_physScene.SetStep(kPhysicsStep);
    Singletone<cPhysEngine2D>::instance()->SetCurrentScene(&m_physScene);
    {
        res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(name);
        if (scene && scene->get() != nullptr)
            Load(scene->get());
    }
    m_frameParent = children().FindChild("frame_parent");
    m_clock = children().FindChildRec("clock");
    m_score = children().FindChildRec("yellow_totem_end");

    // The fragment animators, flat (z scaled by 0.01) at their depths.
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    const struct {
        cFragmentAnimator** animator;
        const char* name;
        float depth;
    } animators[] = {{&m_backFragments, "back_fragments", layers->m_backFragments},
                     {&m_frontFragments, "front_fragments", layers->m_frontFragments},
                     {&m_cameraFragments, "camera_fragments", layers->m_cameraFragments}};
    for (const auto& a : animators) {
        *a.animator = new cFragmentAnimator(a.name, this);
        (*a.animator)->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, a.depth), cVector3d(1.f, 1.f, 0.01f)));
    }
    // The sand's pieces and grains behind the field, landing on "sand_y".
    cFragmentPreSandSimultor* presand = m_backFragments->GetSimulator<cFragmentPreSandSimultor>("presand");
    if (cGameObject* line = children().FindChildRec("sand_y")) {
        const float floor = line->geometry().GetLocalMatrix().GetTranslation().y;
        presand->SetFloorHeight(floor);
        presand->GetSand()->SetFloorHeight(floor);
    }
    m_sand.reset(new cSand(this, MakeCallback(this, &cBoard::OnSandChangeState), nullptr));
    m_parts.sand = presand;

    m_gameField.init(this);
    if (cGameObject* start = children().FindChildRec("grid_start")) {
        // The board may still be without its parent (the loading thread):
        // the world placement its chain gives now.
        const cVector3d at = start->geometry().GetCurrentWorld().GetTranslation();
        const cVector3d step = start->geometry().GetLocalBBox().GetSize();
        m_gameField.InitGrid(cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_field), step);
    }
    m_crystalReceiver.Init(this, children().FindChildRec("crystal_receiver"));
    m_parts.crystals = &m_crystalReceiver;
    // What the field asks of the level's other parts.
    sFieldParts& field = m_gameField.GetParts();
    field.sand = m_sand.get();
    field.crystals = &m_crystalReceiver;
    field.shake = this;
    m_specialBonusPanel.Init(this);
}

cBoard::~cBoard()
{
    if (sm_this == this)
        sm_this = nullptr;
    if (cPhysEngine2D::m_bReady) {
        cPhysEngine2D* engine = Singletone<cPhysEngine2D>::instance();
        if (engine->GetCurrentScene() == &m_physScene)
            engine->SetCurrentScene(nullptr);
    }
}

bool cBoard::DoProcessInput()
{
    cLifeGuard life(this);
    const bool modal = cGameForm::DoProcessInput();
    if (!life)
        return modal;
    // A tap on the special-bonus panel is the panel's before the field sees it.
    if (IsRunning())
        m_specialBonusPanel.DoProcessInput();
    for (sCell& cell : m_gameField.GetCells())
        if (cell.m_chip != nullptr)
            cell.m_chip->DoProcessInput();
    if (IsRunning())
        m_gameField.DoProcessInput();
    return modal;
}

void cBoard::CacheData()
{
    cFragmentPhysSimultor* front = m_frontFragments->GetSimulator<cFragmentPhysSimultor>("phys");
    for (int colour = CHIP_RED; colour <= CHIP_STEEL; ++colour)
        if (Profile::m_active == nullptr || Profile::m_active->IsColorEnabled(static_cast<eChipColor>(colour)))
            CacheChipFragments(front, Singletone<cChipDesc>::instance()->GetName(colour));
    // The pieces exploding chips pour onto the sand.
    cFragmentPreSandSimultor* presand = m_backFragments->GetSimulator<cFragmentPreSandSimultor>("presand");
    for (int colour = CHIP_RED; colour <= CHIP_WHITE; ++colour)
        if (Profile::m_active == nullptr || Profile::m_active->IsColorEnabled(static_cast<eChipColor>(colour))) {
            const std::string set = SandFragmentSet(static_cast<eChipColor>(colour));
            CreateFragmentsCache(set, presand, res_ptr<cSceneResource>(set),
                                 colour == CHIP_GREEN ? "leafs_explode_parent" : "sand1");
        }
    // The dynamite's shards fly nearest the camera.
    CreateFragmentsCache("dynamite_explosion_shards", m_cameraFragments->GetSimulator<cFragmentPhysSimultor>("phys"),
                         res_ptr<cSceneResource>("dynamite_explosion_shards"), "parent");
    cBonus::Cache(this);
    // The match-three effect's bars and glows.
    Singletone<v2::cMatch3Settings>::instance();
    auto& animations = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    res_ptr<cSceneResource> bars("match_three");
    for (const char* bar : {"match_three/upper_lightning_parent", "match_three/lower_lightning_parent",
                            "match_three/upper_lightning_parent_frenzy", "match_three/lower_lightning_parent_frenzy"})
        animations.Cache(cGameEffectAnimationKey(this, bars, bar, true), 10);
    for (const char* glow : {"match_three_glow", "match_three_glow_frenzy"})
        animations.Cache(cGameEffectAnimationKey(this, res_ptr<cSceneResource>(glow), true), 64);
}

void cBoard::Update(float dt)
{
    cLifeGuard life(this);
    cGameForm::Update(dt);
    if (!life)
        return;
    m_shake.Update(dt);
    m_flyAnimator.Update(dt);
    m_specialBonusPanel.Update(dt);
    m_crystalReceiver.Update(dt);
    if (IsRunning())
        m_gameField.Update(dt);
}

bool cBoard::IsRunning() const
{
    const enGameFormState state = GetState();
    return state == FORM_STATE_APPEAR || state == FORM_STATE_WORKING || state == FORM_STATE_DISAPPEAR;
}

void cBoard::Kill()
{
    for (cFragmentAnimator* animator : {m_backFragments, m_frontFragments, m_cameraFragments})
        animator->Clear();
    m_gameField.Reset();
    if (m_sand)
        m_sand->Clear();
}

void cBoard::OnSandChangeState(const std::string&) { }

void cBoard::StartIdleEffect(int fromCentre)
{
    res_ptr<cSceneResource> scene("chips_idle");
    if (scene.empty() || scene->get_by_name("chips_idle/chip_idle_parent", nullptr) == nullptr)
        return;
    auto& pool = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    std::vector<sCell>& cells = m_gameField.GetCells();
    for (std::size_t i = 0; i < cells.size(); i += 1 + (math_lib::rand() & 1)) {
        sCell& cell = cells[i];
        if (cell.m_chip == nullptr || cell.m_chip->GetModel() == nullptr)
            continue;
        cGameEffectAnimation* glint = pool.Create(cGameEffectAnimationKey(this, scene, "chips_idle/chip_idle_parent", true));
        if (glint == nullptr)
            continue;
        const float x = static_cast<float>(cell.m_column) - (fromCentre != 0 ? 3.5f : 0.f);
        const float y = static_cast<float>(cell.m_row) - (fromCentre != 0 ? 3.5f : 0.f);
        glint->geometry().SetLocalMatrix(cMatrix4x4::Identity);
        glint->m_delay = std::sqrt(x * x + y * y) / 7.f * 0.7f;
        glint->Start(cell.m_chip->GetModel(), "chips_idle");
    }
}

void cBoard::AddShake(int limit)
{
    if (Singletone<PlatformManager>::instance()->GetTargetPlatform() == 6)
        return;
    if (!m_shake.m_playing)
        m_shakeSteps = 0;
    else if (m_shakeSteps < limit)
        ++m_shakeSteps;
    const float a = std::min(3.f, 1.f + static_cast<float>(m_shakeSteps));
    cGameObject* frame = GetEffectRoot();
    m_shake.Clear();
    m_shake.m_matrixMode = cSimpleAnimator::MATRIX_SET;
    m_shake.m_target = frame;
    m_shake.m_keys.push_back(sSimpleAnimatorKey(0.f, frame->geometry().GetLocalMatrix()));
    for (int k = 1; k <= 14; ++k) {
        const float t = 0.04f * static_cast<float>(k);
        const float u1 = math_lib::frand();
        const float sx = (math_lib::rand() & 1) != 0 ? 1.f : -1.f;
        const float u2 = math_lib::frand();
        const float sy = (math_lib::rand() & 1) != 0 ? 1.f : -1.f;
        const float fade = 1.f - t / 0.6f;
        m_shake.m_keys.push_back(sSimpleAnimatorKey(
            t, cMatrix4x4(cVector3d(sx * (a + 0.5f * a * u1) * fade, sy * (a + 0.5f * a * u2) * fade, 0.f))));
    }
    m_shake.m_keys.push_back(sSimpleAnimatorKey(0.6f, cMatrix4x4::Identity));
    m_shake.m_playing = true;
    m_shake.Update(0.f);
}
