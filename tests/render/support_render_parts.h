#pragma once
// Test helpers for the board's render extensions: the scene fixture of the
// scene tests (device on OpenGL ES 2 or 1.1, the game's shaders, coloured
// quads "quads.<colour>") with the types "geometryex" and "decaling_object"
// registered, scene files registered by name (as the packs provide them),
// models of a given size and a count of the draws the device makes.
//
//     class MyTest : public RenderPartsTest {};
//     TEST_P(MyTest, Draws) {
//         AddSceneFile("set", "<scene><object name=\"a\"/></scene>");
//         const unsigned draws = CountDraws([&] { object->Render(); });
//     }
#include <functional>
#include <string>
#include <vector>

#include "gscene_writer.h"
#include "scratch_dir.h"
#include "support_render.h"

class cSceneResource;
struct sObjectTemplate;

class RenderPartsTest : public SceneRenderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers an XML scene file under `name` (res_ptr<cSceneResource>
    // finds it); its root object carries that name.
    cSceneResource* AddSceneFile(const std::string& name, const std::string& xml);
    // The template at a path of a registered scene ("name/child/...").
    const sObjectTemplate* Template(const std::string& scene, const std::string& path);
    // The draw calls the device issues while `draw` runs inside a frame.
    unsigned CountDraws(const std::function<void()>& draw);
    // The uniform of a program read back (ES 2): `count` floats.
    static std::vector<float> Uniform(unsigned program, const char* name, int count);

    ScratchDir m_sceneDir{"render_parts"};
    std::vector<cSceneResource*> m_sceneFiles;
    std::vector<res_ptr<cSceneResource>> m_sceneHolds;  // kept loaded for the test
};

// A model of `vertices` vertices (spread over a 4 x 4 square at the origin,
// texture coordinates 0..1) and `indices` indices (triangles cycling
// through the vertices) on one texture.
sSourceModel SizedModel(const std::string& name, unsigned vertices, unsigned indices, const std::string& texture);
