#pragma once
// Test stand-ins around scene objects: a scene host, a render component and
// a motion controller that record what they are asked, object templates
// built in code, an object class that carries the test component, and the
// sound resource of a stand-in sound library.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_object.h"
#include "motion_controller_interface.h"
#include "object_render.h"
#include "object_template.h"
#include "resource.h"
#include "scene_host.h"
#include "scene_object_types.h"

// A scene host with a real factory (the scene's types registered); it
// installs itself while it lives.
class TestSceneHost : public iSceneHost {
public:
    explicit TestSceneHost(bool shaders = true);
    ~TestSceneHost() override;

    void Lock() override { ++lockCount; ++lockDepth; }
    void Unlock() override { --lockDepth; }
    void OnObjectDeleted(cGameObject* object) override;
    void SetModal(cGameObject* object, bool modal) override;
    cGameObject* GetModalTop() const override { return modal.empty() ? nullptr : modal.back(); }
    cRay GetCursorRay() const override { return ray; }
    const cSceneObjectCreator* GetObjectCreator() const override { return &creator; }
    bool IsShadersOn() const override { return shaders; }
    void SetCursorRay(const cRay& r) override { ray = r; }
    void ForceUpdateGeometry(cGameObject* object) override { object->update_geometry(true, true); }
    cGameCamera* GetCamera() const override { return nullptr; }
    // Draws nothing: the tests of real drawing run on the scene itself.
    void Render(cGameObject*, std::vector<sRenderData>&, const cCamera*) override { ++renders; }
    // Kept until the host goes (or the test deletes them).
    void DeleteDetached(cGameObject* object) override { detached.push_back(object); }
    bool IsBoundingBoxMode() const override { return boundingBoxMode; }
    bool IsAbortAfterClick() const override { return abortAfterClick; }

    cSceneObjectCreator creator;
    bool shaders;
    cRay ray;
    std::vector<cGameObject*> modal;
    std::vector<cGameObject*> deleted;
    std::vector<cGameObject*> detached;
    int lockCount = 0;
    int lockDepth = 0;
    int renders = 0;
    bool boundingBoxMode = false;
    bool abortAfterClick = true;
};

// A render component with named animations of given lengths.
class TestRender : public cObjectRender {
public:
    float length() const override { return m_selected.empty() ? 0.f : lengths.at(m_selected); }
    float time() const override { return m_time; }
    void play(const std::string& name) override;
    void resume() override { if (!m_selected.empty()) m_playing = true; }
    void set_loop(const std::string& name, bool loop) override { loops[name] = loop; }
    void set_time(float t) override { m_time = t; }
    void set_progress(float p) override { m_time = p * length(); }
    void stop() override { m_playing = false; }
    bool is_animation_playing(const std::string& name) const override { return m_playing && m_selected == name; }
    bool is_selected_animation(const std::string& name) const override { return m_selected == name; }
    const std::string& animation_name() const override { return m_selected; }
    bool is_animation_playing() const override { return m_playing; }
    bool is_looped() const override { return false; }
    void Render() override { ++renders; }
    void Update(float dt) override { ++updates; if (m_playing) m_time += dt; }
    void UpdateBoundingBox() override { }
    void SetModel(const std::string& name) override { model = name; }
    void set_length(const std::string& name, float l) override { lengths[name] = l; }
    void set_texture_offset(float, float) override { }
    void Cach() override { ++caches; }
    int OnSetUnregisteredProperty(int id, const std::string& text) override;
    int OnGetUnregisteredProperty(int id, std::string& text) override;

    std::map<std::string, float> lengths;
    std::map<std::string, bool> loops;
    std::map<int, std::string> hooked;  // words handled by the component's hooks
    std::vector<int> setCalls;          // ids that reached the set hook
    std::string model;
    int renders = 0;
    int updates = 0;
    int caches = 0;

private:
    std::string m_selected;
    bool m_playing = false;
    float m_time = 0.f;
};

// An object drawn by a TestRender.
class RenderedObject : public cGameObject {
public:
    static const char sm_typeKey[];  // "test_rendered"
    RenderedObject(const std::string& name, cGameObject* parent);
    const char* GetType() const override { return sm_typeKey; }
    TestRender render;

protected:
    ~RenderedObject() override;
};

