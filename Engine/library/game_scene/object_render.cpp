/*
 * Supplies the neutral behaviour of an object's renderer: unregistered properties are ignored, and
 * the model, particle system, text and emitter accessors answer null. The matrix and box accessors
 * return references to shared constants. Two free helpers climb an object's parent chain and read
 * a level count from its properties.
 */
#include "object_render.h"

#include <cstdlib>

#include "game_object.h"
#include "scene_graphics_bridge.h"

const std::string cObjectRender::m_empty;

int cObjectRender::OnSetUnregisteredProperty(int, const std::string&) { return 0; }
int cObjectRender::OnGetUnregisteredProperty(int, std::string&) { return 0; }

void cObjectRender::set_forward(bool) { }
void cObjectRender::set_object(cGameObject* object) { m_object = object; }
bool cObjectRender::is_cached() const { return false; }
bool cObjectRender::is_forward() const { return true; }
const cModelControllerBase* cObjectRender::model() const { return nullptr; }
cModelControllerBase* cObjectRender::model() { return nullptr; }
cParticleSystem* cObjectRender::psystem() const { return nullptr; }
sParsedText* cObjectRender::text() { return nullptr; }

const cMatrix4x4& cObjectRender::text_offset() const
{
    static const cMatrix4x4 identity;
    return identity;
}

const cBoundingBox& cObjectRender::text_origin() const
{
    static const cBoundingBox empty;
    return empty;
}

cEmitterGroup* cObjectRender::emitter() const { return nullptr; }

void cObjectRender::ResetLocalization()
{
    if (cModelControllerBase* m = model())
        scene_graphics::ReloadModelTextures(m);
}

cObjectRender::~cObjectRender() = default;

void cObjectRender::Cach() { }

bool cObjectRender::is_alive() const { return false; }

cGameObject* AncestorOf(cGameObject* object, int levels)
{
    // Stops early at the topmost object, so 5 levels asked with 2 ancestors gives the second one.
    // Zero or negative levels give the object itself, and null gives null.
    for (int i = 0; i < levels && object != nullptr && object->GetParent() != nullptr; ++i)
        object = object->GetParent();
    return object;
}

bool ReadSimOverParent(const cGameObject& object, int& levels)
{
    std::string text;
    object.properties().GetVariable("sim_over_parent", text);
    if (text.empty())
        return false;
    // Base 0 accepts decimal, hexadecimal and octal: "0x10" gives 16 and "010" gives 8.
    levels = static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
    return true;
}
