// The level form: its construction, its destruction and the level's cache.
#include "board.h"

#include <cstdio>

#include "board_level_parts.h"
#include "bonus.h"
#include "chip.h"
#include "chip_desc.h"
#include "chip_explosion_settings.h"
#include "file.h"
#include "game_effect.h"
#include "game_scene.h"
#include "layer_height.h"
#include "light_manager.h"
#include "log.h"
#include "magic_emitter_resource.h"
#include "mask.h"
#include "match3_settings.h"
#include "profile.h"
#include "sand_fragments.h"
#include "scene_loader.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "shader_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "texture_resource.h"

// The board constructed last. A board clears it on destruction only if it still points to that
// board.
cBoard* cBoard::sm_this = nullptr;

// The entries rise from 2 to 38. Their number is part of the array's type, so it changes together
// with the declaration in the class.
const int cBoard::PUZZLE_FOLLOWS_LEVEL[14] = {2, 5, 10, 12, 14, 18, 20, 22, 26, 28, 30, 34, 36, 38};

namespace {

// The preloader's bar (nothing without a preloader).
void SetProgress(float progress)
{
    // Looked up anew on each call, so no pointer to a preloader is kept between steps.
    cGameForm* preloader = cSceneLoaderBase::GetPreloader();
    if (preloader == nullptr)
        return;
    char text[32];
    // Written with six decimals, so 0.2 is stored as "0.200000".
    std::snprintf(text, sizeof text, "%f", progress);
    preloader->properties().SetVariable("progress", text);
}

bool IsEnabledColour(int colour)
{
    // Without an active profile each colour counts as enabled, so the cache is then filled for all
    // of them.
    return Profile::m_active == nullptr || Profile::m_active->IsColorEnabled(static_cast<eChipColor>(colour));
}

std::string Numbered(const char* format, int n)
{
    // The format must take exactly one int: "combo%i" with 2 gives "combo2". A result longer than
    // 95 characters is cut.
    char text[96];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}  // namespace

// Builds the level in one pass, and the order matters. The scene is loaded first because the
// lookups by name search its objects; the grid follows, since the start text needs its centre and
// the cache its number of cells; the parts are then wired to each other by plain pointers. The
// progress goes 0, 0.2, 0.5, 0.8 and 1 along the way, with the step from 0.5 to 0.8 covering the
// cache.
cBoard::cBoard(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    SetProgress(0.f);
    // Set before the parts are built, so whatever reaches the board through it during construction
    // sees it half finished.
    sm_this = this;
    m_physScene.SetStep(kPhysicsStep);
    // The engine receives a pointer to a member of this board, which the destructor has to take
    // back.
    Singletone<cPhysEngine2D>::instance()->SetCurrentScene(&m_physScene);
    // A missing scene does not stop the construction, so the lookups that follow have to reckon
    // with null.
    res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(name);
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();

    m_clockPatch = children().FindChildRec("left_panel_clock_patch");
    m_score = children().FindChildRec("yellow_totem_end");
    if (m_score != nullptr) {
        // Only the depth changes: x and y are put back as they were, and rotation and scale stay
        // because the rest of the matrix is kept.
        cMatrix4x4 at = m_score->geometry().GetLocalMatrix();
        at.SetTranslation(cVector3d(at.GetTranslation().x, at.GetTranslation().y, layers->m_crystals));
        m_score->geometry().SetLocalMatrix(at);
    }
    // The panel's clock face and score texts: the level's texts need them.
    const struct {
        // Each row names the member to fill, the object to find and the way to search: direct
        // looks among the board's own children, otherwise the whole tree is searched. The last
        // text serves the log alone and has to be kept in step with its row by hand.
        cGameObject** member;
        const char* name;
        bool direct;
        const char* verify;
    } required[] = {
        {&m_timerParent, "leftpanel_slider2", true, "m_timerParent = GetGroup().FindChild(\"leftpanel_slider2\")"},
        {&m_scoresFull, "scores_full", false, "m_scoresFull = GetGroup().FindChildRec(\"scores_full\")"},
        {&m_scoresLeft, "scores_left", false, "m_scoresLeft = GetGroup().FindChildRec(\"scores_left\")"},
        {&m_scoresRight, "scores_right", false, "m_scoresRight = GetGroup().FindChildRec(\"scores_right\")"},
    };
    for (const auto& r : required) {
        *r.member = r.direct ? children().FindChild(r.name) : children().FindChildRec(r.name);
        // A missing object is logged and its member stays null; loading goes on.
        if (*r.member == nullptr)
            LOG_ERROR("KG_VERIFY FAILED: %s", r.verify);
    }
    // Given the board as its parent; the board's destructor does not delete it itself.
    m_effectsParent = new cGameObject("__effects", this);
    SetProgress(0.2f);

    m_hintCooldown = 0.f;
    // These pointers and the click callbacks below are found by name independently of each other,
    // so renaming a button in the scene means changing both places. The menu button has a callback
    // but no pointer here.
    m_hintButton = children().FindChildRec("hint");
    m_shuffleButton = children().FindChildRec("shuffle");
    m_backButton = children().FindChildRec("back");
    m_restartButton = children().FindChildRec("restart");
    m_skipButton = children().FindChildRec("skip");
    ApplyActionRec("menu", "on_click", MakeCallback(this, &cBoard::OnMenuButtonClicked));
    ApplyActionRec("hint", "on_click", MakeCallback(this, &cBoard::OnHintButtonClicked));
    ApplyActionRec("shuffle", "on_click", MakeCallback(this, &cBoard::OnShuffleButtonClicked));
    ApplyActionRec("back", "on_click", MakeCallback(this, &cBoard::OnBackButtonClicked));
    ApplyActionRec("restart", "on_click", MakeCallback(this, &cBoard::OnRestartButtonClicked));
    ApplyActionRec("skip", "on_click", MakeCallback(this, &cBoard::OnSkipButtonClicked));

    m_frameParent = children().FindChild("frame_parent");
    // Without the frame the crystal and the clip are not assigned here and keep their initial
    // values.
    if (m_frameParent != nullptr) {
        m_crystal = m_frameParent->children().FindChild("crystal");
        m_cellsClip = m_frameParent->children().FindChild("cells_clip");
    } else {
        LOG_ERROR("The level's scene has no \"frame_parent\": no shake, no crystal counter");
    }
    // Has to follow the loop over the required objects, which fills m_scoresRight.
    m_scoreAnimator.m_text = m_scoresRight;
    m_time = children().FindChildRec("time");
    m_clock = children().FindChildRec("clock");

    // The fragment animators, flat (z scaled by 0.01) at their depths.
    const struct {
        cFragmentAnimator** animator;
        const char* name;
        float depth;
    } animators[] = {{&m_backFragments, "back_fragments", layers->m_backFragments},
                     {&m_frontFragments, "front_fragments", layers->m_frontFragments},
                     {&m_cameraFragments, "camera_fragments", layers->m_cameraFragments}};
    // Each animator is made with the board as parent and moved to its own depth only. The fragment
    // simulators used below and in CacheData come from these objects, so they must exist before
    // both.
    for (const auto& a : animators) {
        *a.animator = new cFragmentAnimator(a.name, this);
        (*a.animator)->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, a.depth), cVector3d(1.f, 1.f, 0.01f)));
    }
    // The sand's pieces and grains behind the field land on "sand_y".
    cFragmentPreSandSimultor* presand = m_backFragments->GetSimulator<cFragmentPreSandSimultor>("presand");
    if (cGameObject* line = children().FindChildRec("sand_y")) {
        // The height is the marker's y in its own parent's space. The pieces and the sand inside
        // the simulator get the same value, so that both come to rest on one line.
        const float floor = line->geometry().GetLocalMatrix().GetTranslation().y;
        presand->SetFloorHeight(floor);
        presand->GetSand()->SetFloorHeight(floor);
    } else {
        LOG_ERROR("The level's scene has no \"sand_y\": the sand's grains keep their own floor");
    }
    m_parts.sand = presand;

    // The field is initialised even when the scene has no grid_start; only the grid is then left
    // out.
    m_gameField.init(this);
    if (cGameObject* start = children().FindChildRec("grid_start")) {
        // The board may still be without its parent (the loading thread):
        // the world placement its chain gives now.
        const cVector3d at = start->geometry().GetCurrentWorld().GetTranslation();
        // The marker gives the grid both its origin and its cell size: the size of its bounding
        // box is the step from cell to cell, so resizing it in the scene rescales the field. The
        // depth comes from the layer table and not from the marker.
        const cVector3d step = start->geometry().GetLocalBBox().GetSize();
        m_gameField.InitGrid(cVector3d(at.x, at.y, layers->m_field), step);
    }
    m_crystalReceiver.Init(this, children().FindChildRec("crystal_receiver"));
    // The address of a member, so it stays valid as long as the board does. The receiver is
    // initialised with whatever the lookup found, which may be null.
    m_parts.crystals = &m_crystalReceiver;
    m_specialBonusPanel.Init(this);
    m_decalHandler.SetDecalReciever(children().FindChild("background"));

    // The start text is optional: without its scene the member is not assigned here.
    res_ptr<cSceneResource> startText("start_game_text_effect");
    if (startText && startText->get() != nullptr) {
        m_startTextEffect = Singletone<cGameScene>::instance()->CreateObject(startText->get(), this);
        if (m_startTextEffect != nullptr) {
            // Needs the grid set up above, since the text is placed at the centre of the field.
            // Its z is scaled by 0.01, as with the fragment animators, which keeps it flat at its
            // depth.
            const cVector3d centre = m_gameField.GetCenterOfTheField();
            m_startTextEffect->geometry().SetLocalMatrix(
                cMatrix4x4(cVector3d(centre.x, centre.y, layers->m_levelTexts), cVector3d(1.f, 1.f, 0.01f)));
        }
    }

    // Created before the field's parts are filled in, because they take its address. The sand
    // reports its changes through the callback and shares the board's star progress.
    m_sand.reset(new cSand(this, MakeCallback(this, &cBoard::OnSandChangeState), &m_starProgress));
    // What the field asks of the level's other parts.
    sFieldParts& field = m_gameField.GetParts();
    // The field holds plain pointers to parts the board owns. Should m_sand ever be replaced, this
    // pointer has to be set again.
    field.sand = m_sand.get();
    field.crystals = &m_crystalReceiver;
    field.shake = this;
    m_totemBoard.Init(this);
    field.totems = &m_totemBoard;

    motion().Play("main");
    animation().Play("White Fire");

    GraphicsEx::cLightManager* lights = Singletone<GraphicsEx::cLightManager>::instance();
    // The ambient and directional light belong to the shared light manager, so these values reach
    // beyond the board; the point light below is the board's own.
    lights->m_ambient = sColor{0.5f, 0.5f, 0.5f, 0.f};
    lights->GetDirLight().m_diffuse = sColor{0.5f, 0.5f, 0.5f, 0.f};
    lights->GetDirLight().m_specular = sColor{0.f, 0.f, 0.f, 0.f};
    m_light.reset(new GraphicsEx::cPointLight());
    m_light->m_diffuse = sColor{1.f, 1.f, 1.f, 1.f};
    m_light->m_specular = sColor{1.f, 1.f, 1.f, 1.f};
    m_light->SetRadius(100.f);
    m_light->m_position = cVector3d(500.f, 500.f, 400.f);

    motion().Play("gears_rotate");
    animation().Play("gears_rotate");
    SetFilterRec(this, true);

    SetProgress(0.5f);
    // Comes after the grid and the animators: the pools are sized by the number of cells and the
    // fragment sets go into the animators' simulators.
    CacheData();
    SetProgress(0.8f);

    cGameObject* camera = Singletone<cGameScene>::instance()->GetCamera();
    // The statistics forms hang under the scene's camera and not under the board.
    m_timedStatsForm.m_pParent = camera;
    m_timedStatsForm.m_name = "timed_stats";
    // The callback is set before the load starts, so it is in place when the form is complete.
    m_timedStatsForm.m_onLoaded = MakeCallback(this, &cBoard::OnTimedStatFormLoadComplete);
    m_timedStatsForm.LoadNoThread();
    // This form is only prepared here: its parent, name and callback are set, but no load is
    // started.
    m_match3StatsForm.m_pParent = camera;
    m_match3StatsForm.m_name = "match3_stats";
    m_match3StatsForm.m_onLoaded = MakeCallback(this, &cBoard::OnMatch3StatFormLoadComplete);
    SetProgress(1.f);
}

