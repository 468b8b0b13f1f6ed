// Transforms of the graphics device: the world / view / projection products
// shaders read, the fixed pipeline's GL matrices with the depth correction,
// the orientation handlers and the rotation render targets and frames fold
// into the projection.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics.h"
#include "iphone_application.h"
#include "orientation.h"
#include "platform.h"
#include "support_colorquad.h"
#include "support_device.h"
#include "texture.h"
#include "vertex_buffer.h"

namespace {

constexpr float kHalfPi = math_lib::PI / 2.0f;

cMatrix4x4 RotZ(float angle)
{
    cMatrix4x4 m;
    m.BuildRotateZ(angle);
    return m;
}

::testing::AssertionResult MatrixNear(const cMatrix4x4& actual, const cMatrix4x4& expected, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual[i] - expected[i]) > tol) {
            ::testing::AssertionResult r = ::testing::AssertionFailure();
            r << "element " << i << ": " << actual[i] << " vs " << expected[i] << "\nactual:";
            for (int k = 0; k < 16; ++k)
                r << (k % 4 == 0 ? "\n  " : " ") << actual[k];
            return r;
        }
    }
    return ::testing::AssertionSuccess();
}

// A matrix with distinct entries, so that a product in the wrong order shows.
cMatrix4x4 Sample(float seed)
{
    cMatrix4x4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = seed + 0.25f * static_cast<float>(i) + (i % 5 == 0 ? 1.0f : 0.0f);
    return m;
}

// --- Orientation handlers (no GL needed) ------------------------------------------------

struct OrientationCase {
    int orientation;
    bool target;
    float rotation;  // angle about z; NAN = identity (no rotation built)
    float texture;
};

TEST(OrientationHandlerBase, RotationsPerOrientationAndTarget)
{
    // System versions below 8 (and devices other than type 4) turn the
    // screen by a quarter turn.
    const OrientationCase cases[] = {
        {1, false, kHalfPi, -kHalfPi},   {2, false, -kHalfPi, -kHalfPi}, {4, false, 0.0f, 0.0f},
        {8, false, math_lib::PI, 0.0f},  {3, false, NAN, 0.0f},          {1, true, kHalfPi, -kHalfPi},
        {2, true, kHalfPi, -kHalfPi},    {4, true, 0.0f, 0.0f},          {8, true, 0.0f, 0.0f},
        {0, true, NAN, 0.0f},
    };
    const bool rotatedBySystem = GetOsVersion() >= 8.0f && GetPlatformType().GetDeviceType() == 4;
    for (const OrientationCase& c : cases) {
        OrientationHandlerBase h;
        h.UpdateOrientation(5, !c.target);  // something else first, so the update runs
        h.UpdateOrientation(c.orientation, c.target);
        float angle = c.rotation;
        if (rotatedBySystem && !c.target && (c.orientation == 1 || c.orientation == 2))
            angle = 0.0f;
        const cMatrix4x4 rotation = std::isnan(angle) ? cMatrix4x4::Identity : RotZ(angle);
        EXPECT_TRUE(MatrixNear(h.GetRotation(), rotation)) << c.orientation << " target " << c.target;
        EXPECT_TRUE(MatrixNear(h.GetTextureRotation(), RotZ(c.texture))) << c.orientation;
        EXPECT_TRUE(MatrixNear(h.GetScale(), cMatrix4x4::Identity));
        EXPECT_TRUE(MatrixNear(h.GetFinal(), rotation)) << c.orientation;
        EXPECT_EQ(h.GetOrientation(), c.orientation);
        EXPECT_EQ(h.IsRenderTarget(), c.target);
    }
}

