#pragma once
// The scene's object types: registration of every type key with the
// scene's factory, and the small types that have no behaviour of their own
// besides their key.
#include <string>

#include "game_object.h"
#include "object_render.h"
#include "scene_host.h"

// Registers the scene's object types in their fixed order (later
// registrations of a key win, so the order matters to anyone registering the
// same key again).  The post-effect types only when the device runs shaders.
void RegisterSceneObjectTypes(cSceneObjectCreator& creator, bool shaders_on);

// Plain objects distinguished only by their type key.
class cGameTargetObject : public cGameObject {
public:
    static const char sm_typeKey[];  // "target_object"
    cGameTargetObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }
    const char* GetType() const override;

protected:
    ~cGameTargetObject() override = default;
};

class cGameDynamicTargetObject : public cGameObject {
public:
    static const char sm_typeKey[];  // "dynamic_target_object"
    cGameDynamicTargetObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent) { }
    const char* GetType() const override;

protected:
    ~cGameDynamicTargetObject() override = default;
};

// The render component of a "clear_z" object: it takes part in the render
// pass as an entry that draws nothing; every operation does nothing.
class cZBufferClearer : public cEmptyRender { };

// An object collected by the render pass through its cZBufferClearer.
class cGameZClearer : public cGameObject {
public:
    static const char sm_typeKey[];  // "clear_z"
    cGameZClearer(const std::string& name, cGameObject* parent);
    const char* GetType() const override;

protected:
    ~cGameZClearer() override;

private:
    cZBufferClearer m_clearer;
};
