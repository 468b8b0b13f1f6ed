#pragma once
// The world of the movie-in-scene tests: the headless GL device (OpenGL ES 2
// or 1.1) with the game's shaders, a scratch folder the tests write movies
// and other resources into and mount, a 1 x 1 "black" texture, the movie
// start-up (movie types and object types), and a sound device on OpenAL
// Soft's loopback device whose thread never ticks by itself: the test ticks
// it and renders what is heard.
//
//     cMovieWorld world;
//     ASSERT_TRUE(world.Open(GlApi::Gles2, 64, 64));
//     world.AddMovie("clip", testmovie::Movie(testmovie::WithSine(testmovie::Video(64, 64, 30, 30), 22050, 1, 1.0)));
//     ASSERT_TRUE(world.Mount());
//     WebmMovieController controller;  ... controller.LoadMovie("clip"); controller.Play();
//     std::vector<float> heard = world.Render(0.1);   // 0.1 s of what the players play
//     world.Tick(0.2f);                                // one turn of the sound thread
//
// Close (also the destructor) tears every singleton down; objects the test
// made must be gone first.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "support_device.h"
#include "support_loopback.h"

class cGameObject;
class cSceneResource;
class cSnd;
class cTexture;

class cMovieWorld {
public:
    cMovieWorld();
    ~cMovieWorld();
    cMovieWorld(const cMovieWorld&) = delete;
    cMovieWorld& operator=(const cMovieWorld&) = delete;

    // The device of that size and API, the sound device when `sound`, the
    // movie start-up.  False (with a failure reported) when the view cannot
    // be made.
    bool Open(GlApi api, int width, int height, bool sound = true);
    void Close();

    // Files of the folder that Mount mounts (before Mount).
    void AddMovie(const std::string& name, const std::vector<uint8_t>& bytes);
    void AddFile(const std::string& relative, const std::string& bytes);
    // Also the grid font (grid.resource) as font id 1 of the text renderer.
    bool Mount();

    // Instantiates a scene file's XML under the scene's camera object (its
    // objects made by the scene's factory); null, with a failure reported,
    // when it does not load.  The world deletes it at Close.
    cGameObject* LoadScene(const std::string& xml);
    // Deletes what LoadScene made (Close does it too).
    void DeleteObjects();

    void Tick(float dt);
    // That many seconds from the loopback device (interleaved stereo floats).
    std::vector<float> Render(double seconds);

    cTestDevice& Device() { return m_device; }
    cSnd* Sound() const;
    const ScratchDir& Dir() const { return m_dir; }

private:
    cTestDevice m_device;
    testsound::ManualClock m_clock;
    ScratchDir m_dir{"movie_world"};
    bool m_open = false;
    bool m_sound = false;
    std::vector<std::unique_ptr<cSceneResource>> m_scenes;
    std::vector<cGameObject*> m_loaded;
};

// Whether a pixel is the colour (each channel within the tolerance), with
// both in the message when it is not.
::testing::AssertionResult ColorIs(const sRGBA& actual, const sRGBA& expected, int tolerance = 4);

// Levels of rendered samples.
float RmsOf(const std::vector<float>& samples, size_t from = 0, size_t count = size_t(-1));

// The texture's texels read back (RGBA, padded width); empty on failure.
std::vector<uint8_t> ReadTexels(cTexture& texture);
// The DrawFrameIndex number of a picture of that size in RGBA texels, read
// from one channel (0 red .. 3 alpha; above 128 is 1); -1 for no texels.
int FrameIndexOf(const std::vector<uint8_t>& rgba, int pitch, int width, int height, int channel);