TEST(OrientationHandlerBase, LandscapeTurnsFlipTheSignOfTheScreenRotation)
{
    OrientationHandlerBase h;
    h.UpdateOrientation(1, false);
    const cMatrix4x4 left = h.GetFinal();
    h.UpdateOrientation(2, false);
    EXPECT_TRUE(MatrixNear(h.GetFinal(), left.GetTransposed()));  // the inverse turn
    // (1, 0, 0) goes to (0, -1, 0) with the home button on the right.
    cVector3d p;
    h.GetFinal().TransformDirection(p, cVector3d(1, 0, 0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
}

class FixedOrientationHandler : public OrientationHandlerBase {
public:
    bool CanChangeOrientation() override { return false; }
};

TEST(OrientationHandlerBase, RefusedChangesKeepLandscapeOrPortrait)
{
    const struct {
        int from, to, kept;
    } cases[] = {{1, 4, 1}, {1, 8, 1}, {4, 2, 4}, {1, 2, 2}, {4, 8, 8}};
    for (const auto& c : cases) {
        FixedOrientationHandler h;
        h.UpdateOrientation(c.from, false);
        const cMatrix4x4 before = h.GetFinal();
        h.UpdateOrientation(c.to, false);
        EXPECT_EQ(h.GetOrientation(), c.kept) << c.from << " -> " << c.to;
        if (c.kept == c.from) {
            EXPECT_TRUE(MatrixNear(h.GetFinal(), before));
        }
    }
}

// --- The device ----------------------------------------------------------------------------

class TransformTest : public ::testing::TestWithParam<GlApi> {
protected:
    void Open(int w, int h)
    {
        ASSERT_TRUE(m_dev.Open(w, h, GetParam())) << m_dev.LastError();
        g = m_dev.Device();
        ASSERT_NE(g, nullptr);
    }
    static void SetAppOrientation(enOrientation o) { Singletone<ciPhoneApplication>::instance()->SetOrientation(o); }
    static cMatrix4x4 GlMatrix(GLenum which)
    {
        cMatrix4x4 m;
        glGetFloatv(which, m.data());
        return m;
    }

    cTestDevice m_dev;
    cGraphics* g = nullptr;
};

TEST_P(TransformTest, ProductsFollowEveryChange)
{
    Open(32, 32);
    SetAppOrientation(ORIENTATION_LANDSCAPE_LEFT);
    g->BeginScene();
    const cMatrix4x4 world = Sample(0.5f), view = Sample(-2.0f), proj = Sample(3.0f);
    const cMatrix4x4 orient = g->GetOrientationHandler()->GetFinal();
    ASSERT_TRUE(MatrixNear(orient, RotZ(kHalfPi)));

    g->SetWorldMatrix(world);
    g->SetViewMatrix(view);
    g->SetProjectionMatrix(proj);
    EXPECT_TRUE(MatrixNear(g->GetProjOrientMatrix(), proj * orient));
    EXPECT_TRUE(MatrixNear(g->GetViewProjMatrix(), view * (proj * orient), 1e-2f));
    EXPECT_TRUE(MatrixNear(g->GetWorldViewProjMatrix(), world * (view * (proj * orient)), 1.0f));

    // A new view reaches both products, read in either order.
    const cMatrix4x4 view2(cVector3d(1, 2, 3));
    g->SetViewMatrix(view2);
    EXPECT_TRUE(MatrixNear(g->GetViewProjMatrix(), view2 * (proj * orient), 1e-3f));
    EXPECT_TRUE(MatrixNear(g->GetWorldViewProjMatrix(), world * (view2 * (proj * orient)), 1e-1f));
    const cMatrix4x4 view3(cVector3d(-4, 0, 1));
    g->SetViewMatrix(view3);
    EXPECT_TRUE(MatrixNear(g->GetWorldViewProjMatrix(), world * (view3 * (proj * orient)), 1e-1f));
    // A new world alone.
    const cMatrix4x4 world2(cVector3d(0, 5, 0));
    g->SetWorldMatrix(world2);
    EXPECT_TRUE(MatrixNear(g->GetWorldViewProjMatrix(), world2 * (view3 * (proj * orient)), 1e-3f));
    g->EndScene();
}

TEST_P(TransformTest, FixedPipelineMatricesCarryTheDepthCorrection)
{
    Open(32, 32);
    SetAppOrientation(ORIENTATION_LANDSCAPE_RIGHT);
    g->BeginScene();
    const cMatrix4x4& depth = g->GetDepthCorrection();
    // Depth 0 maps to -1 and depth 1 to +1 (w stays).
    const cVector4d nearPoint = cVector4d(0, 0, 0, 1) * depth;
    const cVector4d farPoint = cVector4d(0, 0, 1, 1) * depth;
    EXPECT_FLOAT_EQ(nearPoint.z, -1.0f);
    EXPECT_FLOAT_EQ(farPoint.z, 1.0f);
    EXPECT_FLOAT_EQ(farPoint.w, 1.0f);

    cMatrix4x4 proj;
    MatrixPerspectiveFovLH(proj, 1.0f, 1.0f, 1.0f, 100.0f);
    const cMatrix4x4 world(cVector3d(1, 2, 3)), view(cVector3d(0, 0, 10));
    g->SetWorldMatrix(world);
    g->SetViewMatrix(view);
    g->SetProjectionMatrix(proj);
    const cMatrix4x4 orient = RotZ(-kHalfPi);
    if (GetParam() == GlApi::Gles1) {
        EXPECT_TRUE(MatrixNear(GlMatrix(GL_PROJECTION_MATRIX), proj * orient * depth));
        EXPECT_TRUE(MatrixNear(GlMatrix(GL_MODELVIEW_MATRIX), world * view));
    }
    // What shaders read has no depth correction.
    EXPECT_TRUE(MatrixNear(g->GetViewProjMatrix(), view * proj * orient, 1e-4f));
    g->EndScene();
}

TEST_P(TransformTest, RenderTargetsFoldTheirOwnRotationIntoTheProjection)
{
    Open(40, 40);
    SetAppOrientation(ORIENTATION_LANDSCAPE_RIGHT);
    std::unique_ptr<cTexture> target(new cTexture(32, 32, COLOR_FORMAT_RGBA8, TEXTURE_USAGE_RENDER_TARGET));
    g->BeginScene();
    const cMatrix4x4 proj = Sample(1.0f);
    g->SetProjectionMatrix(proj);
    EXPECT_TRUE(MatrixNear(g->GetProjOrientMatrix(), proj * RotZ(-kHalfPi)));

    g->PushRT(target.get());
    EXPECT_TRUE(g->GetOrientationHandler()->IsRenderTarget());
    EXPECT_TRUE(MatrixNear(g->GetProjOrientMatrix(), proj * RotZ(kHalfPi)));
    EXPECT_TRUE(MatrixNear(g->GetViewProjMatrix(), proj * RotZ(kHalfPi), 1e-4f));
    if (GetParam() == GlApi::Gles1) {
        EXPECT_TRUE(MatrixNear(GlMatrix(GL_PROJECTION_MATRIX), proj * RotZ(kHalfPi) * g->GetDepthCorrection(), 1e-4f));
    }

    g->PopRT();
    EXPECT_FALSE(g->GetOrientationHandler()->IsRenderTarget());
    EXPECT_TRUE(MatrixNear(g->GetProjOrientMatrix(), proj * RotZ(-kHalfPi)));
    g->EndScene();

    // The frame start re-applies the application's orientation.
    SetAppOrientation(ORIENTATION_PORTRAIT_UPSIDE_DOWN);
    g->BeginScene();
    EXPECT_EQ(g->GetOrientationHandler()->GetOrientation(), 8);
    EXPECT_TRUE(MatrixNear(g->GetProjOrientMatrix(), proj * RotZ(math_lib::PI)));
    g->EndScene();
}

TEST_P(TransformTest, GameHandlerCorrectsThePortraitAspect)
{
    Open(60, 80);
    const OrientationCase cases[] = {
        {1, false, kHalfPi, -kHalfPi}, {2, false, -kHalfPi, -kHalfPi}, {4, false, NAN, 0.0f},
        {8, false, math_lib::PI, 0.0f}, {2, true, kHalfPi, -kHalfPi},  {8, true, NAN, 0.0f},
        {0, false, NAN, 0.0f},
    };
    const float k = 80.0f / 60.0f;
    for (const OrientationCase& c : cases) {
        OrientationHandler h;
        h.UpdateOrientation(5, !c.target);
        h.UpdateOrientation(c.orientation, c.target);
        const cMatrix4x4 rotation = std::isnan(c.rotation) ? cMatrix4x4::Identity : RotZ(c.rotation);
        cMatrix4x4 scale;
        if (c.orientation == 4 || c.orientation == 8) {
            scale(0, 0) = k;
            scale(1, 1) = 1.0f / k;
        }
        EXPECT_TRUE(MatrixNear(h.GetRotation(), rotation)) << c.orientation;
        EXPECT_TRUE(MatrixNear(h.GetTextureRotation(), RotZ(c.texture))) << c.orientation;
        EXPECT_TRUE(MatrixNear(h.GetScale(), scale)) << c.orientation;
        EXPECT_TRUE(MatrixNear(h.GetFinal(), rotation * scale)) << c.orientation;
    }

    // The device takes it over and deletes the handler it replaces.
    g->SetOrientationHandler(new OrientationHandler());
    SetAppOrientation(ORIENTATION_PORTRAIT);
    g->BeginScene();
    cMatrix4x4 scale;
    scale(0, 0) = k;
    scale(1, 1) = 1.0f / k;
    EXPECT_TRUE(MatrixNear(g->GetOrientationHandler()->GetFinal(), scale));
    g->EndScene();
}

// Under the fixed pipeline the GL matrices place the geometry: an
// orthographic projection, the landscape rotation and the depth correction
// decide where a quad lands and whether it is clipped.
TEST(FixedPipelineFrame, OrientationAndDepthPlaceTheQuads)
{
    cTestDevice dev;
    ASSERT_TRUE(dev.Open(80, 60, GlApi::Gles1)) << dev.LastError();
    cGraphics* g = dev.Device();
    cColorQuadDrawer drawer;
    ASSERT_TRUE(drawer.Ready());
    Singletone<ciPhoneApplication>::instance()->SetOrientation(ORIENTATION_LANDSCAPE_LEFT);

    std::vector<sColorVertex> v;
    AppendQuad(v, 0.1f, 0.1f, 0.9f, 0.3f, 255, 0, 0);  // red, right of the centre before the turn
    for (int i = 0; i < 4; ++i)
        v[static_cast<size_t>(i)].z = 0.5f;
    AppendQuad(v, -0.9f, -0.9f, -0.1f, -0.1f, 0, 0, 255);  // blue: in front of the near plane
    for (int i = 4; i < 8; ++i)
        v[static_cast<size_t>(i)].z = -0.5f;
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    vb.set(v.data(), static_cast<unsigned>(v.size()));

    drawer.BeginFrame();
    cMatrix4x4 ortho;
    MatrixOrthoOffCenterLH(ortho, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    g->SetProjectionMatrix(ortho);
    drawer.Draw(vb, *g->GetQuadIndexBuffer(), 4);
    sViewImage frame;
    ASSERT_TRUE(dev.ReadFrame(frame));
    dev.SaveFrame("transforms_fixed_orientation.png");
    g->EndScene();

    // A quarter turn takes (x, y) to (-y, x): the red bar right of the centre
    // now stands above it (rows from the top: smaller y).
    int redTop = -1, redBottom = -1, redLeft = 1000, redRight = -1;
    bool anyBlue = false;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const sRGBA c = PixelAt(frame, x, y);
            if (c.r > 200 && c.g < 50 && c.b < 50) {
                if (redTop < 0)
                    redTop = y;
                redBottom = y;
                redLeft = std::min(redLeft, x);
                redRight = std::max(redRight, x);
            }
            if (c.b > 200 && c.r < 50)
                anyBlue = true;
        }
    }
    ASSERT_GE(redTop, 0) << "the red quad is missing";
    // Red spans clip x -0.3..-0.1 (columns 28..36) and clip y 0.1..0.9 (rows 3..27).
    EXPECT_NEAR(redLeft, 28, 1);
    EXPECT_NEAR(redRight, 35, 1);
    EXPECT_NEAR(redTop, 3, 1);
    EXPECT_NEAR(redBottom, 26, 1);
    // Depth -0.5 lies before the near plane: clipped once depths are mapped
    // onto GL's range.
    EXPECT_FALSE(anyBlue);
}

// A window wider than tall already shows landscape: with the switch on,
// the screen is not turned, on either handler; a portrait surface (a
// phone's) still is.
TEST_P(TransformTest, ALandscapeWindowShowsLandscapeUnturned)
{
    SetLandscapeWindowsUpright(true);
    struct sSurface {
        int w, h;
        bool turned;
    };
    for (const sSurface& s : {sSurface{80, 60, false}, sSurface{60, 80, true}}) {
        Open(s.w, s.h);
        for (int o : {1, 2}) {
            OrientationHandlerBase base;
            base.UpdateOrientation(4, false);
            base.UpdateOrientation(o, false);
            OrientationHandler game;
            game.UpdateOrientation(4, false);
            game.UpdateOrientation(o, false);
            const cMatrix4x4 expected = s.turned ? RotZ(o == 1 ? kHalfPi : -kHalfPi) : cMatrix4x4::Identity;
            EXPECT_TRUE(MatrixNear(base.GetRotation(), expected)) << s.w << "x" << s.h << " orientation " << o;
            EXPECT_TRUE(MatrixNear(game.GetRotation(), expected)) << s.w << "x" << s.h << " orientation " << o;
        }
        m_dev.Close();
    }
    SetLandscapeWindowsUpright(false);
}

INSTANTIATE_TEST_SUITE_P(Api, TransformTest, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });

}  // namespace

