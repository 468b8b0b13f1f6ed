#include "support_scene.h"

#include <algorithm>
#include <cmath>

TestSceneHost::TestSceneHost(bool shadersOn) : shaders(shadersOn)
{
    RegisterSceneObjectTypes(creator, shaders);
    creator.RegisterClass<RenderedObject>();
    cGameObject::SetSceneHost(this);
}

TestSceneHost::~TestSceneHost()
{
    // Each object leaves the list before its deletion, because OnObjectDeleted edits the same
    // list.
    while (!detached.empty()) {
        cGameObject* object = detached.back();
        detached.pop_back();
        cGameObject::Delete(object);
    }
    if (cGameObject::GetSceneHost() == this)
        cGameObject::SetSceneHost(nullptr);
}

void TestSceneHost::OnObjectDeleted(cGameObject* object)
{
    deleted.push_back(object);
    detached.erase(std::remove(detached.begin(), detached.end(), object), detached.end());
}

void TestSceneHost::SetModal(cGameObject* object, bool on)
{
    // Taking the object out first avoids duplicates and renews its place: turning a on again in
    // {a, b} gives {b, a}, with a on top.
    const auto it = std::find(modal.begin(), modal.end(), object);
    if (it != modal.end())
        modal.erase(it);
    if (on)
        modal.push_back(object);
}

void TestRender::play(const std::string& name)
{
    if (lengths.count(name) == 0)
        return;
    m_selected = name;
    m_playing = true;
    m_time = 0.f;
}

int TestRender::OnSetUnregisteredProperty(int id, const std::string& text)
{
    setCalls.push_back(id);
    const auto it = hooked.find(id);
    if (it == hooked.end())
        return 0;
    it->second = text;
    return 1;
}

int TestRender::OnGetUnregisteredProperty(int id, std::string& text)
{
    const auto it = hooked.find(id);
    if (it == hooked.end())
        return 0;
    text = it->second;
    return 1;
}

const char RenderedObject::sm_typeKey[] = "test_rendered";

RenderedObject::RenderedObject(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&render);
    render.set_object(this);
}

// The render member is destroyed before the base class, so the base must let go of its pointer
// here.
RenderedObject::~RenderedObject() { SetRender(nullptr); }

void TestMotion::Play(const std::string& name)
{
    if (lengths.count(name) == 0)
        return;
    current = name;
    playing = true;
    timeNow = 0.f;
}

void TestMotion::update(float dt)
{
    ++updates;
    if (!playing)
        return;
    timeNow += dt;
    // Time stops exactly at the end: with length 1, 0.9 plus a step of 0.2 gives 1, not 1.1.
    if (timeNow >= length()) {
        timeNow = length();
        playing = false;
    }
}

std::unique_ptr<iObjectTemplate> TestTemplate::GetChild(std::size_t i) const
{
    // The caller owns a shallow copy; its own children are still shared with this tree.
    return std::unique_ptr<iObjectTemplate>(new TestTemplate(*children[i]));
}

std::shared_ptr<TestTemplate> TestTemplate::Add(const std::string& childName, const std::string& childType)
{
    auto child = std::make_shared<TestTemplate>();
    child->name = childName;
    child->type = childType;
    children.push_back(child);
    return child;
}

std::vector<std::string> ChildNames(const cGameObject* object)
{
    std::vector<std::string> names;
    for (const cGameObject* child : object->children().GetChildren())
        names.push_back(child->GetName());
    return names;
}

bool MatrixNear(const cMatrix4x4& a, const cMatrix4x4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return false;
    return true;
}
