/*
 * Prepares fonts and quad models on top of the render fixture, so that text objects can be loaded
 * and drawn. The font files are first put into a scratch folder, then the folder is mounted, and
 * only then are the fonts added to the text renderer by resource name.
 */
#include "support_text.h"

#include <unistd.h>

#include "game_scene.h"
#include "resource_manager.h"

std::string DejaVuFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

bool LinkDejaVu(const std::string& dir, const std::string& name)
{
    const std::string link = dir + "/" + name + ".ttf";
    // symlink() fails if the path exists, so an old link goes first; having none to remove is
    // fine.
    unlink(link.c_str());
    return symlink(DejaVuFile().c_str(), link.c_str()) == 0;
}

void TextSceneTest::SetUp()
{
    SceneRenderTest::SetUp();
    // A fatal assertion in the base only leaves the base's own SetUp, so it has to be checked
    // here.
    if (HasFatalFailure())
        return;
    RegisterGraphicsTypesAsDevice();
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    ASSERT_TRUE(WriteGridFont(m_fonts.path(), "grid"));
    ASSERT_TRUE(LinkDejaVu(m_fonts.path()));
    ASSERT_TRUE(rm->LoadFile(m_fonts.path()));
    ASSERT_TRUE(rm->LoadFile(BakedFontDir()));
    m_text = Singletone<cGraphicsText>::instance();
    m_text->ResetFonts();  // the material finds the shader "default" now
    ASSERT_EQ(m_text->AddFont(0, "grid"), 0);
    ASSERT_EQ(m_text->AddFont(1, "test_sans"), 1);

    sGSceneSource boxes;
    boxes.models.push_back(model_test::QuadModel("wide", -100.f, -20.f, 100.f, 20.f, 0.f, {"tex_white"}));
    boxes.models.push_back(model_test::QuadModel("small", -30.f, -12.f, 30.f, 12.f, 0.f, {"tex_white"}));
    boxes.models.push_back(model_test::QuadModel("tall", -60.f, -30.f, 60.f, 30.f, 0.f, {"tex_white"}));
    ASSERT_TRUE(m_res->AddScene("boxes", boxes));
}

void TextSceneTest::TearDown() { SceneRenderTest::TearDown(); }
