#include "game_scene_render.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "camera.h"
#include "full_screen_quad.h"
#include "game_scene.h"
#include "graphics.h"
#include "graphics_material.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "graphics_services.h"
#include "log.h"
#include "scene_graphics_bridge.h"
#include "texture.h"

namespace {

bool IsLandscape(int o) { return o == 1 || o == 2; }
bool IsPortrait(int o) { return o == 4 || o == 8; }

// Length of one turn of the picture (half a turn takes half of it).
constexpr float kHalfTurnSeconds = 0.5f;

// Runs of this many entries are insertion-sorted before the merges.
constexpr std::size_t kSortRun = 16;

}  // namespace

GameSceneRender::GameSceneRender(cGameScene* scene) : m_scene(scene)
{
    // The frame's list keeps this capacity from frame to frame.
    m_list.reserve(50000);
}

GameSceneRender::~GameSceneRender()
{
    // The device must not keep the pass's camera as its current one.
    if (cGraphics* g = scene_graphics::Device())
        if (m_camera && g->GetCurrentCamera() == m_camera.get())
            g->SetCurrentCamera(nullptr);
}

// ---------------------------------------------------------------------------
// Order
// ---------------------------------------------------------------------------

bool GameSceneRender::obj_compare(const sRenderData& a, const sRenderData& b)
{
    const int sa = a.object->GetSort();
    const int sb = b.object->GetSort();
    if (sa != sb)
        return sa < sb;
    if (a.flags != b.flags)
        return a.flags > b.flags;
    const float za = a.object->geometry().GetWorldMatrix()[14];
    const float zb = b.object->geometry().GetWorldMatrix()[14];
    if (a.flags & sRenderData::OPAQUE_BIT)
        return za < zb;  // opaque: front to back
    return za > zb;      // the others: back to front
}

namespace {

// obj_compare on the keys.
inline bool KeyBefore(const GameSceneRender::sSortKey& a, const GameSceneRender::sSortKey& b)
{
    if (a.sort != b.sort)
        return a.sort < b.sort;
    if (a.flags != b.flags)
        return a.flags > b.flags;
    if (a.flags & sRenderData::OPAQUE_BIT)
        return a.z < b.z;
    return a.z > b.z;
}

}  // namespace

void GameSceneRender::SortRenderList(std::vector<sRenderData>& list, std::vector<sSortKey>& keys)
{
    const std::size_t n = list.size();
    if (n < 2)
        return;
    // Keys in the first half of the scratch, merges back and forth with the
    // second half; both keep their size from one sort to the next.
    if (keys.size() < 2 * n)
        keys.resize(2 * n);
    sSortKey* from = keys.data();
    sSortKey* to = keys.data() + n;
    for (std::size_t i = 0; i < n; ++i) {
        const cGameObject* o = list[i].object;
        from[i] = sSortKey{o->GetSort(), list[i].flags, o->geometry().GetWorldMatrix()[14], uint32_t(i)};
    }
    // Stable insertion sort of short runs ...
    for (std::size_t start = 0; start < n; start += kSortRun) {
        const std::size_t end = std::min(start + kSortRun, n);
        for (std::size_t i = start + 1; i < end; ++i) {
            const sSortKey key = from[i];
            std::size_t j = i;
            while (j > start && KeyBefore(key, from[j - 1])) {
                from[j] = from[j - 1];
                --j;
            }
            from[j] = key;
        }
    }
    // ... then merges of neighbouring runs (std::merge takes equal keys from
    // the first run first).
    for (std::size_t width = kSortRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, KeyBefore);
        }
        std::swap(from, to);
    }
    // The entries in key order: the spare half of the keys holds the
    // entries' old positions, so the list is permuted through it in place
    // by following cycles.
    uint32_t* target = reinterpret_cast<uint32_t*>(to);
    for (std::size_t i = 0; i < n; ++i)
        target[i] = from[i].index;  // entry i of the sorted list is old entry target[i]
    for (std::size_t i = 0; i < n; ++i) {
        if (target[i] == i || target[i] == uint32_t(-1))
            continue;
        const sRenderData first = list[i];
        std::size_t j = i;
        while (target[j] != i) {
            const std::size_t next = target[j];
            list[j] = list[next];
            target[j] = uint32_t(-1);
            j = next;
        }
        list[j] = first;
        target[j] = uint32_t(-1);
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void GameSceneRender::Render(cGameObject* object, std::vector<sRenderData>& list, const cCamera* camera)
{
    if (object == nullptr)
        return;
    ++m_depth;
    const cCamera* current = camera;
    object->PreRender(list, current);
    if (m_scene != nullptr)
        m_scene->EnableLights();
    SortRenderList(list, m_keys);

    cGraphics* g = scene_graphics::Device();
    if (g != nullptr) {
        bool lighting = g->IsLightingEnabled();
        const bool lightsExist = m_scene != nullptr && m_scene->GetLightCount() > 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const sRenderData entry = list[i];
            if (entry.camera != nullptr && entry.camera != g->GetCurrentCamera()) {
                entry.camera->ApplyCamera();
                ++m_stats.camera_changes;
            }
            if (m_savedLighting) {
                const bool receives = entry.object->properties().HasFlag(cObjectProperty::FLAG_LIGHT_REC);
                if (receives != lighting) {
                    lighting = receives && lightsExist;
                    g->EnableLight(lighting);
                    ++m_stats.light_changes;
                }
            }
            entry.object->Render();
            ++m_stats.entries;
        }
    }
    --m_depth;
}

