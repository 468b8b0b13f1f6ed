/*
 * Shows particle effects for scene objects: cParticleRender drives a particle system and
 * cEmitterRender an emitter group. Each holds an effect made by name, and while it has none its
 * queries answer 0, false, null or empty. Update hands the object's world placement to the effect
 * before stepping it, and Render draws the result with the scene's device.
 */
#include "particle_render.h"

#include "game_object.h"
#include "graphics.h"
#include "scene_graphics_bridge.h"

// ---------------------------------------------------------------------------
// cParticleRender
// ---------------------------------------------------------------------------

cParticleRender::cParticleRender() = default;

cParticleRender::~cParticleRender() = default;

void cParticleRender::SetModel(const std::string& name)
{
    // Releases the old system before the next is made, so the two do not exist side by side. The
    // single reset below would build the new one first.
    m_system.reset();
    m_system.reset(MakeSceneParticleSystem(name));
}

float cParticleRender::length() const { return m_system ? m_system->GetLength() : 0.f; }

float cParticleRender::time() const { return m_system ? m_system->GetTime() : 0.f; }

// The emission model is looked up at each play, so a model the parent received since the last play
// is used. It is passed on even when null, which replaces one set by an earlier play. It has to be
// set before Play.
void cParticleRender::play(const std::string& name)
{
    if (!m_system)
        return;
    cModelControllerBase* model = nullptr;
    if (m_fromParent && m_object != nullptr && m_object->GetParent() != nullptr)
        if (cObjectRender* parent = m_object->GetParent()->GetRender())
            model = parent->model();
    m_system->SetEmissionModel(model);
    m_system->Play(name);
}

// The name is ignored: the setting applies to the whole system, as in set_length.
void cParticleRender::set_loop(const std::string&, bool loop)
{
    if (m_system)
        m_system->SetLoop(loop);
}

void cParticleRender::stop()
{
    if (m_system)
        m_system->Stop();
}

bool cParticleRender::is_animation_playing() const { return m_system && m_system->IsPlaying(); }

bool cParticleRender::is_looped() const { return m_system && m_system->IsLooped(); }

cParticleSystem* cParticleRender::psystem() const { return m_system ? m_system->system() : nullptr; }

void cParticleRender::set_length(const std::string&, float length)
{
    if (m_system)
        m_system->SetLength(length);
}

void cParticleRender::Update(float dt)
{
    // m_skipUpdate suppresses a single update, since it is cleared below whether or not the system
    // was stepped. The origin is set first so that the step works from the object's current place.
    if (!m_skipUpdate && m_system && m_object != nullptr) {
        m_system->SetOrigin(m_object->geometry().GetWorldMatrix());
        m_system->Update(dt);
    }
    m_skipUpdate = false;
}

void cParticleRender::Render()
{
    cGraphics* g = scene_graphics::Device();
    if (!m_system || g == nullptr)
        return;
    // Particles are drawn without the depth buffer; the earlier setting is put back for what is
    // drawn next.
    const bool depth = g->IsZEnabled();
    g->EnableZBuffer(false);
    m_system->Render();
    g->EnableZBuffer(depth);
}

// ---------------------------------------------------------------------------
// cEmitterRender
// ---------------------------------------------------------------------------

cEmitterRender::cEmitterRender() = default;

cEmitterRender::~cEmitterRender() = default;

void cEmitterRender::SetEmitter(const std::string& name)
{
    m_group.reset();
    m_group.reset(MakeSceneEmitterGroup(name));
    if (!m_group)
        return;
    // A new group starts with the loop setting of its own data, so set_loop must be called after
    // SetEmitter to last. The shader differs: m_shader is remembered and carries over to each new
    // group.
    m_group->SetLoop(m_group->GetDataLoop());
    m_group->SetShader(m_shader);
}

void cEmitterRender::SetShader(const std::string& name)
{
    m_shader = name;
    if (m_group)
        m_group->SetShader(name);
}

void cEmitterRender::SetSimOverParent(bool on, int levels)
{
    m_simOverParent = on;
    m_parentLevels = levels;
}

// Speed acts as a stretch factor on the duration. For a duration of 2, set_length with 3 stores a
// speed of 1.5, and this returns 2 * 1.5 = 3 again.
float cEmitterRender::length() const { return m_group ? m_group->GetDuration() * m_group->GetSpeed() : 0.f; }

float cEmitterRender::time() const { return m_group ? m_group->GetTime() : 0.f; }

void cEmitterRender::play(const std::string& name)
{
    // m_group is used without a test of its own here and in the two setters below, so IsName has
    // to be false when there is no group.
    if (IsName(name))
        m_group->SetPlaying(true);
}

void cEmitterRender::set_loop(const std::string& name, bool loop)
{
    if (IsName(name))
        m_group->SetLoop(loop);
}

void cEmitterRender::set_length(const std::string& name, float length)
{
    // A group of zero duration cannot be scaled, and the test keeps the division from running on
    // it.
    if (IsName(name) && m_group->GetDuration() > 0.f)
        m_group->SetSpeed(length / m_group->GetDuration());
}

void cEmitterRender::stop()
{
    if (m_group)
        m_group->SetPlaying(false);
}

bool cEmitterRender::is_animation_playing(const std::string& name) const
{
    return is_animation_playing() && IsName(name);
}

bool cEmitterRender::is_selected_animation(const std::string& name) const { return IsName(name); }

const std::string& cEmitterRender::animation_name() const { return m_group ? m_group->GetName() : m_empty; }

bool cEmitterRender::is_animation_playing() const { return m_group && m_group->IsPlaying(); }

bool cEmitterRender::is_looped() const { return m_group && m_group->IsLooped(); }

cEmitterGroup* cEmitterRender::emitter() const { return m_group ? m_group->group() : nullptr; }

void cEmitterRender::Update(float dt)
{
    if (!m_skipUpdate && m_group && m_object != nullptr) {
        cMatrix4x4 world = m_object->geometry().GetWorldMatrix();
        // Takes the ancestor's placement out of the object's, so the group is simulated in the
        // ancestor's frame; Render puts that placement back through the world matrix. Particles
        // already emitted thus move along with the ancestor.
        if (m_simOverParent)
            world = world * AncestorOf(m_object, m_parentLevels)->geometry().inverse();
        // Only the translation is passed on; the object's rotation and scale do not reach the
        // group.
        m_group->SetPosition(world.GetTranslation());
        m_group->Update(dt, m_object->geometry().GetWorldColor());
    }
    m_skipUpdate = false;
}

void cEmitterRender::Render()
{
    cGraphics* g = scene_graphics::Device();
    if (!m_group || !m_group->IsPlaying() || g == nullptr || m_object == nullptr)
        return;
    // Read at draw time, so the particles follow an ancestor that moved after the last update.
    if (m_simOverParent)
        m_world = AncestorOf(m_object, m_parentLevels)->geometry().GetWorldMatrix();
    g->SetWorldMatrix(m_world);
    m_group->Render();
}
