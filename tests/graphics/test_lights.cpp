// Lights: GL light numbers (taken, freed, taken again), what reaches the
// fixed pipeline and when, and a lit picture.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "graphics.h"
#include "index_buffer.h"
#include "light.h"
#include "support_colorquad.h"
#include "support_device.h"
#include "vertex_buffer.h"

namespace {

// Opens a 32 by 32 device for the API under test and starts a scene, so that a test can set values
// on a light and compare them with what GL reports. The numbering test runs under each API and
// queries GL light state only where the fixed pipeline exists; the other two skip without it.
// Light numbers live in a table shared by all lights, so the tests count on finding it empty and
// leave it empty when their lights are destroyed.
class LightDevice : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(32, 32, GetParam())) << m_dev.LastError();
        g = m_dev.Device();
        g->BeginScene();
        // Light positions are taken through the modelview matrix: keep it plain.
        g->SetWorldMatrix(cMatrix4x4());
        g->SetViewMatrix(cMatrix4x4());
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp fails; g is still null then and there is
        // no scene to end.
        if (g)
            g->EndScene();
    }

    bool Fixed() const { return m_dev.IsGles1(); }

    static std::array<GLfloat, 4> Get(int number, GLenum what)
    {
        // A query writes only as many values as the parameter has, one for an attenuation and
        // three for a spot direction. The rest keep -9, as does everything if the query fails,
        // which matches no expected value.
        std::array<GLfloat, 4> v{-9.f, -9.f, -9.f, -9.f};
        glGetLightfv(static_cast<GLenum>(GL_LIGHT0 + number), what, v.data());
        return v;
    }

    cTestDevice m_dev;
    cGraphics* g = nullptr;
};

TEST_P(LightDevice, NumbersAreTakenFreedAndTakenAgain)
{
    std::vector<std::unique_ptr<cLight>> lights;
    // One light more than the eight numbers, so the last one must go without.
    for (int i = 0; i < 9; ++i)
        lights.emplace_back(new cLight());
    for (auto& l : lights)
        l->Enable();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lights[i]->GetNumber(), i);
        EXPECT_EQ(cLight::m_lights_array[i], lights[i].get());
    }
    EXPECT_EQ(lights[8]->GetNumber(), -1) << "a ninth light stays off";

    struct Step {
        const char* name;
        int light;
        bool enable;
        int number;  // the light's number afterwards
    };
    // The steps share state and depend on their order: light 8 can take 3 only because light 3
    // gave it up, and light 3 finds nothing free until light 5 lets go of 5.
    const Step steps[] = {
        {"switch light 3 off", 3, false, -1},
        {"the ninth takes the freed number", 8, true, 3},
        {"light 3 on again, none free", 3, true, -1},
        {"switch light 5 off", 5, false, -1},
        {"light 3 on again takes 5", 3, true, 5},
        {"enabling again keeps the number", 3, true, 5},
        {"switching off twice is harmless", 5, false, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.enable)
            lights[s.light]->Enable();
        else
            lights[s.light]->Disable();
        EXPECT_EQ(lights[s.light]->GetNumber(), s.number);
        if (s.number >= 0) {
            EXPECT_EQ(cLight::m_lights_array[s.number], lights[s.light].get());
        }
        // Asked only under the fixed pipeline: in OpenGL ES 2 a light is not a valid glIsEnabled
        // argument, and the error would trip the glGetError check at the end.
        if (Fixed() && s.enable && s.number >= 0) {
            EXPECT_TRUE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + s.number)));
        }
    }
    if (Fixed()) {
        // Switching off a light without a number leaves its old number alone.
        EXPECT_TRUE(glIsEnabled(GL_LIGHT5)) << "number 5 belongs to light 3 now";
    }

    // Destroying a light frees its number.
    lights[3].reset();
    // Light 3 holds number 5 since the steps above, so entry 5 is the one that must be cleared;
    // otherwise it would point to a deleted light.
    EXPECT_EQ(cLight::m_lights_array[5], nullptr);
    lights.clear();
    for (cLight* owner : cLight::m_lights_array)
        EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no fixed-pipeline call under OpenGL ES 2";
}