cBoard::~cBoard()
{
    // The readiness flag is asked before instance(), here and for the physics engine below, so the
    // destructor does not call on a singletone that is not up.
    if (cSoundManager::m_bReady)
        Singletone<cSoundManager>::instance()->StopSound(res_ptr<cSoundResource>("score_frenzy_loop"), 0.f);
    // The developer's level: the field as it stands, written whole.
    Profile* profile = Profile::m_active;
    // Saved only when the profile names an editor level and the level is not being played from the
    // editor, so a trial game does not overwrite the design with its half-cleared field.
    if (profile != nullptr && !profile->GetEditorLevelPath().empty() && !profile->IsEditorPlay()) {
        cMemoryStream record;
        // The record is completed in memory before the file is touched.
        board_parts::SaveField(*this, &record);
        const std::string& path = profile->GetEditorLevelPath();
        if (!SaveFileReplacing(path, record.data(), record.size()))
            LOG_ERROR("The level %s could not be written", path.c_str());
    }
    // A following board may already have been constructed and have put itself here; its pointer
    // must survive the end of this one.
    if (sm_this == this)
        sm_this = nullptr;
    if (cPhysEngine2D::m_bReady) {
        cPhysEngine2D* engine = Singletone<cPhysEngine2D>::instance();
        // The same rule as for sm_this: a newer board's physics scene stays in place, while this
        // one must not outlive the member it points to.
        if (engine->GetCurrentScene() == &m_physScene)
            engine->SetCurrentScene(nullptr);
    }
}

