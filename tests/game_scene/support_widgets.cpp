/*
 * Runs widgets through frames of scripted input and gathers what they cause as lines of text.
 * SetUp points the scene's service table at static functions, which find the current test through
 * g_test; they and the watched actions append to one list, so their relative order is kept. Frame
 * splits its input into steps, Queue turns each into input events, and the scene then handles them
 * before the list is joined and returned. TearDown undoes the global state, so that nothing
 * reaches a finished test.
 */
#include "support_widgets.h"

#include <map>
#include <memory>
#include <sstream>

#include "input.h"
#include "model_controller.h"
#include "resource.h"
#include "scene_services.h"
#include "support_scene.h"

namespace {

// The test that runs (the stand-in services write to it).
WidgetTest* g_test = nullptr;

using FakeSound = TestSound;

// Owns the sounds that FindSound hands out as plain pointers, so those are good only until
// TearDown clears the map.
std::map<std::string, std::unique_ptr<FakeSound>>& Sounds()
{
    static std::map<std::string, std::unique_ptr<FakeSound>> sounds;
    return sounds;
}

}  // namespace

// The stand-in services reach the running test through this.
struct WidgetTestServices {
    static void Record(const std::string& line)
    {
        // The services are global and can be called with no test running; such a call leaves no
        // record.
        if (g_test != nullptr)
            g_test->m_fired.push_back(line);
    }
    static cResource* FindSound(const std::string& name)
    {
        const auto it = Sounds().find(name);
        return it != Sounds().end() ? it->second.get() : nullptr;
    }
    static void PlaySound(cResource* sound, bool, float, float) { Record("sound." + sound->GetName()); }
    static void ReportEvent(int id, const std::string& value) { Record("event." + std::to_string(id) + "." + value); }
    static void ReportToken(int token) { Record("token." + std::to_string(token)); }
    static void ShowBrowser(int id) { Record("browser." + std::to_string(id)); }
    static void OpenEmail() { Record("mail"); }
    static void OpenMessage(const std::string& text) { Record("message." + text); }
    static bool ShowRating(const std::string&, const cCallback<int>& done, int)
    {
        Record("rate");
        // The answer is kept, not given at once, so a test chooses when it arrives, even after the
        // button is gone.
        if (g_test != nullptr)
            g_test->m_rateAnswer = done;
        return true;
    }
    static bool IsRated() { return g_test != nullptr && g_test->m_rated; }
};

std::vector<GlApi> WidgetGlApis() { return {GlApi::Gles2}; }

void WidgetTest::SetUp()
{
    // The device's application object fills the services with the
    // framework's facades: the stand-ins come after it.
    SceneRenderTest::SetUp();
    g_test = this;
    for (const char* name : {"button_click", "button_select", "slider_release"})
        Sounds()[name].reset(new FakeSound(name));
    sSceneServices& services = GetSceneServices();
    services.find_sound = &WidgetTestServices::FindSound;
    services.play_sound = &WidgetTestServices::PlaySound;
    services.report_event = &WidgetTestServices::ReportEvent;
    services.report_token = &WidgetTestServices::ReportToken;
    services.show_browser = &WidgetTestServices::ShowBrowser;
    services.open_email_app = &WidgetTestServices::OpenEmail;
    services.open_send_message_window = &WidgetTestServices::OpenMessage;
    services.show_rating_request = &WidgetTestServices::ShowRating;
    services.is_rated_by_current_profile = &WidgetTestServices::IsRated;
    Singletone<cInput>::instance()->Reset();
}

void WidgetTest::TearDown()
{
    Singletone<cInput>::instance()->Reset();
    // The watches outlive the base's teardown, because the actions set on objects point to them.
    SceneRenderTest::TearDown();
    m_watches.clear();
    // Each scene is unregistered before the clear below destroys it, so the manager is not left
    // with a dead resource.
    for (const std::unique_ptr<cSceneResource>& scene : m_scenes)
        scene->UnregisterObject();
    m_scenes.clear();
    m_rateAnswer.reset();
    m_onFrame = nullptr;
    GetSceneServices() = sSceneServices();
    Sounds().clear();
    g_test = nullptr;
}

