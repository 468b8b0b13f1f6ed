#pragma once
// Test helpers for drawing scenes: a fixture with the device (OpenGL ES 2 or
// 1.1), the game's shaders, the scene and a few coloured quad models; scene
// files written as XML; and object types that draw a model or record what
// the device is doing when they are drawn.
//
//     class MyTest : public SceneRenderTest {};
//     TEST_P(MyTest, Draws) {
//         cGameObject* form = Load("<scene><test_model name=\"a\" model=\"quads.red\"/></scene>");
//         sViewImage frame;
//         DrawFrame(frame, "my_test.png");
//     }
//     INSTANTIATE_TEST_SUITE_P(Api, MyTest, ::testing::ValuesIn(AllGlApis()), GlApiName<...>);
//
// The default camera is set up as the game does: an orthographic projection
// of kSize x kSize world units centred on the origin (y up), looking from
// (0, 0, -1800).  World (x, y) is thus screen pixel (x + kSize/2, kSize/2 - y).
// A derived fixture may set m_viewSize in its constructor for a larger view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "game_object.h"
#include "game_scene.h"
#include "gles_graphics_object.h"
#include "light.h"
#include "model_render.h"
#include "scratch_dir.h"
#include "scene_resource.h"
#include "support_device.h"
#include "support_models.h"

class cGraphics;

// An object drawn by a cModelRender (type "test_model").
class ModelObject : public cGameObject {
public:
    static const char sm_typeKey[];
    ModelObject(const std::string& name, cGameObject* parent);
    const char* GetType() const override { return sm_typeKey; }
    cModelRender render;

protected:
    ~ModelObject() override;
};

// What the device was doing when a probe was drawn.
struct sProbeRecord {
    std::string name;
    cTexture* target = nullptr;      // current render target
    std::size_t stack = 0;           // render-target stack depth
    sViewport viewport;              // last viewport applied
    bool lighting = false;
    const cCamera* camera = nullptr; // the device's current camera
};

// An object without a component that is collected for drawing (flag 1) and
// records the device's state in Render (type "test_probe").  Records go to
// the journal set with SetJournal.
class ProbeObject : public cGameObject {
public:
    static const char sm_typeKey[];
    ProbeObject(const std::string& name, cGameObject* parent);
    const char* GetType() const override { return sm_typeKey; }
    void Render() override;
    static void SetJournal(std::vector<sProbeRecord>* journal);

protected:
    ~ProbeObject() override = default;
};

class SceneRenderTest : public ::testing::TestWithParam<GlApi> {
protected:
    static constexpr int kSize = 64;
    // The view's side in pixels (and the camera's in world units).
    int m_viewSize = kSize;

    void SetUp() override;
    void TearDown() override;
    bool Gles2() const { return GetParam() == GlApi::Gles2; }

    // Instantiates the XML scene under the default camera (deleted at the
    // end of the test) and runs one update so the geometry is current.
    cGameObject* Load(const std::string& xml, const std::string& name = "fixture");
    // Deletes an object Load made.
    void Unload(cGameObject* top);
    // BeginScene, the scene's Render, the frame read back (and saved as PNG
    // when a file name is given), EndScene.
    void DrawFrame(sViewImage& frame, const std::string& png = std::string());
    // Pixel at world (x, y) of the default camera.
    sRGBA WorldPixel(const sViewImage& frame, float x, float y) const;

    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    cGameScene* m_scene = nullptr;
    std::unique_ptr<cTestModelResources> m_res;
    std::vector<sProbeRecord> m_journal;

private:
    ScratchDir m_dir{"scene_render"};
    std::vector<std::unique_ptr<cSceneResource>> m_files;
    std::vector<cGameObject*> m_loaded;
};

// Quads of the "quads" scene, each 32 x 32 units centred on the origin at
// z 0 (textures of one colour): "red", "green", "blue", "white", "half" (white
// at alpha 0.5), "left" (left half opaque red, right half transparent);
// "sheet" (white, texture frames: "flip" plays once in 0.5 s) and "wobble"
// (white, morphing: "wave" loops over 2 s).
std::string QuadModelName(const std::string& colour);

// "%d, %d, %d, %d" of an sRGBA for failure messages.
std::string ColorText(const sRGBA& c);
bool ColorNear(const sRGBA& a, const sRGBA& b, int tolerance = 3);
