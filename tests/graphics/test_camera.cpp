// Cameras: defaults, perspective and orthographic projections (world points
// to screen pixels, computed and drawn), ApplyCamera's effect on the device,
// clip rectangles from world boxes, and pick rays through perspective and
// orthographic cameras.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "camera.h"
#include "graphics.h"
#include "index_buffer.h"
#include "iphone_application.h"
#include "orientation.h"
#include "shader_effect.h"
#include "stream.h"
#include "support_device.h"
#include "vertex_buffer.h"

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 60;
// Square pixels: the perspective's horizontal scale is height / width.
constexpr float kAspect = float(kHeight) / float(kWidth);

// Screen pixel (x from the left, y from the top) of a world point seen
// through a camera, from the camera's own view x projection x orientation.
cVector3d ScreenOf(const cCamera& camera, const cVector3d& p)
{
    const cVector4d c = cVector4d(p, 1.0f) * camera.GetViewProjection();
    return cVector3d((c.x / c.w + 1.0f) * 0.5f * kWidth, (1.0f - c.y / c.w) * 0.5f * kHeight, c.z / c.w);
}

// The point of a ray at world depth z.
cVector3d AtDepth(const cRay& ray, float z)
{
    return ray.GetPoint((z - ray.origin.z) / ray.direction.z);
}

::testing::AssertionResult Near(const cVector3d& expected, const cVector3d& actual, float tolerance)
{
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << "), got (" << actual.x << ", " << actual.y << ", "
                                         << actual.z << ")";
}

// The game's untextured vertex-colour effect (OpenGL ES 2), from the data
// folder beside the test data: $ENGINE_TEST_DATA/../../data/shaders.
std::unique_ptr<cShaderEffect> VertexColorEffect()
{
    const char* data = std::getenv("ENGINE_TEST_DATA");
    std::ifstream in(std::string(data ? data : "tests/data") + "/../../data/shaders/vertex_color.glsl",
                     std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    cMemoryStream source;
    source.write(s.data(), s.size());
    return std::unique_ptr<cShaderEffect>(new cShaderEffect(source));
}

void Perspective(cCamera& camera)
{
    camera.SetPerspective(90.0f, kAspect, 1.0f, 100.0f);
}

void Ortho(cCamera& camera)
{
    camera.SetOrthoOffs(-kWidth / 2.0f, -kHeight / 2.0f, float(kWidth), float(kHeight), 1.0f, 100.0f);
}

// A device of kWidth x kHeight in portrait orientation (no screen rotation)
// with a frame begun.
class CameraTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kWidth, kHeight, GetParam())) << m_dev.LastError();
        m_g = m_dev.Device();
        SetOrientation(ORIENTATION_PORTRAIT);
    }
    void TearDown() override
    {
        if (m_inFrame && m_g)
            m_g->EndScene();
    }
    // The device re-applies the application's orientation at a frame start.
    void SetOrientation(enOrientation o)
    {
        if (m_inFrame)
            m_g->EndScene();
        Singletone<ciPhoneApplication>::instance()->SetOrientation(o);
        m_g->BeginScene();
        m_inFrame = true;
    }

    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    bool m_inFrame = false;
};

using CameraMathTest = CameraTest;

}  // namespace

// ---------------------------------------------------------------------------

TEST_P(CameraMathTest, NewCameraHasTheDefaults)
{
    const cCamera camera;
    EXPECT_EQ(cMatrix4x4(), camera.GetViewMatrix());
    EXPECT_EQ(cMatrix4x4(), camera.GetProjectionMatrix());
    EXPECT_EQ(sViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f), camera.m_viewport);
    EXPECT_FALSE(camera.m_clip);
    EXPECT_FALSE(camera.m_clipByBox);
    EXPECT_FALSE(camera.m_overrideDepthTest);
    EXPECT_FALSE(camera.m_ownViewport);
    EXPECT_EQ(1029, camera.m_cullMode);
    EXPECT_EQ(-1, camera.m_frustumOrientation);
}

