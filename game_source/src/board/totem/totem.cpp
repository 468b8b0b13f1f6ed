/*
 * Runs one totem through its states: hidden, prepared and activated, with a looping wait movie
 * once a prepare or activate movie has run out. Init comes first, as it registers the totem by
 * colour and finds its small picture; Load then builds the figure for a level. The totem board
 * calls Prepare, Activate and Hide, and asks IsAnimating before it takes the next step. The
 * helpers at the end give the derived kinds their start point, delay, sounds and parameter key.
 */
#include "totem.h"

#include <cstdio>
#include <cstdlib>

#include "board.h"
#include "chip_desc.h"
#include "game_scene.h"
#include "game_stat.h"
#include "input.h"
#include "profile.h"
#include "profile_manager.h"
#include "scene_resource.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "totem_board.h"

namespace {

const char kPrepare[] = "movie_prepare";
const char kWait[] = "movie_wait";
const char kActivate[] = "movie_activate";
const char kHide[] = "hide";
const char kShowBig[] = "show_big_totem";
const char kActivateSmall[] = "activate_totem";
const char kHideBig[] = "hide_big_totem";

// Sets a name that was just played at its end: the pose it ends in, stopped.
void SetAtEnd(cGameObject* object, const std::string& name)
{
    object->motion().SetTime(name, object->motion().length(name));
    object->animation().SetTime(name, object->animation().length(name));
}

}  // namespace

cTotem::cTotem(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }

cTotem::~cTotem() = default;

// m_color must be set before this runs, because it picks the board slot, the totem name and the
// name of the small picture. Without a board the totem is not registered and gets no small
// picture.
void cTotem::Init(cTotemBoard* board, const std::shared_ptr<cTexture>& texture)
{
    m_totemBoard = board;
    m_movieTexture = texture;
    if (board != nullptr)
        board->SetTotem(m_color, this);
    m_totemName = Singletone<cChipDesc>::instance()->GetName(m_color) + "_totem";
    cGameObject* panel = board != nullptr ? board->GetTotemPanel() : nullptr;
    m_smallPicture =
        panel != nullptr ? panel->children().FindChild(Singletone<cChipDesc>::instance()->GetName(m_color) + "_small")
                         : nullptr;
}

void cTotem::Load(int level)
{
    m_level = level;
    if (level < 1) {
        if (m_smallPicture != nullptr)
            m_smallPicture->SetVisible(false);
        return;
    }
    if (m_smallPicture != nullptr)
        m_smallPicture->SetVisible(true);
    // Pointers into the old figure are dead from here on, so a derived Load has to look up its
    // nodes again after calling this one.
    cGameObject::Delete(m_figure);
    m_figure = nullptr;

    const std::string colour = Singletone<cChipDesc>::instance()->GetName(m_color);
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "%d", level);
    res_ptr<cSceneResource> scene(colour + "_totem_anim_level" + suffix);
    if (!scene.empty() && scene->get() != nullptr) {
        const sObjectTemplate* t = scene->get_by_name(std::string("l") + suffix, scene->get());
        if (t != nullptr)
            m_figure = Singletone<cGameScene>::instance()->CreateObject(t, this);
        if (m_figure != nullptr)
            m_figure->geometry().SetLocalMatrix(cMatrix4x4::Identity);
    }
    if (m_figure == nullptr)
        LOG_WARNING("the totem %s has no figure at level %d", m_totemName.c_str(), level);
    // Jumping to the end of "hide" puts the totem in its hidden pose at once, without running the
    // movement.
    PlayBoth(this, kHide);
    SetAtEnd(this, kHide);
}

void cTotem::StopVideo()
{
    animation().Stop();
    PlayBoth(this, kHide);
    SetAtEnd(this, kHide);
}

void cTotem::Prepare()
{
    m_state = STATE_PREPARED;
    PlayBoth(m_smallPicture, kShowBig);
    // Must come before the movie: it starts "hide" and jumps to its end, and the prepare movie
    // then plays from that pose.
    StopVideo();
    PlayBoth(this, kPrepare);
}

void cTotem::Activate()
{
    if (Profile* profile = Profile::m_active) {
        ++profile->GetLevel().m_totemsActivated;
        profile->GetStat().AddTotemActivationCount();
    }
    m_state = STATE_ACTIVATED;
    PlayBoth(m_smallPicture, kActivateSmall);
    StopVideo();
    PlayBoth(this, kActivate);
    // Derived kinds build their parameter key after this base call, so the first activation after
    // a Hide is number 1, not 0.
    ++m_activations;
}

