/*
 * Ties a scene object to a light entry that it gets from cGameScene. The constructor takes the
 * entry and gives it starting values, PreRender moves it to the object's place and marks it as
 * seen, and the destructor hands it back. Calls to the scene go through Scene(), which gives null
 * while the singleton is not ready.
 */
#include "game_light.h"

const char cGameLight::sm_typeKey[] = "scene_light";

namespace {

cGameScene* Scene()
{
    return Singletone<cGameScene>::m_bReady ? Singletone<cGameScene>::sm_pInstance : nullptr;
}

}  // namespace

cGameLight::cGameLight(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    properties().RegisterFunctions<cGameLight, cVector3d>("diffuse", this, nullptr, &cGameLight::SetDiffuse);
    cGameScene* scene = Scene();
    // Without a scene no entry is taken, which is why SetDiffuse and PreRender test m_entry.
    if (scene == nullptr)
        return;
    m_entry = scene->AddLight();
    cLight& light = m_entry->light;
    light.SetType(LIGHT_POINT);
    light.SetOriginal(cMatrix4x4(cVector3d(512.f, 384.f, -600.f)));
    light.SetDiffuse(sColor(1.f, 1.f, 1.f, 0.f));
    light.SetAmbient(sColor(0.1f, 0.1f, 0.1f, 0.f));
    light.SetSpecular(sColor(1.f, 1.f, 1.f, 0.f));
    light.SetRange(1000.f);
}

cGameLight::~cGameLight()
{
    if (cGameScene* scene = Scene())
        scene->RemoveLight(m_entry);
}

const char* cGameLight::GetType() const { return sm_typeKey; }

void cGameLight::SetDiffuse(const cVector3d& colour)
{
    if (m_entry != nullptr)
        m_entry->light.SetDiffuse(sColor(colour.x, colour.y, colour.z, 1.f));
}

void cGameLight::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    if (cGameScene* scene = Scene()) {
        if (m_entry != nullptr) {
            // Replaces the constructor's starting position with the object's world matrix on each
            // pass.
            m_entry->light.SetOriginal(geometry().GetWorldMatrix());
            scene->MarkLightSeen(m_entry);
        }
    }
    cGameObject::PreRender(list, camera);
}

void cGameLight::Update(float dt) { cGameObject::Update(dt); }

void cGameLight::ClearLights()
{
    if (cGameScene* scene = Scene())
        scene->ClearLights();
}

void cGameLight::EnableLights()
{
    if (cGameScene* scene = Scene())
        scene->EnableLights();
}
