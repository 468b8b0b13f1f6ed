#pragma once
// The game's shipped bundle, mounted as the start-up mounts it, on a
// headless device of the game's screen (1024 x 768) with the services the
// packs' resources need: the scene, the texts, the sound device, the
// particle kit's files and the movies.  The tests of the game's data read
// every name through it.
//
//     class MyTest : public GameBundleTest {};
//     TEST_F(MyTest, TheMenuIsThere) {
//         std::string log;
//         cGameObject* menu = Instantiate("mainmenu", &log);
//         Advance(menu, "start", 1.0f);
//         sViewImage frame;
//         Draw(frame, "mainmenu.png");
//     }
//
// The packs come from the bundle folder the platform layer finds for the
// test program (GetResourceFilePath: build/<kind>/bundle); the source folder
// of the data lists what the packs must hold.
//
// The device runs OpenGL ES 2 unless a fixture picks the API: a test
// parameterised over both derives from GameBundleApiTest,
//
//     class MyDrawTest : public GameBundleApiTest {};
//     TEST_P(MyDrawTest, Draws) { ... Api() ... }
//     INSTANTIATE_TEST_SUITE_P(Api, MyDrawTest, ::testing::ValuesIn(AllGlApis()), GlApiName<...>);
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_object.h"
#include "game_scene.h"
#include "gl_view.h"
#include "support_device.h"

class GameBundleTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override;
    void TearDown() override;
    // The GL API the device opens with.
    virtual GlApi Api() const { return GlApi::Gles2; }

    // The base names of the files of a source folder of data/ with an
    // extension ("scenes", ".rscene"), sorted.
    static std::vector<std::string> SourceNames(const std::string& folder, const std::string& extension);

    // Creates the scene under the camera object, as forms hang, with the log
    // it writes meanwhile in `log`; null when the scene does not resolve.
    cGameObject* Instantiate(const std::string& scene, std::string* log);
    // Deletes an object Instantiate made before the test ends, so that the
    // tear-down does not delete it again.
    void Delete(cGameObject* top);
    // Plays a motion (and the animation of that name) on the object's tree
    // and advances the scene by `seconds` in steps of 1/30 s.
    void Advance(cGameObject* top, const std::string& motion, float seconds);
    // One frame of the whole scene, read back, saved under the test output
    // folder when a file name is given.
    void Draw(sViewImage& frame, const std::string& png = std::string());
    // The pixel at screen point (x, y) of the game's view (origin at the
    // centre, y up).
    sRGBA ScreenPixel(const sViewImage& frame, float x, float y) const;

    cTestDevice m_dev;
    cGameScene* m_scene = nullptr;
    std::string m_mountLog;

private:
    std::vector<cGameObject*> m_made;
};

// The same fixture on the API of the test's parameter.
class GameBundleApiTest : public GameBundleTest, public ::testing::WithParamInterface<GlApi> {
protected:
    GlApi Api() const override { return GetParam(); }
};

// Whether a colour is near another, channel by channel (alpha ignored).
bool RgbNear(const sRGBA& a, const sRGBA& b, int tolerance);
std::string RgbText(const sRGBA& c);
