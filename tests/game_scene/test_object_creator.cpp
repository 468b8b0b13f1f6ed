// The object factory, the scene's object types and loading objects from
// scene templates.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "game_button.h"
#include "game_checkbox.h"
#include "game_focus_group.h"
#include "game_object.h"
#include "game_slider.h"
#include "game_subscene.h"
#include "object_creator.h"
#include "render_group.h"
#include "scene_object_types.h"
#include "stderr_capture.h"
#include "support_scene.h"

namespace {

// First and Second carry the same key text in two separate arrays. Type tests compare the array's
// address, so the two classes stay distinct even though a factory sees them under one name.
struct First : public cGameObject {
    static const char sm_typeKey[];
    First(const std::string& n, cGameObject* p) : cGameObject(n, p) { }
    const char* GetType() const override { return sm_typeKey; }

protected:
    // A protected destructor keeps a stack instance or a plain delete outside the class from
    // compiling, so these objects are made with new and given a parent.
    ~First() override = default;
};
const char First::sm_typeKey[] = "twice";

struct Second : public cGameObject {
    static const char sm_typeKey[];
    Second(const std::string& n, cGameObject* p) : cGameObject(n, p) { }
    const char* GetType() const override { return sm_typeKey; }

protected:
    ~Second() override = default;
};
const char Second::sm_typeKey[] = "twice";

TEST(ObjectCreatorTest, KeysPickTheLatestRegistrationAndUnknownKeysGiveNone)
{
    cSceneObjectCreator factory;
    cRootObject parent("parent");
    // An earlier child has to exist for the order check below to show that Create appends.
    new cGameObject("before", &parent);
    factory.RegisterClass<cGameObject>();
    factory.RegisterClass<First>();

    cGameObject* o = factory.Create("object", "made", &parent);
    ASSERT_NE(nullptr, o);
    // EXPECT_EQ on two character pointers compares addresses, so this checks for the class's own
    // key array and not merely for equal text.
    EXPECT_EQ(cGameObject::sm_typeKey, o->GetType());
    EXPECT_EQ((std::vector<std::string>{"before", "made"}), ChildNames(&parent));  // last child at once
    EXPECT_TRUE(IsObjectOfType<First>(factory.Create("twice", "a", &parent)));
    // Registering Second under a key already taken is allowed: the next Create("twice") picks it,
    // while First keeps its entry. That makes three registrations: "object", First and Second.
    factory.RegisterClass<Second>();
    EXPECT_TRUE(IsObjectOfType<Second>(factory.Create("twice", "b", &parent)));
    EXPECT_EQ(3u, factory.GetRegistrationCount());  // the older entry stays

    // A key must match exactly: a capital letter, a trailing space or an empty key counts as
    // unknown.
    for (const char* key : {"missing", "", "Object", "object "}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(nullptr, factory.Create(key, "x", &parent));
    }
    // Built with true, the factory answers an unknown key with a plain cGameObject that still gets
    // the requested name and parent.
    cSceneObjectCreator lenient(true);
    cGameObject* plain = lenient.Create("missing", "fallback", &parent);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ("fallback", plain->GetName());
    EXPECT_EQ(&parent, plain->GetParent());
    EXPECT_EQ(cGameObject::sm_typeKey, plain->GetType());
}

// The widget types are deleted through Delete() too.
template <class... T>
constexpr bool NoneDestructible()
{
    // The fold is true only if not one type in the list can be destroyed from outside. A protected
    // destructor counts as not destructible here, because the trait tests access from an unrelated
    // context.
    return (!std::is_destructible<T>::value && ...);
}
static_assert(NoneDestructible<cGameButton, APIButton, cGameAnimatedButton, cGameButtonText, GameRenderGroupObject,
                               cGameFocusGroup, cGameSlider, cGameCheckbox, cGameRadio, cGameMenuItem, cGameSubscene,
                               cGameSubsceneChanger>(),
              "widgets have protected destructors");

TEST(ObjectCreatorTest, TypeTestsCompareThePointerNotTheText)
{
    cSceneObjectCreator factory;
    RegisterSceneObjectTypes(factory, false);
    cRootObject parent("parent");
    const char* const keys[] = {"object",      "clear_z",     "target_object", "dynamic_target_object",
                                "button",      "api_button",  "anim_button",   "button_text",
                                "slider",      "checkbox",    "radio",         "menu_item",
                                "focus_group", "subscene",    "subscene_changer", "render_group"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        cGameObject* a = factory.Create(key, "a", &parent);
        cGameObject* b = factory.Create(key, "b", &parent);
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        EXPECT_STREQ(key, a->GetType());
        // The check before this one compares text, this one addresses: two objects of one type
        // must return the very same key array, or IsObjectOfType could not rely on the pointer.
        EXPECT_EQ(a->GetType(), b->GetType());
    }
    cGameObject* target = factory.Create("target_object", "t", &parent);
    EXPECT_TRUE(IsObjectOfType<cGameTargetObject>(target));
    EXPECT_FALSE(IsObjectOfType<cGameDynamicTargetObject>(target));
    EXPECT_FALSE(IsObjectOfType<cGameObject>(target));  // exact class, not "is a"
    // The copy has the same characters at another address, which is the case a text comparison
    // would wrongly accept.
    char copy[] = "target_object";
    EXPECT_NE(static_cast<const char*>(copy), target->GetType());
    // The registration above does not cover this key, and a factory built without the lenient flag
    // then returns null instead of a plain object.
    EXPECT_EQ(nullptr, factory.Create("posteffect", "p", &parent));

    // The depth clearer is collected through its component and draws nothing.
    cGameObject* clear = factory.Create("clear_z", "z", &parent);
    std::vector<sRenderData> list;
    const cCamera* camera = nullptr;
    clear->PreRender(list, camera);
    ASSERT_EQ(1u, list.size());
    clear->Render();
    clear->animation().Play("anything");
    EXPECT_FALSE(clear->animation().IsPlaying());
}

// Loading --------------------------------------------------------------------

std::vector<std::string>* g_postLoads = nullptr;
// Records the hooks that loading calls. PostLoad writes to a vector shared by all Loaded objects,
// so the order across the tree can be read; enable changes are kept per object.
struct Loaded : public RenderedObject {
    static const char sm_typeKey[];
    Loaded(const std::string& n, cGameObject* p) : RenderedObject(n, p) { }
    const char* GetType() const override { return sm_typeKey; }
    // The factory passes only a name and a parent, so the list is reached through a global. It
    // must point to a live vector before any Loaded object is loaded.
    void PostLoad() override { g_postLoads->push_back(GetName()); }
    void OnEnableUpdate() override { enableUpdates.push_back(IsEnabled()); }
    std::vector<bool> enableUpdates;

protected:
    ~Loaded() override = default;
};
const char Loaded::sm_typeKey[] = "loaded";

// Has the signature SetControllerCreator expects and ignores both arguments, so whatever motion
// set is named, the object gets a TestMotion.
iMotionController* MakeTestMotion(cGameObjectGeometry*, const std::string&) { return new TestMotion(); }

struct LoadTest : public ::testing::Test {
    LoadTest() : host(true)
    {
        host.creator.RegisterClass<Loaded>();
        // Each test gets a new fixture, so the global is pointed again at that fixture's own empty
        // vector.
        g_postLoads = &postLoads;
        top.type = "loaded";
        // Load fills an object that already exists, so this name must not replace "top". The same
        // goes for the two flags below, which the test expects to stay true.
        top.name = "ignored";
        top.visible = false;
        top.enabled = false;
        top.hasModel = true;
        top.modelName = "scene.model";
        top.animations = {{"appear", 1.5f}};
        top.matrix = cMatrix4x4(cVector3d(1, 2, 3));
        top.color = sColor(1.f, 0.5f, 1.f, 1.f);
        // The repeated "sort" shows that properties are applied one after another: 1 is set first,
        // then 0x10 overrides it, read as hexadecimal 16.
        top.properties = {{"sort", "1"}, {"custom", "a"}, {"sort", "0x10"}};
        auto a = top.Add("a", "loaded");
        a->visible = false;
        a->enabled = false;
        a->color = sColor(0.5f, 1.f, 1.f, 0.25f);
        a->Add("a1", "loaded");
        // This child and the next have opposite conditions, so exactly one of them is created,
        // depending on host.shaders.
        top.Add("only_shaders", "loaded")->condition = iObjectTemplate::CONDITION_SHADERS;
        top.Add("no_shaders", "loaded")->condition = iObjectTemplate::CONDITION_NO_SHADERS;
        // No class is registered for this type, so creation fails here. Its child has a valid type
        // and would be created if loading went on below a failed object.
        auto unknown = top.Add("broken", "no_such_type");
        unknown->Add("never", "loaded");
        // Comes after the failing child to show that one failure does not end the loading of its
        // siblings.
        top.Add("b", "loaded");
    }
    TestSceneHost host;
    TestTemplate top;
    std::vector<std::string> postLoads;
};

TEST_F(LoadTest, ATemplateTreeBecomesAnObjectTree)
{
    cRootObject root("root");
    Loaded* o = new Loaded("top", &root);
    // Capturing has to begin before Load, since the error lines are written while the children are
    // created.
    StderrCapture capture;
    o->Load(top);
    const std::string log = capture.Text();

    EXPECT_EQ("scene.model", o->render.model);
    EXPECT_EQ(1.5f, o->render.lengths["appear"]);
    EXPECT_EQ(cVector3d(1, 2, 3), o->geometry().GetWorldMatrix().GetTranslation());
    EXPECT_EQ(sColor(1.f, 0.5f, 1.f, 1.f), o->geometry().GetWorldColor());
    EXPECT_EQ(16, o->GetSort());  // properties in template order
    std::string custom;
    o->properties().GetVariable("custom", custom);
    EXPECT_EQ("a", custom);
    // The top object keeps its own flags; created children take theirs.
    EXPECT_TRUE(o->IsVisible());
    EXPECT_TRUE(o->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"a", "only_shaders", "b"}), ChildNames(o));
    Loaded* a = static_cast<Loaded*>(o->children().FindChild("a"));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(a->IsEnabled());
    // The hook ran once, and the flag was already false when it did.
    EXPECT_EQ((std::vector<bool>{false}), a->enableUpdates);
    // World colour is the product along the parent chain, per channel: (1 x 0.5, 0.5 x 1, 1 x 1, 1
    // x 0.25) gives (0.5, 0.5, 1, 0.25).
    EXPECT_EQ(sColor(0.5f, 0.5f, 1.f, 0.25f), a->geometry().GetWorldColor());
    EXPECT_NE(nullptr, o->children().FindChildEx("a/a1"));
    // Every object's PostLoad after its whole subtree's.
    EXPECT_EQ((std::vector<std::string>{"a1", "a", "only_shaders", "b", "top"}), postLoads);

    // The expected text stops at the opening bracket and the searches below start at the closing
    // one, so what stands between them is left unchecked.
    const std::string parentLine = "Engine/library/game_scene/source/cGameObject(";
    const size_t first = log.find("): Error: Parent: top");
    const size_t second = log.find("): Error: Create object failed: broken, no_such_type ");
    EXPECT_NE(std::string::npos, log.find(parentLine));
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    // The line naming the parent comes first, then the one naming the child that failed.
    EXPECT_LT(first, second);
    EXPECT_EQ(std::string::npos, log.find("never"));
}

