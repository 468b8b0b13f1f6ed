/*
 * Makes shader, texture and gscene resources for a test, keeps them in a list and takes them down
 * in the destructor. The Add methods register a resource and append an entry; a scene goes through
 * a temporary file, written before its resource is created. An entry's path is filled in for
 * scenes alone, and the lookups and the cleanup use that to tell the kinds apart. The free
 * functions at the end build quad models and read vertices back from raw memory.
 */
#include "support_models.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "graphics.h"
#include "gscene.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "texture.h"
#include "texel_texture_resource.h"
#include "texture_resource.h"

namespace {

// A file that cannot be opened leaves the stream failed, the write then does nothing and the
// result is false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace

cTestModelResources::cTestModelResources() = default;

cTestModelResources::~cTestModelResources()
{
    // Newest first: scenes before the textures and shaders they name.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        // Unregistering is a call on the object, so it has to come before the delete.
        it->resource->UnregisterObject();
        delete it->resource;
        // Shader entries carry an empty path although they load from a file, which keeps the
        // game's own .glsl from being removed here.
        if (!it->path.empty())
            std::remove(it->path.c_str());
    }
}

// Test name and process id keep parallel test processes from overwriting each other's scenes:
// "anim" in test Suite.Case with pid 42 ends in Suite_Case_42_anim.gscene.
std::string cTestModelResources::PathFor(const std::string& name) const
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : std::string("models");
    // Parameterized tests have slashes in their names, which would be taken for directories.
    // `name` itself is not cleaned.
    for (char& c : test)
        if (c == '/')
            c = '_';
    return ::testing::TempDir() + "/" + test + "_" + std::to_string(::getpid()) + "_" + name + ".gscene";
}

bool cTestModelResources::AddShader(const std::string& name)
{
    cGraphics* g = Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
    if (g == nullptr || !g->IsShadersOn())
        return false;
    const char* data = std::getenv("ENGINE_TEST_DATA");
    const std::string path = std::string(data ? data : "tests/data") + "/../../data/shaders/" + name + ".glsl";
    cShaderResource* shader = new cShaderResource(name, cResourceLoader(path, false));
    shader->RegisterObject();
    m_entries.push_back({name, shader, std::string()});
    return true;
}

void cTestModelResources::AddTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4; ++i)
        texels.insert(texels.end(), {r, g, b, a});
    AddTexture(name, 2, 2, texels);
}

void cTestModelResources::AddTexture(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba)
{
    cTestTextureResource* texture = new cTestTextureResource(name, width, height, rgba);
    texture->RegisterObject();
    m_entries.push_back({name, texture, std::string()});
}

bool cTestModelResources::AddScene(const std::string& name, const sGSceneSource& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!WriteGScene(source, bytes, &error)) {
        ADD_FAILURE() << "the writer refused scene " << name << ": " << error;
        return false;
    }
    return AddSceneBytes(name, bytes);
}

// Takes the bytes unchecked, so a test can register a damaged file and watch how the loader
// answers. False means the file could not be written and nothing was registered.
bool cTestModelResources::AddSceneBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = PathFor(name);
    if (!WriteFile(path, bytes))
        return false;
    cGSceneResource* scene = new cGSceneResource(name, cResourceLoader(path, false));
    scene->RegisterObject();
    m_entries.push_back({name, scene, path});
    return true;
}

bool cTestModelResources::ReplaceScene(const std::string& name, const sGSceneSource& source)
{
    cGSceneResource* scene = Scene(name);
    std::vector<uint8_t> bytes;
    // The new bytes are made before the file is touched, so a source the writer refuses leaves the
    // old scene and its file in place.
    if (scene == nullptr || !WriteGScene(source, bytes))
        return false;
    for (const sEntry& e : m_entries)
        if (e.resource == scene && !WriteFile(e.path, bytes))
            return false;
    scene->Load();
    return true;
}

cGSceneResource* cTestModelResources::Scene(const std::string& name) const
{
    // A path is stored by AddSceneBytes alone, so the static_cast below meets nothing but scenes.
    // With duplicate names the earliest entry wins.
    for (const sEntry& e : m_entries)
        if (e.name == name && !e.path.empty())
            return static_cast<cGSceneResource*>(e.resource);
    return nullptr;
}

cTexture* cTestModelResources::Texture(const std::string& name) const
{
    for (const sEntry& e : m_entries)
        if (e.name == name && e.path.empty())
            if (cTextureResource* t = dynamic_cast<cTextureResource*>(e.resource))
                return t->texture();
    return nullptr;
}

namespace model_test {

sSourceModel QuadModel(const std::string& name, float x0, float y0, float x1, float y1, float z,
                       const std::vector<std::string>& textures)
{
    sSourceModel m;
    m.name = name;
    m.layout.texcoord_sets = 1;
    // An empty list still counts as one quad, which also keeps the division below from being by
    // zero.
    const size_t quads = textures.empty() ? 1 : textures.size();
    const float w = (x1 - x0) / float(quads);
    for (size_t q = 0; q < quads; ++q) {
        const float a = x0 + w * float(q), b = a + w;
        const float corners[4][4] = {{a, y0, 0, 1}, {b, y0, 1, 1}, {b, y1, 1, 0}, {a, y1, 0, 0}};
        for (const auto& c : corners) {
            sSourceVertex v;
            v.position = cVector3d(c[0], c[1], z);
            v.uv[0] = cVector2d(c[2], c[3]);
            m.vertices.push_back(v);
        }
        sSourceMaterial mat;
        if (!textures.empty())
            mat.textures.push_back({textures[q], kTextureAddressClamp, kTextureAddressClamp});
        // Quad 1 starts at vertex 4 and gets triangles 4, 7, 6 and 6, 5, 4. With 16-bit indices a
        // model can hold 16384 quads before they wrap.
        const uint16_t base = static_cast<uint16_t>(4 * q);
        // Clockwise as seen from the front: the device's front faces.
        mat.triangles = {base, uint16_t(base + 3), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1), base};
        m.materials.push_back(mat);
    }
    return m;
}

cVector3d PositionAt(const void* vertices, unsigned stride, unsigned i)
{
    float p[3];
    // Copies the bytes instead of casting, as the address need not be aligned for float. The
    // position must come first in the vertex.
    std::memcpy(p, static_cast<const uint8_t*>(vertices) + size_t(i) * stride, sizeof(p));
    return cVector3d(p);
}

cVector2d Vec2At(const void* vertices, unsigned stride, unsigned i, unsigned offset)
{
    float p[2];
    std::memcpy(p, static_cast<const uint8_t*>(vertices) + size_t(i) * stride + offset, sizeof(p));
    return cVector2d(p[0], p[1]);
}

bool Near(const cVector3d& a, const cVector3d& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

std::string Text(const cVector3d& v)
{
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

}  // namespace model_test