// Unanimated, the object takes the end pose at once and the name is stopped. The object must not
// be null: PlayBoth accepts null but SetAtEnd does not, which is why Hide checks before calling.
void cTotem::PlayStep(cGameObject* object, const std::string& name, bool animated)
{
    PlayBoth(object, name);
    if (animated)
        return;
    SetAtEnd(object, name);
    object->motion().Stop(name);
    object->animation().Stop(name);
}

void cTotem::Hide(bool animated)
{
    m_state = STATE_HIDDEN;
    if (m_smallPicture != nullptr)
        PlayStep(m_smallPicture, kHideBig, animated);
    if (m_figure != nullptr) {
        PlayStep(m_figure, kHide, animated);
        if (!animated) {
            m_figure->motion().Stop();
            m_figure->animation().Stop();
        }
    }
    // The next preparation starts counting afresh, both for the board's limit and for the
    // parameter key.
    m_activations = 0;
}

bool cTotem::IsActivationPlaying() const
{
    return m_state == STATE_ACTIVATED && (motion().IsPlaying(kActivate) || animation().IsPlaying(kActivate));
}

// The wait loop does not count as animating. It does not end by itself, so counting it would keep
// the board from ever taking the next colour.
bool cTotem::IsAnimating() const
{
    const bool waiting = motion().IsPlaying(kWait) || animation().IsPlaying(kWait);
    return (!waiting && motion().IsPlaying()) || IsActivationPlaying();
}

// Appends to out and keeps what is there. At level 2, on the first activation and with suffix
// "add", it adds the totem name followed by "/l2_a1_add"; an empty suffix leaves "/l2_a1".
void cTotem::CreateVariableName(const std::string& suffix, std::string& out) const
{
    char text[48];
    std::snprintf(text, sizeof(text), "/l%d_a%d", m_level, m_activations);
    out += m_totemName;
    out += text;
    if (!suffix.empty())
        out += "_" + suffix;
}

cBoard* cTotem::GetBoard() const { return m_totemBoard != nullptr ? m_totemBoard->GetBoard() : nullptr; }

// With cheats on, pressing the pointer over the figure reloads the totem at level 4. The result is
// false in every case.
bool cTotem::DoProcessInput()
{
    if (m_figure == nullptr || !Singletone<cProfileManager>::instance()->IsCheats())
        return false;
    if (!Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        return false;
    if (m_figure->IsMouseOverChilds())
        Load(4);
    return false;
}

void cTotem::Update(float dt)
{
    // Once the loop plays, this condition is false, so the wait movie is started once and not on
    // each frame. A hidden totem does not enter it.
    if ((m_state == STATE_PREPARED || m_state == STATE_ACTIVATED) && !motion().IsPlaying() && !animation().IsPlaying()) {
        StopVideo();
        PlayBoth(this, kWait);
        motion().SetLoop(kWait, true);
        animation().SetLoop(kWait, true);
    }
    cGameObject::Update(dt);
}

// ---------------------------------------------------------------------------
// For the kinds

cVector3d cTotem::StartPoint(const cGameObject* object) const
{
    if (object == nullptr && m_totemBoard != nullptr)
        object = m_totemBoard->GetTotemPanel();
    if (object == nullptr)
        return cVector3d();
    // Multiplying by the inverse of the board's world matrix gives a point in board space. With
    // the board shifted by (10, 0, 0), an object at world (12, 3, 0) yields (2, 3, 0). Without a
    // board the point stays in world space.
    cMatrix4x4 world = object->geometry().GetCurrentWorld();
    if (const cBoard* board = GetBoard())
        world = world * board->geometry().GetCurrentWorld().GetInverse();
    return world.GetTranslation();
}

float cTotem::ReadDelay(const cGameObject* object)
{
    if (object == nullptr)
        return 0.f;
    std::string text;
    object->properties().GetVariable("delay", text);
    // atof gives 0 for text that is not a number, so such a property means no delay, just like a
    // missing one.
    return text.empty() ? 0.f : static_cast<float>(std::atof(text.c_str()));
}

void cTotem::PlaySound(const std::string& name, bool unlessPlaying)
{
    res_ptr<cSoundResource> sound(name);
    cSoundManager* sounds = Singletone<cSoundManager>::instance();
    if (unlessPlaying && sounds->IsPlaying(sound))
        return;
    sounds->PlaySound(sound, false, 0.f, 1.f);
}

void cTotem::PlayBoth(cGameObject* object, const std::string& name)
{
    if (object == nullptr)
        return;
    object->motion().Play(name);
    object->animation().Play(name);
}

cGameObject* cTotem::FindInFigure(const std::string& name) const
{
    if (m_figure == nullptr)
        return nullptr;
    // The figure's root is compared first, because the search below it covers just its children.
    if (m_figure->GetName() == name)
        return m_figure;
    return m_figure->children().FindChildRec(name);
}