TEST_P(CameraMathTest, ViewAndProjectionBuilders)
{
    // A 2D camera placed at z = -1800 looking at the origin: the view moves
    // the world by +1800, and an orthographic projection keeps that view.
    cCamera camera;
    camera.SetView(cMatrix4x4(cVector3d(0, 0, -1800)));
    EXPECT_EQ(cMatrix4x4(cVector3d(0, 0, 1800)), camera.GetViewMatrix());
    camera.SetOrthoOffs(-240, -160, 480, 320, 1, 2000);
    EXPECT_EQ(cMatrix4x4(cVector3d(0, 0, 1800)), camera.GetViewMatrix());
    EXPECT_EQ(2000.0f, camera.GetFarDistance());

    cMatrix4x4 expected;
    MatrixPerspectiveFovLH(expected, 90.0f * math_lib::DEG_TO_RAD, kAspect, 1.0f, 100.0f);
    Perspective(camera);
    EXPECT_EQ(expected, camera.GetProjectionMatrix());
    EXPECT_EQ(100.0f, camera.GetFarDistance());

    // SetProjection replaces the projection and leaves the frustum alone.
    camera.SetView(cMatrix4x4());
    const cBoundingBox behind(cVector3d(-1, -1, -20), cVector3d(1, 1, -10));
    EXPECT_FALSE(camera.frustum().IsIntersected(behind));
    camera.SetProjection(cMatrix4x4());
    EXPECT_EQ(cMatrix4x4(), camera.GetProjectionMatrix());
    EXPECT_FALSE(camera.frustum().IsIntersected(behind));
    camera.UpdateFrustum(true);
    EXPECT_TRUE(camera.frustum().IsIntersected(cBoundingBox(cVector3d(-1, -1, 0), cVector3d(1, 1, 0.5f))));
}

TEST_P(CameraMathTest, ProjectionsMapWorldPointsToScreenPixels)
{
    struct Case {
        const char* name;
        bool perspective;
        cVector3d world;
        float x, y;  // expected pixel
    };
    // Perspective: 90 degrees vertically, so at depth z the screen spans
    // y in [-z, z] and x in [-z / aspect, z / aspect].  Orthographic: the
    // world rectangle (-40, -30) .. (40, 30), y up.
    const Case cases[] = {
        {"centre", true, cVector3d(0, 0, 10), 40, 30},
        {"right edge", true, cVector3d(40.0f / 3.0f, 0, 10), 80, 30},
        {"half way up", true, cVector3d(0, 5, 10), 40, 15},
        {"lower left, nearer", true, cVector3d(-4, -2, 8), 25, 37.5f},
        {"farther is nearer the centre", true, cVector3d(-4, -2, 80), 38.5f, 30.75f},
        {"lower left corner", false, cVector3d(-40, -30, 10), 0, 60},
        {"upper right corner", false, cVector3d(40, 30, 10), 80, 0},
        {"depth does not move it", false, cVector3d(20, -15, 90), 60, 45},
        {"centre", false, cVector3d(0, 0, 50), 40, 30},
    };
    for (const Case& c : cases) {
        cCamera camera;
        if (c.perspective)
            Perspective(camera);
        else
            Ortho(camera);
        const cVector3d s = ScreenOf(camera, c.world);
        EXPECT_NEAR(c.x, s.x, 1e-3f) << c.name;
        EXPECT_NEAR(c.y, s.y, 1e-3f) << c.name;
        EXPECT_GE(s.z, 0.0f) << c.name;
        EXPECT_LE(s.z, 1.0f) << c.name;

        // ApplyCamera hands the device the same transform.
        camera.ApplyCamera();
        EXPECT_EQ(camera.GetViewProjection(), m_g->GetViewProjMatrix()) << c.name;
    }
}