TEST_P(LightDevice, OnlyChangesAreSent)
{
    if (!Fixed())
        GTEST_SKIP() << "lights reach GL under the fixed pipeline only";

    cLight light;
    light.SetType(LIGHT_SPOT);
    light.SetDiffuse(sColor(1.f, 0.f, 0.f, 1.f));
    cMatrix4x4 m;
    m.SetTranslation(cVector3d(1.f, 2.f, 3.f));
    // Row 2 of the matrix supplies the spot direction, read back below as z = -1.
    m.SetRow(2, cVector3d(0.f, 0.f, -1.f));
    light.SetOriginal(m);
    light.SetAttenuation(2.f, 0.5f, 0.25f);
    light.SetSpotAngles(20.f, 35.f);
    light.Enable();
    // The checks below address GL_LIGHT0 directly, so they mean nothing unless the light got
    // number 0.
    ASSERT_EQ(light.GetNumber(), 0);

    EXPECT_EQ(Get(0, GL_DIFFUSE), (std::array<GLfloat, 4>{1.f, 0.f, 0.f, 1.f}));
    // w = 1 marks a light with a position, as opposed to a direction.
    EXPECT_EQ(Get(0, GL_POSITION), (std::array<GLfloat, 4>{1.f, 2.f, 3.f, 1.f}));
    EXPECT_FLOAT_EQ(Get(0, GL_CONSTANT_ATTENUATION)[0], 2.f);
    EXPECT_FLOAT_EQ(Get(0, GL_QUADRATIC_ATTENUATION)[0], 0.25f);
    EXPECT_FLOAT_EQ(Get(0, GL_SPOT_CUTOFF)[0], 35.f);  // the larger angle
    const std::array<GLfloat, 4> dir = Get(0, GL_SPOT_DIRECTION);
    EXPECT_FLOAT_EQ(dir[2], -1.f);

    // Poison GL behind the light's back: an unchanged light sends nothing.
    const GLfloat blue[4] = {0.f, 0.f, 1.f, 1.f};
    const GLfloat far[4] = {9.f, 9.f, 9.f, 1.f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, blue);
    glLightfv(GL_LIGHT0, GL_POSITION, far);
    light.SetOriginal(m);                  // the same matrix: no change
    light.SetAttenuation(7.f, 0.f, 0.f);   // kept for a fresh number only
    light.Enable();
    EXPECT_EQ(Get(0, GL_DIFFUSE), (std::array<GLfloat, 4>{0.f, 0.f, 1.f, 1.f}));
    EXPECT_EQ(Get(0, GL_POSITION)[0], 9.f);
    // The 7 set above is not sent while the light keeps its number, so GL still has the 2 from the
    // first Enable.
    EXPECT_FLOAT_EQ(Get(0, GL_CONSTANT_ATTENUATION)[0], 2.f);

    light.SetDiffuse(sColor(0.f, 1.f, 0.f, 1.f));
    m.SetTranslation(cVector3d(4.f, 5.f, 6.f));
    light.SetOriginal(m);
    light.Enable();
    EXPECT_EQ(Get(0, GL_DIFFUSE), (std::array<GLfloat, 4>{0.f, 1.f, 0.f, 1.f}));
    EXPECT_EQ(Get(0, GL_POSITION), (std::array<GLfloat, 4>{4.f, 5.f, 6.f, 1.f}));

    // Off and on again: a fresh number gets everything, the new attenuation too.
    light.Disable();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // The light's diffuse is still the green already sent, so only a full resend can replace this
    // blue.
    glLightfv(GL_LIGHT0, GL_DIFFUSE, blue);
    light.Enable();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(Get(0, GL_DIFFUSE), (std::array<GLfloat, 4>{0.f, 1.f, 0.f, 1.f}));
    EXPECT_FLOAT_EQ(Get(0, GL_CONSTANT_ATTENUATION)[0], 7.f);
    // Gives number 0 back, so that the next light takes it and inherits the spot cutoff of 35 left
    // in GL.
    light.Disable();

    // A directional light is sent with w = 0, and a number that carried a
    // spot cone loses it.
    cLight sun;
    sun.SetType(LIGHT_DIRECTIONAL);
    cMatrix4x4 up;
    // For a directional light the translation is read as the direction towards the light.
    up.SetTranslation(cVector3d(0.f, 1.f, 0.f));
    sun.SetOriginal(up);
    sun.Enable();
    ASSERT_EQ(sun.GetNumber(), 0);
    EXPECT_EQ(Get(0, GL_POSITION), (std::array<GLfloat, 4>{0.f, 1.f, 0.f, 0.f}));
    // 180 is GL's value for no cone.
    EXPECT_FLOAT_EQ(Get(0, GL_SPOT_CUTOFF)[0], 180.f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(LightDevice, LitQuadsShowTheLight)
{
    if (!Fixed())
        GTEST_SKIP() << "lights reach GL under the fixed pipeline only";

    // Position and normal: the left quad faces the light, the right one away.
    struct sLitVertex {
        // The member order and the six packed floats must match FVF_XYZ | FVF_NORMAL below.
        float x, y, z, nx, ny, nz;
    };
    std::vector<sLitVertex> v;
    // Corners go bottom left, top left, top right, bottom right; the index list relies on this
    // order for both quads.
    auto quad = [&](float x0, float x1, float nz) {
        v.push_back({x0, -1.f, 0.5f, 0.f, 0.f, nz});
        v.push_back({x0, 1.f, 0.5f, 0.f, 0.f, nz});
        v.push_back({x1, 1.f, 0.5f, 0.f, 0.f, nz});
        v.push_back({x1, -1.f, 0.5f, 0.f, 0.f, nz});
    };
    quad(-1.f, 0.f, 1.f);
    quad(0.f, 1.f, -1.f);
    cVertexBuffer vb(FVF_XYZ | FVF_NORMAL, nullptr, 0);
    vb.set(v.data(), 8);
    cIndexBuffer ib;
    const uint16_t idx[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    ib.set(idx, 12);

    cLight sun;
    sun.SetType(LIGHT_DIRECTIONAL);
    // Black ambient and specular leave the diffuse term as the sun's only contribution.
    sun.SetAmbient(sColor(0.f, 0.f, 0.f, 1.f));
    sun.SetSpecular(sColor(0.f, 0.f, 0.f, 1.f));
    sun.SetDiffuse(sColor(1.f, 0.f, 0.f, 1.f));
    cMatrix4x4 m;
    m.SetTranslation(cVector3d(0.f, 0.f, 1.f));  // shining from the viewer's side
    sun.SetOriginal(m);

    // Closes the scene SetUp began before the drawer starts its own frame.
    g->EndScene();
    cColorQuadDrawer drawer;
    drawer.BeginFrame();
    g->EnableLight(true);
    sun.Enable();
    // Twelve indices make 4 triangles, two for each quad.
    drawer.Draw(vb, ib, 4);
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_dev.SaveFrame("lights_lit_quads.png");
    g->EnableLight(false);

    // Material diffuse 0.8 of a red light, plus the scene ambient 0.2 x 0.2.
    const sRGBA lit = PixelAt(frame, 8, 16);
    // The quads meet at x = 16, so columns 8 and 24 are the middles of the lit and the unlit half.
    const sRGBA unlit = PixelAt(frame, 24, 16);
    // Red is 0.8 + 0.04 = 0.84, times 255 about 214. Green gets the ambient 0.04 alone, about 10,
    // and so does the right quad, whose normal points away and makes the diffuse term zero.
    EXPECT_NEAR(lit.r, 214, 4) << PixelText(frame, 8, 16);
    EXPECT_NEAR(lit.g, 10, 4);
    EXPECT_NEAR(unlit.r, 10, 4) << PixelText(frame, 24, 16);
    EXPECT_NEAR(unlit.g, 10, 4);
}

INSTANTIATE_TEST_SUITE_P(Api, LightDevice, ::testing::ValuesIn(AllGlApis()),
    GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
