#include "board.h"

#include "bonus.h"
#include "chip.h"
#include "chip_desc.h"
#include "game_effect.h"
#include "layer_height.h"
#include "match3_settings.h"
#include "profile.h"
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

    m_gameField.init(this);
    if (cGameObject* start = children().FindChildRec("grid_start")) {
        // The board may still be without its parent (the loading thread):
        // the world placement its chain gives now.
        const cVector3d at = start->geometry().GetCurrentWorld().GetTranslation();
        const cVector3d step = start->geometry().GetLocalBBox().GetSize();
        m_gameField.InitGrid(cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_field), step);
    }
    m_specialBonusPanel.Init(this);
    m_totemBoard.Init(this);
    m_gameField.GetParts().totems = &m_totemBoard;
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
    m_totemBoard.Update(dt);
    m_flyAnimator.Update(dt);
    m_specialBonusPanel.Update(dt);
    if (IsRunning())
        m_gameField.Update(dt);
}

void cBoard::Run()
{
    m_totemBoard.Run();
    cGameForm::Run();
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
}