TEST_P(CameraTest, DrawnGeometryLandsWhereTheCameraProjects)
{
    struct sVertex {
        float x, y, z;
        uint8_t r, g, b, a;
    };
    struct Case {
        const char* name;
        bool perspective;
        float x0, y0, x1, y1, z;  // world rectangle
        int left, top, right, bottom;  // expected pixels (right, bottom exclusive)
    };
    const Case cases[] = {
        // x in [-4, 4] at z = 10: x * 0.75 / 10 in clip space, +-0.3 -> pixels 28 .. 52
        {"perspective", true, -4, -3, 4, 3, 10, 28, 21, 52, 39},
        {"orthographic", false, -20, 0, 10, 15, 30, 20, 15, 50, 30},
    };
    std::unique_ptr<cShaderEffect> effect;
    if (m_g->IsShadersOn()) {
        effect = VertexColorEffect();
        ASSERT_TRUE(effect && effect->IsValid());
    }
    for (const Case& c : cases) {
        SetOrientation(ORIENTATION_PORTRAIT);  // a fresh frame
        cCamera camera;
        if (c.perspective)
            Perspective(camera);
        else
            Ortho(camera);
        camera.ApplyCamera();
        m_g->SetWorldMatrix(cMatrix4x4());
        // Clockwise on screen, as the device culls the other side.
        const sVertex quad[4] = {{c.x0, c.y0, c.z, 255, 255, 0, 255},
                                 {c.x0, c.y1, c.z, 255, 255, 0, 255},
                                 {c.x1, c.y1, c.z, 255, 255, 0, 255},
                                 {c.x1, c.y0, c.z, 255, 255, 0, 255}};
        cVertexBuffer vb(FVF_XYZ | FVF_DIFFUSE, nullptr, 0);
        vb.set(quad, 4);
        vb.select();
        m_g->GetQuadIndexBuffer()->select();
        if (effect)
            effect->BeginEffect();
        m_g->DrawIndexed(0, 4, 0, 2);
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        m_dev.SaveFrame(std::string("camera_") + c.name + "_" + GlApiName(GetParam()) + ".png");

        const sRGBA yellow{255, 255, 0, 255}, clear{0, 0, 0, 0};
        struct Probe {
            int x, y;
            bool inside;
        };
        const Probe probes[] = {
            {c.left, c.top, true},          {c.right - 1, c.bottom - 1, true},
            {(c.left + c.right) / 2, (c.top + c.bottom) / 2, true},
            {c.left - 2, c.top + 2, false}, {c.right + 1, c.bottom - 2, false},
            {c.left + 2, c.top - 2, false}, {c.right - 2, c.bottom + 1, false},
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(PixelNear(frame, p.x, p.y, p.inside ? yellow : clear))
                << c.name << " (" << p.x << ", " << p.y << "): " << PixelText(frame, p.x, p.y);
    }
}

TEST_P(CameraTest, ApplyCameraSetsTheDeviceState)
{
    cCamera camera;
    Perspective(camera);
    camera.SetView(cMatrix4x4(cVector3d(1, 2, -5)));
    camera.m_cullMode = 0;
    camera.m_overrideDepthTest = true;
    camera.m_depthTest = false;
    ASSERT_TRUE(m_g->IsZEnabled());

    camera.ApplyCamera();
    EXPECT_EQ(camera.GetViewMatrix(), m_g->GetViewMatrix());
    EXPECT_EQ(camera.GetProjectionMatrix(), m_g->GetProjectionMatrix());
    EXPECT_FALSE(m_g->IsZEnabled());
    EXPECT_EQ(0, static_cast<int>(m_g->GetCullMode()));
    EXPECT_EQ(&camera, m_g->GetCurrentCamera());
    ASSERT_NE(nullptr, m_g->GetCurrentRasterizerState());
    EXPECT_FALSE(m_g->GetCurrentRasterizerState()->scissorTest);

    // The viewport: the camera's own one when asked for, else the screen's;
    // a viewport already applied is not sent again.
    camera.m_ownViewport = true;
    camera.m_viewport = sViewport(10, 5, 40, 30, 0.0f, 1.0f);
    camera.ApplyCamera();
    EXPECT_EQ(camera.m_viewport, GlesGraphicsObject::m_viewport);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(10, vp[0]);
    EXPECT_EQ(30, vp[3]);
    glViewport(0, 0, 1, 1);  // behind the device's back
    camera.ApplyCamera();
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(1, vp[2]) << "an unchanged viewport was sent again";

    camera.m_ownViewport = false;
    camera.m_overrideDepthTest = false;
    camera.ApplyCamera();
    EXPECT_EQ(sViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f), GlesGraphicsObject::m_viewport);
    EXPECT_FALSE(m_g->IsZEnabled()) << "the depth test is left alone without the override";
}

