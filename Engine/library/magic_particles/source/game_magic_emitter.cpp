#include "game_magic_emitter.h"

#include "game_scene.h"
#include "magic_emitter_resource.h"

const char cGameMagicEmitter::sm_typeKey[] = "magic_emitter";

cGameMagicEmitter::cGameMagicEmitter(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    properties().RegisterFunctions<cGameMagicEmitter, std::string>("emitter", this, nullptr,
                                                                   &cGameMagicEmitter::SetResource);
    properties().RegisterFunctions<cGameMagicEmitter, std::string>("shader", this, nullptr,
                                                                   &cGameMagicEmitter::SetShader);
}

cGameMagicEmitter::~cGameMagicEmitter()
{
    // The component goes before the base part: nothing may reach it later.
    SetRender(nullptr);
}

void cGameMagicEmitter::SetResource(const std::string& name) { m_render.SetEmitter(name); }

void cGameMagicEmitter::SetShader(const std::string& name) { m_render.SetShader(name); }

void cGameMagicEmitter::PostLoad()
{
    int levels = 0;
    if (ReadSimOverParent(*this, levels))
        m_render.SetSimOverParent(true, levels);
}

const char* cGameMagicEmitter::GetType() const { return sm_typeKey; }

void cGameMagicEmitter::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    cGameObject::PreRender(list, camera, m_render.HasSomethingToRender());
}

void RegisterMagicParticles()
{
    cGameScene* scene = Singletone<cGameScene>::instance();
    scene->GetObjectFactory().RegisterClass<cGameMagicEmitter>();
    cMagicEmitterResource::Register();
    cMagicEmitterManager* manager = Singletone<cMagicEmitterManager>::instance();
    SingletoneBase::delete_order(manager, scene);
}