TEST_F(LoadTest, ShaderConditionsFollowTheDeviceAndMotionsReachTheController)
{
    host.shaders = false;
    top.hasMotionSet = true;
    top.motionSet = "scene.appear";
    top.motions = 2;
    // The maker must be installed before Load, because the controller is made while the template's
    // motion set is read.
    cGameObjectMotion::SetControllerCreator(&MakeTestMotion);
    cRootObject root("root");
    Loaded* o = new Loaded("top", &root);
    StderrCapture capture;
    o->Load(top);
    // The maker is static and outlives this test; left in place, it would hand controllers to
    // later tests that expect none.
    cGameObjectMotion::SetControllerCreator(nullptr);
    EXPECT_EQ((std::vector<std::string>{"a", "no_shaders", "b"}), ChildNames(o));
    // The cast is valid because MakeTestMotion creates nothing but TestMotion.
    TestMotion* motion = static_cast<TestMotion*>(o->motion().GetController());
    ASSERT_NE(nullptr, motion);
    EXPECT_EQ(1, motion->motionInfos);
}

// This root has no scene host behind it and so no factory: the child is reported and skipped, and
// Load still returns normally.
TEST(LoadWithoutSceneTest, ChildrenAreSkippedWithoutAFactory)
{
    TestTemplate t;
    t.Add("child", "object");
    cRootObject o("o");
    StderrCapture capture;
    o.Load(t);
    EXPECT_TRUE(o.children().empty());
    EXPECT_NE(std::string::npos, capture.Text().find("Create object failed: child, object \n"));
}

}  // namespace