TEST_P(CameraTest, ClipRectanglesFromBoxesAndRects)
{
    struct Case {
        const char* name;
        cBoundingBox box;
        sRect expected;
    };
    const Case cases[] = {
        {"left half", cBoundingBox(cVector3d(-40, -30, 10), cVector3d(0, 30, 10)), sRect(0, 0, 40, 60)},
        {"middle", cBoundingBox(cVector3d(-20, -15, 10), cVector3d(20, 15, 50)), sRect(20, 15, 60, 45)},
        {"lower right quarter", cBoundingBox(cVector3d(0, -30, 10), cVector3d(40, 0, 10)), sRect(40, 30, 80, 60)},
    };
    cCamera camera;
    Ortho(camera);
    for (const Case& c : cases) {
        camera.SetClipRect(true, c.box);
        camera.ApplyCamera();
        EXPECT_EQ(c.expected, camera.GetClipRect()) << c.name;
        ASSERT_NE(nullptr, m_g->GetCurrentRasterizerState());
        EXPECT_TRUE(m_g->GetCurrentRasterizerState()->scissorTest) << c.name;
        int32_t left, bottom, right, top;
        m_g->GetScissorBox(left, bottom, right, top);
        EXPECT_EQ(c.expected.left, left) << c.name;
        EXPECT_EQ(c.expected.right, right) << c.name;
        EXPECT_EQ(kHeight - c.expected.bottom, bottom) << c.name;  // GL rows from the bottom
        EXPECT_EQ(kHeight - c.expected.top, top) << c.name;
    }

    camera.SetClipRect(true, sRect(1, 2, 30, 40));
    camera.ApplyCamera();
    EXPECT_EQ(sRect(1, 2, 30, 40), camera.GetClipRect());
    int32_t left, bottom, right, top;
    m_g->GetScissorBox(left, bottom, right, top);
    EXPECT_EQ(1, left);
    EXPECT_EQ(kHeight - 40, bottom);

    camera.SetClipRect(false, cases[0].box);
    camera.ApplyCamera();
    EXPECT_FALSE(m_g->GetCurrentRasterizerState()->scissorTest);
}

// Boxes that project beyond what an int holds, or to no number at all, and
// rectangles at the ends of the int range: the clip rectangle's sides are
// cut to the int range (0 for no number) and the scissor box to the screen.
TEST_P(CameraTest, ClipRectanglesBeyondTheIntRangeAreCut)
{
    const float nan = std::nanf("");
    const int32_t big = 2147483520;  // the largest float below 2^31
    struct Case {
        const char* name;
        bool byBox;
        cBoundingBox box;
        sRect rect;
        sRect expected;
        int32_t scissor[4];  // left, bottom, right, top
    };
    const Case cases[] = {
        {"huge box", true, cBoundingBox(cVector3d(-1e30f, -1e30f, 10), cVector3d(1e30f, 1e30f, 10)), sRect(),
         sRect(-big, -big, big, big), {0, 0, kWidth, kHeight}},
        {"box far to the right", true, cBoundingBox(cVector3d(1e20f, -30, 10), cVector3d(1e21f, 30, 10)), sRect(),
         sRect(big, 0, big, 60), {kWidth, 0, kWidth, kHeight}},
        {"box of no number", true, cBoundingBox(cVector3d(nan, nan, nan), cVector3d(nan, nan, nan)), sRect(),
         sRect(0, 0, 0, 0), {0, kHeight, 0, kHeight}},
        {"rectangle of the whole int range", false, cBoundingBox(), sRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
         sRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), {0, 0, kWidth, kHeight}},
    };
    cCamera camera;
    Ortho(camera);
    for (const Case& c : cases) {
        if (c.byBox)
            camera.SetClipRect(true, c.box);
        else
            camera.SetClipRect(true, c.rect);
        camera.ApplyCamera();
        EXPECT_EQ(c.expected, camera.GetClipRect()) << c.name;
        int32_t box[4];
        m_g->GetScissorBox(box[0], box[1], box[2], box[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.scissor[i], box[i]) << c.name << ", side " << i;
    }
}

