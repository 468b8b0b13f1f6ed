#pragma once
// The GL view: the one window the game draws into, with its OpenGL ES
// context, and the loading contexts of the threads that create GL objects
// off the render thread.  The engine reaches it through the functions it
// declares in platform.h (InitializeEAGL, MakeCurrentContext,
// MakeLoadingContext, BeginDraw, BindViewFrameBuffer, EndDraw, the
// display-link interval, IsShadersEnable); this header adds what the app's
// start-up, its shell and the tests need.  The shell's eglView (egl_view.h)
// owns the view made here, with its touches.
//
// Video driver: SDL's normal driver when a display exists; SDL's "offscreen"
// driver (software rendering, no window on screen) when none does or when
// SDL_VIDEODRIVER=offscreen is set.  The same code paths run in both.
//
// API: OpenGL ES 2 first, OpenGL ES 1.1 when ES 2 cannot be had, or when the
// environment variable ENGINE_GLES1 is set to 1 (or true/yes/on), or when
// the caller's setting asks for it (sGLViewOptions::forceGles1).
//
// The view's framebuffer is the default framebuffer of the window's surface
// (GL name 0); it has RGBA8 colour and a 16-bit depth buffer.
//
// The app setting "view.finish_frames" (read when the view is made) makes
// EndDraw wait for the frame's drawing (glFinish) before presenting it, so
// that each frame's whole cost falls inside it (benchmarks).  On the
// offscreen driver EndDraw always does: no display paces its frames, and
// the driver would otherwise queue them, and their memory, without bound.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

// Name of the environment variable that forces the OpenGL ES 1.1 view.
inline constexpr const char* kForceGles1EnvVar = "ENGINE_GLES1";

struct sGLViewOptions {
    int width = 320;        // pixels, 1 .. 16384
    int height = 480;
    bool forceGles1 = false;  // the fixed pipeline even when ES 2 is there
    bool hidden = false;      // create the window hidden (no effect offscreen)
    std::string title = "Game";
};

// Creates the window and the view's GL context.  Leaves no context current
// on the calling thread: the render thread takes the view's context with
// InitializeEAGL or MakeCurrentContext.  Logs and answers false on failure
// (also when a view already exists).
bool CreateGLView(const sGLViewOptions& options);

// Releases every loading context, the view's context, the window and the
// view's timer.  Call it after the render and loader threads have stopped
// using GL.  Does nothing without a view.
void DestroyGLView();

bool IsGLViewCreated();
int GetGLViewWidth();    // the drawable's size in pixels (0 without a view)
int GetGLViewHeight();
// The API version of the view's context: 2 (ES 2 or later), 1 (ES 1.1) or 0.
int GetGLViewApiVersion();
SDL_Window* GetGLViewWindow();
// Name of the SDL video driver in use ("offscreen", "x11", ...), "" without a view.
std::string GetGLViewVideoDriver();

// Live per-thread loading contexts (not counting the spare one that
// InitializeEAGL prepares).
int GetLoadingContextCount();

// An image read back from a framebuffer: RGBA bytes, rows from the top.
struct sViewImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at (x, y), y counted from the top, packed 0xAABBGGRR
    // (byte order R, G, B, A in memory); 0 outside the image.
    uint32_t Pixel(int x, int y) const;
};

// Reads the view's framebuffer with the context current on the calling
// thread (it must be the view's context: call before EndDraw presents, since
// a presented buffer may be gone).  The framebuffer binding is restored.
bool ReadViewFrameBuffer(sViewImage& out);

// Writes an image as an 8-bit RGBA PNG.  Logs and answers false on failure.
bool WritePngFile(const std::string& path, const sViewImage& image);

// ReadViewFrameBuffer followed by WritePngFile.
bool SaveViewFrameToPng(const std::string& path);

// With capture on, EndDraw keeps a copy of every frame it presents (read
// just before the swap), so a caller can look at the last presented frame
// after the fact.  Off by default (it costs a read-back per frame).
void SetPresentCapture(bool on);
// The last frame EndDraw presented while capture was on.
bool GetLastPresentedFrame(sViewImage& out);

// Drawn by EndDraw over every frame just before it is presented (and before
// the capture copy), on the render thread with the view's framebuffer bound:
// the platform's own screens over the game (the full-screen movie).  An
// empty function removes it.  The view keeps it until it is replaced.
void SetPresentOverlay(std::function<void()> overlay);
