/*
 * Extends the scene test fixture with scenes written as XML into a scratch directory, and adds
 * draw counting, uniform read-back and a model generator. AddSceneFile writes, registers and holds
 * a scene, Template then looks it up by name, and TearDown lets it go after the base fixture is
 * down. SizedModel uses no fixture state.
 */
#include "support_render_parts.h"

#include <GLES2/gl2.h>

#include "game_decaling.h"
#include "game_geometry_ex.h"
#include "graphics.h"
#include "scene_resource.h"

void RenderPartsTest::SetUp()
{
    SceneRenderTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // for here.
    if (::testing::Test::HasFatalFailure())
        return;
    cGameGeometryEx::RegisterClass();
    Singletone<cGameDecalingManager>::instance()->RegisterClass();
}

void RenderPartsTest::TearDown()
{
    SceneRenderTest::TearDown();
    // The holds go before the deletes below, so that no res_ptr is left pointing at a deleted
    // scene.
    m_sceneHolds.clear();
    for (auto it = m_sceneFiles.rbegin(); it != m_sceneFiles.rend(); ++it) {
        (*it)->UnregisterObject();
        delete *it;
    }
    m_sceneFiles.clear();
}

cSceneResource* RenderPartsTest::AddSceneFile(const std::string& name, const std::string& xml)
{
    const std::string file = name + ".rscene";
    m_sceneDir.Write(file, xml);
    cSceneResource* scene = new cSceneResource(name, cResourceLoader(m_sceneDir.Abs(file), false));
    scene->RegisterObject();
    m_sceneFiles.push_back(scene);
    m_sceneHolds.emplace_back(scene);
    return scene;
}

const sObjectTemplate* RenderPartsTest::Template(const std::string& scene, const std::string& path)
{
    // This res_ptr ends with the call; the returned template stays usable because m_sceneHolds
    // keeps the scene loaded. An unknown scene gives null.
    res_ptr<cSceneResource> resource(scene);
    return resource ? resource->get_by_name(path, nullptr) : nullptr;
}

unsigned RenderPartsTest::CountDraws(const std::function<void()>& draw)
{
    m_g->BeginScene();
    m_scene->GetCamera()->GetCamera().ApplyCamera();
    // Read after the camera is applied, so the difference covers `draw` alone.
    const unsigned before = m_g->GetDrawCallCount();
    draw();
    const unsigned after = m_g->GetDrawCallCount();
    m_g->EndScene();
    return after - before;
}

std::vector<float> RenderPartsTest::Uniform(unsigned program, const char* name, int count)
{
    // Sixteen floats hold the largest ES 2 uniform, a 4 x 4 matrix; a name the program lacks reads
    // as zeros.
    std::vector<float> values(16, 0.f);
    const GLint location = glGetUniformLocation(program, name);
    if (location >= 0)
        glGetUniformfv(program, location, values.data());
    values.resize(count);
    return values;
}

sSourceModel SizedModel(const std::string& name, unsigned vertices, unsigned indices, const std::string& texture)
{
    sSourceModel model;
    model.name = name;
    model.layout.texcoord_sets = 1;
    for (unsigned k = 0; k < vertices; ++k) {
        sSourceVertex v;
        // Runs from 0 to 1 over the vertices; a single vertex takes 0 instead of dividing by zero.
        // With 4 vertices x is -2, -2/3, 2/3, 2 while y alternates -2, 2, -2, 2.
        const float t = vertices > 1 ? float(k) / float(vertices - 1) : 0.f;
        v.position = cVector3d(-2.f + 4.f * t, (k % 2) ? 2.f : -2.f, 0.f);
        v.uv[0] = cVector2d(t, (k % 2) ? 0.f : 1.f);
        model.vertices.push_back(v);
    }
    sSourceMaterial material;
    material.textures.push_back({texture, kTextureAddressClamp, kTextureAddressClamp});
    for (unsigned k = 0; k < indices; ++k)
        material.triangles.push_back(static_cast<uint16_t>(k % vertices));
    model.materials.push_back(material);
    return model;
}
