// The cursor: models and offsets by name, the two saved settings and their
// text rules, and the per-frame hooks that draw nothing while no cursor is
// selected.
#include <gtest/gtest.h>

#include <algorithm>

#include "cursor.h"
#include "game_variables.h"
#include "graphics.h"
#include "model_controller.h"
#include "support_render.h"

namespace {

class CursorTest : public SceneRenderTest {
protected:
    void TearDown() override
    {
        // The cursor outlives the test's models: it lets go of them first
        // (a name that loads nothing).
        if (Singletone<cCursor>::m_bReady)
            for (const char* name : {"hand", "missing"})
                Singletone<cCursor>::instance()->add_cursor(name, "none.none");
        SceneRenderTest::TearDown();
    }
    static std::string Setting(const char* name)
    {
        return Singletone<cGameVariables>::instance()->GetVariable(name);
    }
};

TEST_P(CursorTest, CursorsKeepTheirModelsAndOffsetsByName)
{
    cCursor* cursor = Singletone<cCursor>::instance();
    cursor->add_cursor("hand", QuadModelName("red"));
    cursor->add_cursor("missing", "quads.none");
    ASSERT_NE(cursor->GetModel("hand"), nullptr);
    EXPECT_NE(cursor->GetModel("hand")->model(), nullptr);
    EXPECT_EQ(cursor->GetModel("missing")->model(), nullptr) << "a name that loads nothing";
    EXPECT_TRUE(cursor->HasCursor("missing"));
    EXPECT_EQ(cursor->GetModel("none"), nullptr);
    if (Gles2()) {
        EXPECT_NE(cursor->GetModel("hand")->shader(), nullptr) << "drawn with the shader \"default\"";
    }

    const cModel* red = cursor->GetModel("hand")->model();
    cursor->add_cursor("hand", QuadModelName("green"));
    ASSERT_NE(cursor->GetModel("hand")->model(), nullptr);
    EXPECT_NE(cursor->GetModel("hand")->model(), red) << "a second call replaces the model";

    cVector3d offset;
    EXPECT_FALSE(cursor->GetOffset("hand", offset));
    cursor->add_cursor_offset("hand", cVector3d(1.f, 2.f, 3.f));
    cursor->add_cursor_offset("hand", cVector3d(4.f, 5.f, 6.f));
    ASSERT_TRUE(cursor->GetOffset("hand", offset));
    EXPECT_FLOAT_EQ(offset.y, 5.f);

    // The camera spans the screen in pixels.
    cRay ray;
    cursor->GetCamera().GetRay(ray, cVector3d(kSize / 2, kSize / 2, 0.f), cMatrix4x4::Identity);
    EXPECT_NEAR(ray.origin.x, kSize / 2, 0.01f);

    // Nothing is selected: a frame with the cursor's hooks draws as without.
    sViewImage before, after;
    DrawFrame(before);
    cursor->update(0.1f);
    m_g->BeginScene();
    m_scene->Render();
    cursor->render();
    ASSERT_TRUE(m_dev.ReadFrame(after));
    m_g->EndScene();
    EXPECT_TRUE(before.rgba == after.rgba);
}

// The two settings are saved ones, read "true"/"false" and set from "1" or
// "true".
TEST_P(CursorTest, TheTwoSettings)
{
    cCursor* cursor = Singletone<cCursor>::instance();
    cGameVariables* vars = Singletone<cGameVariables>::instance();
    const std::vector<std::string>& saved = vars->GetSavedNames();
    for (const char* name : {"hardware_cursor", "system_cursor"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::find(saved.begin(), saved.end(), name), saved.end());
        EXPECT_EQ(Setting(name), "false");
        struct {
            const char* text;
            const char* read;
        } cases[] = {{"1", "true"}, {"yes", "false"}, {"true", "true"}, {"0", "false"}};
        for (const auto& c : cases) {
            vars->m_properties.Set(name, c.text);
            EXPECT_EQ(Setting(name), c.read) << c.text;
        }
    }
    vars->m_properties.Set("system_cursor", "true");
    bool on = false;
    cursor->GetSystemCursor(on);
    EXPECT_TRUE(on);
}

INSTANTIATE_TEST_SUITE_P(Api, CursorTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
