#pragma once
// cObjectRender: the base of the render components.  A scene object draws
// through at most one component (a member of the derived object class that
// points the object's render slot at it); the object forwards drawing,
// updates, SetModel, caching, the animation controls of its animation front
// and every property word it does not handle itself.
//
// Operations that mean nothing for a component do nothing and answer 0,
// false or the empty name.
#include <string>

#include "math_lib.h"
#include "object_property.h"

class cGameObject;
class cModelControllerBase;
class cParticleSystem;
class cEmitterGroup;
struct sParsedText;

class cObjectRender : public ObjectPropertyCustomHandler {
public:
    cObjectRender() = default;
    cObjectRender(const cObjectRender&) = delete;
    cObjectRender& operator=(const cObjectRender&) = delete;

    // Property words the object passes on (answer 1 when handled).
    int OnSetUnregisteredProperty(int id, const std::string& text) override;
    int OnGetUnregisteredProperty(int id, std::string& text) override;

    // Animation interface.
    virtual float length() const = 0;  // seconds
    virtual float time() const = 0;
    virtual void play(const std::string& name) = 0;
    virtual void resume() = 0;
    virtual void set_loop(const std::string& name, bool loop) = 0;
    virtual void set_forward(bool forward);
    virtual void set_time(float time) = 0;
    virtual void set_progress(float progress) = 0;  // 0..1 of the length
    virtual void stop() = 0;
    virtual bool is_animation_playing(const std::string& name) const = 0;
    virtual bool is_selected_animation(const std::string& name) const = 0;

    // Binds the component to its object.
    virtual void set_object(cGameObject* object);
    // True while the component still has content to prepare (Cach).
    virtual bool is_cached() const;
    virtual const std::string& animation_name() const = 0;
    virtual bool is_animation_playing() const = 0;
    virtual bool is_looped() const = 0;
    virtual bool is_forward() const;

    // What the component draws, when it is of that kind (else null).
    virtual const cModelControllerBase* model() const;
    virtual cModelControllerBase* model();
    virtual cParticleSystem* psystem() const;
    virtual sParsedText* text();
    virtual const cMatrix4x4& text_offset() const;
    virtual const cBoundingBox& text_origin() const;
    virtual cEmitterGroup* emitter() const;

    // Re-takes the model's textures by name.
    virtual void ResetLocalization();
    ~cObjectRender() override;

    virtual void Render() = 0;
    virtual void Update(float dt) = 0;
    virtual void UpdateBoundingBox() = 0;
    virtual void SetModel(const std::string& name) = 0;
    virtual void set_length(const std::string& name, float length) = 0;
    virtual void set_texture_offset(float u, float v) = 0;
    // Prepares the cached content (see is_cached).
    virtual void Cach();
    // Whether the component's effect lives on by itself; the base and the
    // particle components answer false.
    virtual bool is_alive() const;

    cGameObject* object() const { return m_object; }

    // The animation name of components that have none.
    static const std::string m_empty;

protected:
    cGameObject* m_object = nullptr;
};

// The ancestor `levels` parent steps up from the object (0 or less: the
// object itself); the walk stops at the top of the tree.  Components that
// simulate in an ancestor's space (particle effects) find it so.
cGameObject* AncestorOf(cGameObject* object, int levels);
// The object variable "sim_over_parent" that selects such a space: true
// when it holds text, with `levels` its number (automatic base; text that
// is no number gives 0).
bool ReadSimOverParent(const cGameObject& object, int& levels);

// A component with nothing to animate, no model and nothing to update: every
// operation of the interface does nothing and answers 0, false or the empty
// name.  Components that only draw (the depth clear, post effects) derive
// from it and override what they do.
class cEmptyRender : public cObjectRender {
public:
    float length() const override { return 0.f; }
    float time() const override { return 0.f; }
    void play(const std::string&) override { }
    void resume() override { }
    void set_loop(const std::string&, bool) override { }
    void set_time(float) override { }
    void set_progress(float) override { }
    void stop() override { }
    bool is_animation_playing(const std::string&) const override { return false; }
    bool is_selected_animation(const std::string&) const override { return false; }
    const std::string& animation_name() const override { return m_empty; }
    bool is_animation_playing() const override { return false; }
    bool is_looped() const override { return false; }
    void Render() override { }
    void Update(float) override { }
    void UpdateBoundingBox() override { }
    void SetModel(const std::string&) override { }
    void set_length(const std::string&, float) override { }
    void set_texture_offset(float, float) override { }
};