// Owns a scene object (deleted through Delete()).
template <class T>
using OwnedObject = std::unique_ptr<T, cGameObjectDeleter>;

// A motion controller with named motions of given lengths; time runs
// forwards only.
class TestMotion : public iMotionController {
public:
    explicit TestMotion(std::map<std::string, float> lengths = {}) : lengths(std::move(lengths)) { }
    void AddMotionInfo(const sObjectMotionTemplate*, const sObjectMotionTemplate*) override { ++motionInfos; }
    void Play(const std::string& name) override;
    void Stop() override { playing = false; }
    void Resume() override { if (!current.empty()) playing = true; }
    void SetLoop(const std::string&, bool) override { }
    void SetSpeed(const std::string& name, float l) override { if (lengths.count(name)) lengths[name] = l; }
    void SetTime(float t) override { timeNow = t < length() ? t : length(); }
    void update(float dt) override;
    void SetOriginal(const cMatrix4x4& rest) override { original = rest; ++originals; }
    bool IsPlaying() const override { return playing; }
    const std::string& GetCurrentName() const override { return current; }
    float length() const override { return current.empty() ? 0.f : lengths.at(current); }
    float time() const override { return current.empty() ? 0.f : timeNow; }
    float length(const std::string& name) const override
    {
        const auto it = lengths.find(name);
        return it == lengths.end() ? 0.f : it->second;
    }
    float time(const std::string& name) const override { return name == current ? timeNow : 0.f; }
    float GetKeyTime() const override { return keyTime; }

    std::map<std::string, float> lengths;
    std::string current;
    bool playing = false;
    float timeNow = 0.f;
    float keyTime = 0.f;  // what GetKeyTime answers
    cMatrix4x4 original;
    int originals = 0;
    int motionInfos = 0;
    int updates = 0;
};

// An object template built in code.
struct TestTemplate : public iObjectTemplate {
    std::string name;
    std::string type = "object";
    std::string modelName;
    bool hasModel = false;
    std::string motionSet;
    bool hasMotionSet = false;
    cMatrix4x4 matrix;
    sColor color{1.f, 1.f, 1.f, 1.f};
    unsigned condition = CONDITION_ALWAYS;
    bool visible = true;
    bool enabled = true;
    std::vector<std::pair<std::string, float>> animations;
    std::vector<std::pair<std::string, std::string>> properties;
    std::size_t motions = 0;
    std::vector<std::shared_ptr<TestTemplate>> children;

    std::string GetName() const override { return name; }
    std::string GetTypeKey() const override { return type; }
    bool GetModel(std::string& out) const override { out = modelName; return hasModel; }
    bool GetMotionSet(std::string& out) const override { out = motionSet; return hasMotionSet; }
    cMatrix4x4 GetMatrix() const override { return matrix; }
    sColor GetColor() const override { return color; }
    unsigned GetCondition() const override { return condition; }
    bool IsVisible() const override { return visible; }
    bool IsEnabled() const override { return enabled; }
    std::size_t GetAnimationCount() const override { return animations.size(); }
    void GetAnimation(std::size_t i, std::string& n, float& l) const override
    {
        n = animations[i].first;
        l = animations[i].second;
    }
    std::size_t GetPropertyCount() const override { return properties.size(); }
    void GetProperty(std::size_t i, std::string& w, std::string& v) const override
    {
        w = properties[i].first;
        v = properties[i].second;
    }
    std::size_t GetMotionCount() const override { return motions; }
    void AddMotions(iMotionController& controller) const override { controller.AddMotionInfo(nullptr, nullptr); }
    std::size_t GetChildCount() const override { return children.size(); }
    std::unique_ptr<iObjectTemplate> GetChild(std::size_t i) const override;

    std::shared_ptr<TestTemplate> Add(const std::string& childName, const std::string& childType);
};

// A sound of a stand-in sound library (the scene's sound services found it
// by name): it has a name and is never loaded.
class TestSound : public cResource {
public:
    explicit TestSound(const std::string& name) : cResource(name, cResourceLoader()) { }
    bool Load() override { return true; }
    bool Unload() override { return true; }
    const char* GetType() override { return "sound"; }
};

// Names of the children of an object, in list order.
std::vector<std::string> ChildNames(const cGameObject* object);

bool MatrixNear(const cMatrix4x4& a, const cMatrix4x4& b, float tolerance = 1e-4f);