void WidgetTest::Watch(cGameObject* root, const std::string& path, std::initializer_list<const char*> actions)
{
    cGameObject* object = path.empty() ? root : root->children().FindChildEx(path);
    ASSERT_NE(object, nullptr) << path;
    for (const char* action : actions) {
        std::string name = action;
        // Each watch has its own heap block, so the pointer given to the callback survives growth
        // of the vector. "on_click" at path "ok" is labelled "ok.click"; an empty path gives
        // ".click".
        m_watches.emplace_back(
            new sWatch{this, object, path + "." + (name.compare(0, 3, "on_") == 0 ? name.substr(3) : name)});
        object->SetAction(name, MakeCallback(m_watches.back().get(), &sWatch::Fired));
    }
}

void WidgetTest::Queue(const std::string& step)
{
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    if (verb.empty())
        return;
    cInput* input = Singletone<cInput>::instance();
    if (verb == "down" || verb == "move" || verb == "up") {
        float x = 0.f, y = 0.f;
        in >> x >> y;
        // World coordinates start at the centre with y up, pixels at the top left with y down:
        // world (25, 10) becomes (kSize / 2 + 25, kSize / 2 - 10).
        const float px = x + kSize / 2;
        const float py = kSize / 2 - y;
        if (verb == "down") {
            // Every press gets a new finger id, which later moves and the release reuse until the
            // next "down".
            m_touch = m_nextTouch++;
            input->HandleInputEvent(sInputEvent(TOUCH_DOWN, m_touch, L"", px, py));
        } else {
            input->HandleInputEvent(sInputEvent(verb == "move" ? TOUCH_MOVE : TOUCH_UP, m_touch, L"", px, py));
        }
        return;
    }
    // Key codes are read as hexadecimal, with or without 0x: "key 10" sends code 16.
    int code = 0;
    in >> std::hex >> code;
    if (verb == "key" || verb == "press")
        input->HandleInputEvent(sInputEvent(KEY_DOWN, code));
    if (verb == "key" || verb == "release")
        input->HandleInputEvent(sInputEvent(KEY_UP, code));
    if (verb != "key" && verb != "press" && verb != "release")
        ADD_FAILURE() << "unknown script step: " << step;
}

std::string WidgetTest::Frame(const std::string& input, float dt)
{
    // The hook runs before the record is cleared, so anything it fires directly is not part of
    // this frame's result.
    if (m_onFrame)
        m_onFrame(dt);
    m_fired.clear();
    std::size_t start = 0;
    // In "move 25 0; up 25 0" the separator is at 9, so the second step starts at 10, and its
    // leading space is skipped by Queue. Using <= lets an empty input or a trailing ";" yield one
    // empty step, which Queue ignores.
    while (start <= input.size()) {
        const std::size_t end = input.find(';', start);
        Queue(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    Singletone<cInput>::instance()->Update(dt);
    m_scene->ProcessInput();
    m_scene->Update(dt);
    std::string fired;
    for (const std::string& f : m_fired)
        fired += (fired.empty() ? "" : " ") + f;
    return fired;
}

void WidgetTest::RunScript(const std::vector<sScriptFrame>& frames, float dt)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " \"" + frames[i].input + "\"");
        // A mismatch does not stop the script, so later frames still run, each from the state left
        // by the one before.
        EXPECT_EQ(Frame(frames[i].input, dt), frames[i].expect);
        if (frames[i].check)
            frames[i].check();
    }
}

void WidgetTest::AddScene(const std::string& name, const std::string& xml)
{
    const std::string file = name + ".rscene";
    m_sceneDir.Write(file, xml);
    // The resource is built from the file's path, so the file is written first; m_scenes keeps it
    // alive until TearDown.
    m_scenes.emplace_back(new cSceneResource(name, cResourceLoader(m_sceneDir.Abs(file), false)));
    m_scenes.back()->RegisterObject();
}

cVector2d WidgetTest::TextureOffset(cGameObject* object)
{
    // An object without a render, model or material gives a default vector instead of failing.
    const cModelControllerBase* model = object->GetRender() != nullptr ? object->GetRender()->model() : nullptr;
    if (model == nullptr || model->materials().empty())
        return cVector2d();
    return model->materials()[0].get_offset();
}