void cBoard::SetHelpManager(HelpManager* help)
{
    // Kept in the board as well as passed on, because the form may not be loaded yet; in that case
    // this call does not reach it.
    m_helpManager = help;
    if (TimedStatsForm* form = m_timedStatsForm.m_pForm)
        form->SetHelpManager(help);
}

bool cBoard::IsRunning() const
{
    // True while the form appears and disappears too, so it does not mean that the level is in its
    // working state.
    const enGameFormState state = GetState();
    return state == FORM_STATE_APPEAR || state == FORM_STATE_WORKING || state == FORM_STATE_DISAPPEAR;
}

// ---------------------------------------------------------------------------
// The level's cache: everything its effects play is loaded and pooled
// before the level starts (on the loading thread).

void cBoard::CacheData()
{
    for (const char* sound :
         {"solidarityredir", "tnt", "hint", "totemblue2", "bonus_light", "linear_explosion", "bonus_score",
          "bonus_time", "drop", "totemblue1", "totemgreen1", "totemgreen3", "totemorange", "totempurp2", "totempurp1",
          "totemred2", "totemred1", "totemwhite3", "totemwhite2", "totemwhite1", "totemyellow", "warning", "lifelost",
          "scorefrenzy", "gemout", "gembar", "multiplier", "terminator0", "terminator1", "terminator2"})
        m_objectCache.CacheSound(res_ptr<cSoundResource>(sound));
    // Six sounds, combo2 to combo7.
    for (int n = 2; n <= 7; ++n)
        m_objectCache.CacheSound(res_ptr<cSoundResource>(Numbered("combo%i", n)));
    for (const char* scene :
         {"match_three", "glow", "chiparea", "blue_explode", "green_explode", "red_explode", "purple_explode",
          "orange_explode", "yellow_explode", "white_explode", "green_explode_fog", "green_explode_sand",
          "chip_explode_effect", "red_totem_explosion", "red_totem_comet", "chips", "moving_plane",
          "green_totem_effect", "timed_stat_medal", "dynamite_explosion_shards"})
        m_objectCache.CacheScene(res_ptr<cSceneResource>(scene));
    m_objectCache.CacheShader(res_ptr<cShaderResource>("fake_shadow"));
    for (const char* particles : {"red_totem_comet", "sparks1", "sparks2", "cometpoint", "orange_totem_effect1",
                                  "purple_totem", "white_totem", "blue_totem", "wealth_emitter", "time_adder_effect"})
        m_objectCache.CacheMagicParticles(res_ptr<cMagicEmitterResource>(particles));

    // The pools are filled by key and count. An object is found again only under an equal key, so
    // the keys here have to match those used in play.
    auto& animations = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cGameEffectAnimationKey>>();
    // One explosion of each kind per cell: a field of 64 cells gets 64 of anim1 and 64 of anim2.
    const int cells = static_cast<int>(m_gameField.GetCells().size());
    {
        res_ptr<cSceneResource> explosion("chip_explode_effect");
        for (const char* anim : {"chip_explode_effect/anim1", "chip_explode_effect/anim2"})
            animations.Cache(cGameEffectAnimationKey(this, explosion, anim, true), cells);
        animations.Cache(cGameEffectAnimationKey(this, res_ptr<cSceneResource>("score_multiplier_text_effect"), true), 5);
    }
    cBonus::Cache(this);

    auto& chips = m_objectsManager.GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
    const cChipDesc* desc = Singletone<cChipDesc>::instance();
    // Counts through the enum, so the coloured chips must stay in one run from CHIP_RED to
    // CHIP_WHITE. Each enabled colour gets 40 chips, 20 for either value of the key's flag, and
    // three textures named by a prefix and the colour's name.
    for (int colour = CHIP_RED; colour <= CHIP_WHITE; ++colour) {
        if (!IsEnabledColour(colour))
            continue;
        const std::string name = desc->GetName(colour);
        for (const char* texture : {"crystal_point_", "discard_", "white_totem_"})
            m_objectCache.CacheTexture(res_ptr<cTextureResource>(texture + name));
        chips.Cache(cChipKey(this, static_cast<eChipColor>(colour), false), 20);
        chips.Cache(cChipKey(this, static_cast<eChipColor>(colour), true), 20);
    }
    // Steel lies outside the loop and is pooled whatever colours the profile enables, with one
    // value of the flag only.
    chips.Cache(cChipKey(this, CHIP_STEEL, false), 20);

    // Texts and glows: whole scenes unless an object is named.
    const struct {
        std::string scene;
        const char* object;
        int count;
    } effects[] = {
        {"score_size1_text_effect", nullptr, 64},
        {"score_size2_text_effect", nullptr, 64},
        {"score_size3_text_effect", nullptr, 64},
        {"score_size4_text_effect", nullptr, 64},
        {"score_size5_text_effect", nullptr, 64},
        {"score_size6_text_effect", nullptr, 64},
        {"score_size7_text_effect", nullptr, 64},
        {"little_bonus_text_effect", nullptr, 5},
        {"combo_text_effect", nullptr, 5},
        {"score_frenzy_text_effect", nullptr, 1},
        {"double_score_frenzy_text_effect", nullptr, 1},
        {"time_is_up_effect", nullptr, 1},
        {"match_three", "match_three/upper_lightning_parent", 10},
        {"match_three", "match_three/lower_lightning_parent", 10},
        {"match_three", "match_three/upper_lightning_parent_frenzy", 10},
        {"match_three", "match_three/lower_lightning_parent_frenzy", 10},
        {"match_three_glow", nullptr, 64},
        {"match_three_glow_frenzy", nullptr, 64},
        {"chips_idle", "chips_idle/chip_idle_parent", 64},
        {"star_getting", nullptr, 1},
    };
    // Rows may share a scene: the four of match_three differ in the object they name, and so get
    // four pools of 10. A null object selects the key of the whole scene.
    for (const auto& e : effects) {
        res_ptr<cSceneResource> resource(e.scene);
        if (e.object != nullptr)
            animations.Cache(cGameEffectAnimationKey(this, resource, e.object, true), e.count);
        else
            animations.Cache(cGameEffectAnimationKey(this, resource, true), e.count);
    }

    // The results are not used: asking for the instances makes them exist now, during loading, and
    // not at their first use in the level.
    Singletone<cXmlDataManager<cMask>>::instance();
    Singletone<cChipExplosionSettings>::instance();
    Singletone<v2::cMatch3Settings>::instance();

    // The fragment sets (a set is built once: building one again would add
    // its pieces a second time).
    cFragmentPhysSimultor* front = m_frontFragments->GetSimulator<cFragmentPhysSimultor>("phys");
    // One set, chip_frag04, stands for all the sets of a colour: if it is found, the colour is
    // skipped. It must therefore stay among those CacheChipFragments builds, or the check would no
    // longer notice a colour already done. Steel is included here.
    for (int colour = CHIP_RED; colour <= CHIP_STEEL; ++colour)
        if (IsEnabledColour(colour) && front->FindCache(ChipFragmentSet(desc->GetName(colour), "chip_frag04")) == nullptr)
            CacheChipFragments(front, desc->GetName(colour));
    // The set's name is also the name of the scene its pieces come from; the object is the part of
    // that scene to use.
    const auto cacheOnce = [](const std::string& set, iFragmentSimulator* simulator, const char* object) {
        if (simulator->FindCache(set) == nullptr)
            CreateFragmentsCache(set, simulator, res_ptr<cSceneResource>(set), object);
    };
    // The pieces exploding chips pour onto the sand.
    cFragmentPreSandSimultor* presand = m_backFragments->GetSimulator<cFragmentPreSandSimultor>("presand");
    // The seven colours without steel. Green takes its pieces from leafs_explode_parent, the
    // others from sand1.
    for (int colour : {CHIP_YELLOW, CHIP_WHITE, CHIP_RED, CHIP_PURPLE, CHIP_ORANGE, CHIP_BLUE, CHIP_GREEN})
        if (IsEnabledColour(colour))
            cacheOnce(SandFragmentSet(static_cast<eChipColor>(colour)), presand,
                      colour == CHIP_GREEN ? "leafs_explode_parent" : "sand1");
    // The dynamite's shards fly nearest the camera.
    cacheOnce("dynamite_explosion_shards", m_cameraFragments->GetSimulator<cFragmentPhysSimultor>("phys"), "parent");
}