void GameSceneRender::Render(cGameObject* root)
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || root == nullptr)
        return;
    m_stats = sStats();

    if (m_rotationSupport) {
        const int orientation = GetApplicationOrientation();
        if (orientation != m_orientation) {
            const bool sameKind = (IsLandscape(orientation) && IsLandscape(m_orientation)) ||
                                  (IsPortrait(orientation) && IsPortrait(m_orientation));
            m_orientation = orientation;
            if (sameKind) {
                // Turned upside down: a turn under way reverses from where it is.
                m_rotationTime = kHalfTurnSeconds - m_rotationTime;
                UpdateRotationMatrix();
            }
        }
    }

    m_list.clear();
    m_savedLighting = g->IsLightingEnabled();
    if (m_scene != nullptr)
        m_scene->ClearLights();

    const std::size_t stackDepth = g->GetRenderTargetStack().size();
    bool turning = false;
    if (m_rotationSupport && m_rotationTime > 0.f) {
        CreateRotationResources();
        if (m_rotationTarget) {
            g->PushRT(m_rotationTarget.get());
            turning = g->GetRenderTargetStack().size() == stackDepth + 1;
            if (g->GetRenderTarget() == m_rotationTarget.get())
                g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, 0, 1.f, 0);
        }
    }

    Render(root, m_list, nullptr);

    // Whatever the frame's objects pushed and did not pop goes now, so the
    // next frame (and the screen) is not drawn off screen.
    const std::size_t expected = stackDepth + (turning ? 1 : 0);
    if (g->GetRenderTargetStack().size() > expected) {
        LOG_ERROR("render pass: %u render targets were left pushed by the frame's objects",
                  unsigned(g->GetRenderTargetStack().size() - expected));
        while (g->GetRenderTargetStack().size() > expected)
            g->PopRT();
    }

    if (turning) {
        g->PopRT();
        m_camera->ApplyCamera();
        g->m_constColor = sColor(1.f, 1.f, 1.f, 1.f);
        g->SetWorldMatrix(m_rotationMatrix);
        m_rotationMaterial->Begin();
        Singletone<cFullScreenQuad>::instance()->Draw(true);
        m_rotationMaterial->End();
    }
    g->EnableLight(m_savedLighting);
}

// ---------------------------------------------------------------------------
// Rotation
// ---------------------------------------------------------------------------

void GameSceneRender::Update(float dt)
{
    if (!m_rotationSupport || m_rotationTime <= 0.f)
        return;
    m_rotationTime -= dt;
    if (m_rotationTime < 0.f)
        m_rotationTime = 0.f;
    else
        UpdateRotationMatrix();
}

void GameSceneRender::SetRotationSupport(bool on)
{
    if (on == m_rotationSupport)
        return;
    m_rotationSupport = on;
    if (on) {
        m_orientation = GetApplicationOrientation();
        m_rotationMatrix = cMatrix4x4::Identity;
        m_rotationTarget.reset();
        m_rotationMaterial.reset();
        CreateRotationResources();
    } else {
        m_rotationTime = 0.f;
        m_rotationMaterial.reset();
        m_rotationTarget.reset();
    }
}

void GameSceneRender::CreateRotationResources()
{
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || m_rotationTarget)
        return;
    m_rotationTarget.reset(cTexture::CreateRenderTarget());

    using namespace texture_stage_values;
    m_rotationMaterial.reset(new GraphicsMaterial());
    m_rotationMaterial->m_samplers.emplace_back();
    m_rotationMaterial->m_samplers.back().m_texture = m_rotationTarget.get();
    m_rotationMaterial->m_samplers.back().SetSamplerState(SAMPLE_FILTER_LINEAR);
    m_rotationMaterial->m_stages.emplace_back(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant);
    m_rotationMaterial->m_shader = "default";

    // The picture is shown through an orthographic camera over the screen,
    // looking from (0, 0, -1800) at the origin.
    const float w = static_cast<float>(g->GetScreenWidth());
    const float h = static_cast<float>(g->GetScreenHeight());
    m_camera.reset(new cCamera());
    m_camera->SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    m_camera->SetOrthoOffs(0.f, 0.f, w, h, 1.f, 2000.f);
}

void GameSceneRender::UpdateRotationMatrix()
{
    cGraphics* g = scene_graphics::Device();
    const float w = g != nullptr ? static_cast<float>(g->GetScreenWidth()) : 0.f;
    const float h = g != nullptr ? static_cast<float>(g->GetScreenHeight()) : 0.f;
    cMatrix4x4 turn;
    turn.BuildRotateZ(-2.f * math_lib::PI * m_rotationTime);
    m_rotationMatrix = cMatrix4x4(cVector3d(-w / 2.f, -h / 2.f, 0.f)) * turn * cMatrix4x4(cVector3d(w / 2.f, h / 2.f, 0.f));
}

// ---------------------------------------------------------------------------
// Objects without a parent
// ---------------------------------------------------------------------------

void NullParentObjectsManager::AddObject(cGameObject* object)
{
    if (!m_enabled || object == nullptr)
        return;
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        m_objects.push_back(object);
}

void NullParentObjectsManager::RemoveObject(cGameObject* object)
{
    if (!m_enabled)
        return;
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}
