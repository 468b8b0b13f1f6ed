// Scene files in resource packs: the pack builder stores them in the binary
// form through the converter the scene library registers, and a mounted
// pack gives the same scene as the loose file.
#include <gtest/gtest.h>

#include "game_scene.h"
#include "pack_builder.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "singleton.h"
#include "stderr_capture.h"
#include "stream_text.h"

namespace {

// The twelve numbers of "local" are three axis rows and then the translation, so the title sits at
// x 0, y 40, z 0. The tests look for that 40, the text and the motion length of 0.5 again after
// the trip through the pack.
const char* const kWindow = R"(<window>
  <object name="title" local="1 0 0 0 1 0 0 0 1 0 40 0" text="hello" motion="ui.title">
    <add_motion name="appear" first="0" last="10" length="0.5"/>
  </object>
  <target_object name="slot" color="80FF0000"/>
</window>)";

class ScenePackTest : public ::testing::Test {
protected:
    // The old singletons go first, so nothing an earlier test left is reused. The resource root
    // must point at the scratch folder before a pack is loaded by its bare name.
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        Singletone<cGameScene>::instance();
        Singletone<cResourceManager>::instance()->SetResourceRoot(dir.path());
        cSceneResource::RegisterPackConverter();
    }
    // The converter is registered through a static call and would outlive the fixture. Registering
    // a null function for the extension takes it away again, as the second test checks through
    // HasConverter.
    void TearDown() override
    {
        cPackBuilder::RegisterConverter("rscene", "", false, nullptr);
        SingletoneManager::process().DeleteAll();
    }

    // Gives the bytes a loose scene file saves to. The caller passes the resource name separately,
    // so that both sides of a comparison carry the same one. The checks are EXPECT because ASSERT
    // needs a function returning void.
    std::string BinaryOf(const std::string& path, const std::string& name)
    {
        cSceneResource loose(name, cResourceLoader(path, false));
        EXPECT_TRUE(loose.Load());
        cMemoryStream out;
        EXPECT_TRUE(loose.Save(&out));
        return StreamText(out);
    }

    ScratchDir dir{"scene_pack"};
};

TEST_F(ScenePackTest, PacksHoldTheBinaryFormAndMountAsScenes)
{
    dir.Write("in/ui/Window.rscene", kWindow);
    dir.Write("in/params.xml", "<params a=\"1\"/>");
    cPackBuilder builder;
    ASSERT_TRUE(builder.AddFolder(dir.Abs("in"))) << (builder.GetErrors().empty() ? "" : builder.GetErrors()[0]);
    sPackLayout layout;
    ASSERT_TRUE(builder.Write(dir.Abs("data"), &layout));
    ASSERT_EQ(layout.names.size(), 2u);
    // The type in the layout comes from the converter and not from the file's extension.
    EXPECT_NE(std::find(layout.types.begin(), layout.types.end(), "scene_resource"), layout.types.end());

    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile("data"));
    // The file was added as ui/Window.rscene but is found as "window": folder, extension and upper
    // case play no part in the lookup.
    res_ptr<cSceneResource> packed("window");
    ASSERT_FALSE(packed.empty());
    ASSERT_NE(packed->get(), nullptr);
    EXPECT_NE(packed->get_by_name("window/title", nullptr), nullptr);
    // The pack entry's bytes are what the loose file converts to.
    cMemoryStream saved;
    ASSERT_TRUE(packed->Save(&saved));
    EXPECT_EQ(StreamText(saved), BinaryOf(dir.Abs("in/ui/Window.rscene"), "window"));

    cGameScene* scene = Singletone<cGameScene>::instance();
    cGameObject* window = scene->CreateObject(packed->get(), scene->GetCamera());
    ASSERT_NE(window, nullptr);
    cGameObject* title = window->children().FindChild("title");
    ASSERT_NE(title, nullptr);
    std::string text;
    title->properties().GetVariable("text", text);
    EXPECT_EQ(text, "hello");
    // m[13] is the y translation. 40 is exact as a float, so a plain comparison is enough.
    EXPECT_EQ(title->geometry().GetLocalMatrix().m[13], 40.f);
    EXPECT_FLOAT_EQ(title->motion().length("appear"), 0.5f);
}

TEST_F(ScenePackTest, ScenesThatCannotBeConvertedOrPackedAreRefused)
{
    // The order matters: the second case removes the converter SetUp registered, and nothing in
    // the loop puts it back.
    const struct {
        const char* what;
        bool converter;
        const char* message;
    } cases[] = {
        {"a scene that is no XML document", true, "broken.rscene: not a scene that can be read"},
        {"no converter registered", false, "broken.rscene: scene resources cannot be packed"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.converter)
            cPackBuilder::RegisterConverter("rscene", "", false, nullptr);
        EXPECT_EQ(cPackBuilder::HasConverter("rscene"), c.converter);
        // Each case gets its own folder and pack, in0 and then in1, so no file of one case reaches
        // the other.
        const std::string folder = "in" + std::to_string(n++);
        dir.Write(folder + "/good.xml", "<good/>");
        dir.Write(folder + "/broken.rscene", "<r><c></d></r>");
        std::string messages;
        StderrCapture log;
        // The good file beside the broken one does not save the run: one refused file makes the
        // packer return 1.
        EXPECT_EQ(RunPacker({dir.Abs(folder), dir.Abs(folder + ".pak")}, messages), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

}  // namespace
