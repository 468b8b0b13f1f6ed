/*
 * Gives tests a real graphics device, the game's services and its mounted resource packs, so that
 * they can create scenes, run them and compare pixels. SetUp works in a fixed order: device,
 * services and object types, packs, then camera. After that, Instantiate, Advance and Draw all
 * work on the one shared scene, where time moves only through explicit updates. Objects made by
 * Instantiate are remembered until Delete or TearDown removes them.
 */
#include "support_game_bundle.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "camera.h"
#include "framework_utils.h"
#include "game_seams.h"
#include "graphics.h"
#include "screen_seams.h"
#include "log.h"
#include "game_magic_emitter.h"
#include "platform.h"
#include "render_seams.h"
#include "resource_manager.h"
#include "scene_resource.h"
#include "shader_resource.h"
#include "sound_device.h"
#include "stderr_capture.h"
#include "text_manager.h"
#include "webm_movie_manager.h"

void GameBundleTest::SetUp()
{
    ASSERT_TRUE(m_dev.Open(kWidth, kHeight, Api())) << m_dev.LastError();
    cGraphics* g = m_dev.Device();
    g->Lock();
    // Shader files stay placeholders without shaders (OpenGL ES 1.1).
    if (g->IsShadersOn())
        cShaderResource::Register();
    // The services whose resource types the packs hold, made before the
    // mounts as the start-up makes them.
    StderrCapture capture;
    Singletone<MessageManager>::instance();
    m_scene = Singletone<cGameScene>::instance();
    Singletone<cTextManager>::instance();
    Singletone<cSnd>::instance();
    RegisterMagicParticles();
    WebmMovieManager::Initialize(0.0f, false);
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->RegisterExtension("m3_lvl", "data");
    // The screens' object types the scenes use, as the start-up registers
    // them.
    InstallScreenSeams();
    InstallRenderSeams();
    RunStartUpSeam(STARTUP_SCREEN_TYPES);
    RunStartUpSeam(STARTUP_GEOMETRY_EX);

    resources->SetResourceRoot(GetResourceFilePath());
    // The results are kept and checked only after all mounts, so a failure message can carry the
    // whole captured log.
    const bool data = resources->LoadFile("data");
    const std::string localization = GetCurrentLocalizationFilename("");
    const bool texts = resources->LoadFile(localization);
    const bool audio = resources->LoadFile("dataAudio");
    framework_utils::Initialize("mobile");
    m_mountLog = capture.Text();
    ASSERT_TRUE(data) << "no pack \"data\" in " << GetResourceFilePath() << "\n" << m_mountLog;
    ASSERT_EQ(localization, "localization.en");
    ASSERT_TRUE(texts) << m_mountLog;
    ASSERT_TRUE(audio) << m_mountLog;

    // The scene camera as the start-up sets it: the screen's pixels centred
    // on the origin, looked at from z -1800.
    cCamera& camera = m_scene->GetCamera()->GetCamera();
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    // With the camera at z -1800, the near and far planes of 1 and 2000 cover scene depths from
    // -1799 to 200.
    camera.SetOrthoOffs(-kWidth / 2, -kHeight / 2, kWidth, kHeight, 1.f, 2000.f);
}

void GameBundleTest::TearDown()
{
    // Goes backwards so that the newest objects are deleted first.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        cGameObject::Delete(*it);
    m_made.clear();
    // gtest runs TearDown even after a fatal failure in SetUp, which can happen before the scene
    // is fetched.
    if (m_scene != nullptr)
        m_scene->Update(0.f);
}

// Lists the files of a source folder that end in the extension, with the extension cut off. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> GameBundleTest::SourceNames(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    const std::string path = std::string(GAME_DATA_SOURCE_DIR) + "/" + folder;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        // The strict comparison skips a file whose whole name is the extension, which would leave
        // an empty name.
        if (file.size() > extension.size() && file.compare(file.size() - extension.size(), extension.size(), extension) == 0)
            names.push_back(file.substr(0, file.size() - extension.size()));
    }
    closedir(dir);
    // readdir promises no order, so sorting keeps test runs repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns null if the resource is absent or no object comes of it; the log is filled either way
// and includes messages from the first update.
cGameObject* GameBundleTest::Instantiate(const std::string& scene, std::string* log)
{
    StderrCapture capture;
    cGameObject* top = nullptr;
    {
        res_ptr<cSceneResource> resource(scene);
        if (!resource.empty() && resource->get() != nullptr)
            top = m_scene->CreateObject(resource->get(), m_scene->GetCamera());
    }
    if (top != nullptr) {
        m_made.push_back(top);
        m_scene->Update(0.f);
    }
    if (log != nullptr)
        *log = capture.Text();
    return top;
}

void GameBundleTest::Delete(cGameObject* top)
{
    const auto it = std::find(m_made.begin(), m_made.end(), top);
    // Forgetting the object first keeps TearDown from deleting it a second time. An object not in
    // the list is still deleted.
    if (it != m_made.end())
        m_made.erase(it);
    cGameObject::Delete(top);
}

void GameBundleTest::Advance(cGameObject* top, const std::string& motion, float seconds)
{
    if (!motion.empty()) {
        top->motion().Play(motion);
        top->animation().Play(motion);
    }
    const float step = 1.f / 30.f;
    // Runs whole steps of the entire scene, so the time can overshoot: 0.05 s takes two steps,
    // about 0.067 s.
    for (float t = 0.f; t < seconds; t += step)
        m_scene->Update(step);
}

void GameBundleTest::Draw(sViewImage& frame, const std::string& png)
{
    cGraphics* g = m_dev.Device();
    g->BeginScene();
    m_scene->Render();
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    if (!png.empty()) {
        EXPECT_FALSE(m_dev.SaveFrame(png).empty());
    }
    g->EndScene();
}

sRGBA GameBundleTest::ScreenPixel(const sViewImage& frame, float x, float y) const
{
    // Scene coordinates have their origin in the middle and y upwards, while image rows count down
    // from the top. The scene point (0, 0) reads the centre pixel, and (-kWidth / 2, kHeight / 2)
    // reads pixel (0, 0).
    return PixelAt(frame, static_cast<int>(x + kWidth / 2), static_cast<int>(kHeight / 2 - y));
}

// Compares each channel on its own, bounds included, and ignores alpha: 10 and 13 match at
// tolerance 3, 10 and 14 do not.
bool RgbNear(const sRGBA& a, const sRGBA& b, int tolerance)
{
    auto near = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

std::string RgbText(const sRGBA& c)
{
    // Three ints of 11 characters plus punctuation and the terminator need 40 bytes at most.
    char text[48];
    std::snprintf(text, sizeof(text), "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}
