/*
 * Two scene objects, an emitter and a particle system, that connect a render component to text
 * properties. The constructors attach the component and route each property to a setter; the
 * destructors detach it before the member is destroyed.
 */
#include "game_particle_objects.h"

const char cGameEmitter::sm_typeKey[] = "emitter";
const char cGameParticles::sm_typeKey[] = "psystem";

cGameEmitter::cGameEmitter(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    properties().RegisterFunctions<cGameEmitter, std::string>("emitter", this, nullptr, &cGameEmitter::SetEmitter);
    properties().RegisterFunctions<cGameEmitter, std::string>("shader", this, nullptr, &cGameEmitter::SetShader);
}

cGameEmitter::~cGameEmitter()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

const char* cGameEmitter::GetType() const { return sm_typeKey; }

void cGameEmitter::PostLoad()
{
    // Filled in by ReadSimOverParent and used only when that returns true; otherwise the component
    // keeps its own setting.
    int levels = 0;
    if (ReadSimOverParent(*this, levels))
        m_render.SetSimOverParent(true, levels);
}

cGameParticles::cGameParticles(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    SetSort(100);
    // Both properties are registered with a setter and a null getter.
    properties().RegisterFunctions<cGameParticles, std::string>("particles", this, nullptr,
                                                                &cGameParticles::SetParticles);
    properties().RegisterFunctions<cGameParticles, std::string>("mode", this, nullptr, &cGameParticles::SetMode);
}

cGameParticles::~cGameParticles() { SetRender(nullptr); }

const char* cGameParticles::GetType() const { return sm_typeKey; }
