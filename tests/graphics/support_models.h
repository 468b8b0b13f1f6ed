#pragma once
// Test helper: named resources for model instances, made in the test.
//
//     cTestDevice device;                 // first: it outlives the resources
//     cTestModelResources res;
//     res.AddShader();                    // "default", under OpenGL ES 2 only
//     res.AddTexture("red", 255, 0, 0);   // a 2 x 2 texture of one colour
//     res.AddScene("props", source);      // a gscene written by the writer
//     cModelControllerBase crate("props.crate");
//
// The resources are registered with the resource manager under their names
// and are unregistered and deleted by the destructor (before the device
// closes, so their GL objects die with a current context).  ReplaceScene
// writes a new file for a scene and reloads the resource, as a reload in the
// game would: the resource then holds a new scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gscene_writer.h"

class cGSceneResource;
class cResource;
class cTexture;

class cTestModelResources {
public:
    cTestModelResources();
    ~cTestModelResources();
    cTestModelResources(const cTestModelResources&) = delete;
    cTestModelResources& operator=(const cTestModelResources&) = delete;

    // The shader resource "default" from the game's default.glsl, when the
    // device runs shaders (the materials look it up by that name).
    bool AddShader() { return AddShader("default"); }
    // The shader resource NAME from the game's NAME.glsl, likewise.
    bool AddShader(const std::string& name);
    // A texture resource of one colour (2 x 2 texels).
    void AddTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // A texture resource from RGBA texels, rows top down.
    void AddTexture(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba);
    // Writes the scene to a file and registers a gscene resource of it
    // (loaded on its first reference).  False when the writer refuses it.
    bool AddScene(const std::string& name, const sGSceneSource& source);
    bool AddSceneBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    // Writes a new file for a registered scene and loads the resource again.
    bool ReplaceScene(const std::string& name, const sGSceneSource& source);

    cGSceneResource* Scene(const std::string& name) const;
    // The texture object of a registered texture (null when absent).
    cTexture* Texture(const std::string& name) const;

private:
    struct sEntry {
        std::string name;
        cResource* resource;
        std::string path;
    };
    std::string PathFor(const std::string& name) const;

    std::vector<sEntry> m_entries;
};

// The helpers below live in a namespace of their own: other test files have
// helpers of the same names.
namespace model_test {

// A model of one quad (two triangles) from (x0, y0) to (x1, y1) at depth z,
// facing -z (clockwise seen from -z, the device's front faces), with
// texture coordinates 0..1 (v = 0 at the top); `materials`
// split into one quad per texture, side by side, each its own material on
// texture `textures[k]` (one quad without texture when the list is empty).
sSourceModel QuadModel(const std::string& name, float x0, float y0, float x1, float y1, float z,
                       const std::vector<std::string>& textures);

// Decoded vertex positions of a locked vertex buffer.
cVector3d PositionAt(const void* vertices, unsigned stride, unsigned i);
cVector2d Vec2At(const void* vertices, unsigned stride, unsigned i, unsigned offset);

// Vector comparison with a tolerance, for EXPECT_TRUE with a message.
bool Near(const cVector3d& a, const cVector3d& b, float tolerance = 1e-4f);
std::string Text(const cVector3d& v);

}  // namespace model_test