TEST_P(CameraMathTest, PickRaysRunFromTheNearToTheFarPlaneThroughThePoint)
{
    struct Case {
        const char* name;
        bool perspective;
        cVector3d cameraPos;   // camera placed here, looking along +z
        cVector3d objectPos;   // world matrix of the object the ray is wanted in
        cVector3d world;       // a world point; the ray goes through its pixel
    };
    const Case cases[] = {
        {"perspective, centre", true, cVector3d(0, 0, -10), cVector3d(), cVector3d(0, 0, 20)},
        {"perspective, off axis", true, cVector3d(0, 0, -10), cVector3d(), cVector3d(-4, 3, 5)},
        {"perspective, moved camera", true, cVector3d(3, -2, 0), cVector3d(), cVector3d(10, 5, 40)},
        {"perspective, object space", true, cVector3d(0, 0, -10), cVector3d(5, 1, 0), cVector3d(6, 2, 15)},
        {"orthographic, off axis", false, cVector3d(0, 0, -10), cVector3d(), cVector3d(-25, 12, 30)},
        {"orthographic, object space", false, cVector3d(0, 0, -10), cVector3d(-5, 0, 2), cVector3d(7, -7, 20)},
    };
    for (const Case& c : cases) {
        cCamera camera;
        if (c.perspective)
            Perspective(camera);
        else
            Ortho(camera);
        camera.SetView(cMatrix4x4(c.cameraPos));  // after the projection, which inverts the view

        const cVector3d pixel = ScreenOf(camera, c.world);
        const cMatrix4x4 objectWorld(c.objectPos);
        cRay ray;
        camera.GetRay(ray, cVector3d(pixel.x, pixel.y, 0.0f), objectWorld);

        // In object space: the point minus the object's position.
        const cVector3d local = c.world - c.objectPos;
        const float nearZ = c.cameraPos.z + 1.0f - c.objectPos.z;
        const float farZ = c.cameraPos.z + 100.0f - c.objectPos.z;
        EXPECT_NEAR(nearZ, ray.origin.z, 1e-3f) << c.name;
        EXPECT_NEAR(farZ, (ray.origin + ray.direction).z, 2e-2f) << c.name;
        EXPECT_TRUE(Near(local, AtDepth(ray, local.z), 2e-3f)) << c.name;
    }

    // The ray through the centre pixel of an orthographic camera starts on
    // the view axis at the near plane and spans the depth range.
    cCamera ortho;
    Ortho(ortho);
    cRay ray;
    ortho.GetRay(ray, cVector3d(kWidth / 2.0f, kHeight / 2.0f, 0.0f), cMatrix4x4());
    EXPECT_TRUE(Near(cVector3d(0, 0, 1), ray.origin, 1e-4f));
    EXPECT_TRUE(Near(cVector3d(0, 0, 99), ray.direction, 1e-3f));
}

TEST_P(CameraTest, PickRayThroughADrawnPixelHitsWhatIsDrawnThere)
{
    // In every orientation the screen rotation is part of both the drawing
    // and the ray.
    const enOrientation orientations[] = {ORIENTATION_PORTRAIT, ORIENTATION_LANDSCAPE_LEFT,
                                          ORIENTATION_LANDSCAPE_RIGHT};
    std::unique_ptr<cShaderEffect> effect;
    if (m_g->IsShadersOn()) {
        effect = VertexColorEffect();
        ASSERT_TRUE(effect && effect->IsValid());
    }
    struct sVertex {
        float x, y, z;
        uint8_t r, g, b, a;
    };
    // An off-centre quad around (4, 2) at depth 10 in front of the camera.
    const sVertex quad[4] = {{3, 1, 10, 255, 255, 255, 255},
                             {3, 3, 10, 255, 255, 255, 255},
                             {5, 3, 10, 255, 255, 255, 255},
                             {5, 1, 10, 255, 255, 255, 255}};
    for (enOrientation o : orientations) {
        SetOrientation(o);
        cCamera camera;
        Perspective(camera);
        camera.m_cullMode = 0;  // a rotation may turn the winding
        camera.ApplyCamera();
        m_g->SetWorldMatrix(cMatrix4x4());
        cVertexBuffer vb(FVF_XYZ | FVF_DIFFUSE, nullptr, 0);
        vb.set(quad, 4);
        vb.select();
        m_g->GetQuadIndexBuffer()->select();
        if (effect)
            effect->BeginEffect();
        m_g->DrawIndexed(0, 4, 0, 2);
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));

        // Centre of the drawn pixels (a flat quad projects to a
        // parallelogram, whose pixel centroid is the image of its centre).
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (PixelAt(frame, x, y).r > 128) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        ASSERT_GT(n, 4) << "orientation " << o;
        cRay ray;
        camera.GetRay(ray, cVector3d(float(sx / n), float(sy / n), 0.0f), cMatrix4x4());
        EXPECT_TRUE(Near(cVector3d(4, 2, 10), AtDepth(ray, 10.0f), 0.15f)) << "orientation " << o;
    }
}

INSTANTIATE_TEST_SUITE_P(Api, CameraTest, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });
INSTANTIATE_TEST_SUITE_P(Api, CameraMathTest, ::testing::Values(GlApi::Gles2),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });
