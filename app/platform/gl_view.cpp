// The GL view on SDL2 and EGL.
//
// SDL creates the window, chooses the EGL config and makes the view's
// context and its window surface.  From then on the contexts are switched
// with EGL directly: SDL's idea of "the current context" is per thread and
// would go stale as soon as a thread moves between the view's context and a
// loading context.
//
// Loading contexts: EGL lets a context be current on one thread only, and
// several loader threads may run at once, so every thread that asks for a
// loading context gets one of its own, all in the view's share group.  Each
// is made current without a surface (EGL_KHR_surfaceless_context) or, where
// that is missing, with a 1x1 pbuffer of its own.  A thread's context is
// released when the thread ends (a thread_local's destructor) or when the
// view is destroyed, whichever comes first.
#include "gl_view.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <strings.h>

#include "frame_timer.h"
#include "log.h"
#include "platform.h"

namespace {

constexpr int kMaxViewSize = 16384;
// The display link's own interval before the engine sets one.
constexpr int kInitialTimerInterval = 2;

const char kViewContextError[] = "setCurrentContext:g_del->contentView->context error!";
const char kLoadingContextError[] = "setCurrentContext:m_loadingContext error!";
const char kContextCreationError[] = "Context creation error!";

using BindFramebufferFn = void (*)(GLenum, GLuint);

struct LoaderSlot;

// What creating a view yields: the window, its GL context and surface.
struct ViewHandles {
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    EGLint clientVersion = 0;  // as asked of EGL: 1 or 2
    bool surfaceless = false;
    bool vsyncCapable = false;
    // Fence syncs (EGL_KHR_fence_sync), null without them.
    PFNEGLCREATESYNCKHRPROC createSync = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync = nullptr;
    int width = 0;
    int height = 0;
};

struct ViewState : ViewHandles {
    std::mutex mutex;
    std::string driver;

    std::shared_ptr<cFrameTimer> timer;
    int displayLinkInterval = 0;
    int wantedSwapInterval = 1;
    int appliedSwapInterval = -1;

    // Prepared by InitializeEAGL for the next thread that needs one.
    EGLContext spareContext = EGL_NO_CONTEXT;
    EGLSurface spareSurface = EGL_NO_SURFACE;
    std::set<LoaderSlot*> loaders;

    std::function<void()> overlay;
    bool capture = false;
    bool finishFrames = false;  // "view.finish_frames"
    // Nothing paces the frames of a view that no display shows (the
    // offscreen driver): a swap never waits, and the driver would queue the
    // frames, and their memory, without bound.  EndDraw keeps one frame in
    // flight, as a display's swap chain does: before presenting a frame it
    // waits for the one before it (its fence), so the driver draws that
    // frame while the game makes the next, and holds no more than those two
    // (a second frame in flight held a whole frame's memory more).
    bool paceFrames = false;
    EGLSyncKHR frameInFlight = EGL_NO_SYNC_KHR;
    bool hasPresented = false;
    sViewImage lastPresented;

    // Read without the lock by the per-frame binding calls.
    std::atomic<BindFramebufferFn> bindFramebufferOES{nullptr};
};

// Once a video driver has given a view, it and its GL driver stay loaded for
// the rest of the process (only touched by CreateGLView and DestroyGLView,
// which run on the main thread): unloading the GL driver between views and
// loading it again costs time and leaks memory inside the driver.
bool g_videoKept = false;

// 0 without a view; read without the lock by the per-frame binding calls.
std::atomic<int> g_apiVersion{0};

ViewState& View()
{
    // Never destroyed: threads may end (and release their contexts) during
    // the process's teardown.
    static ViewState* state = new ViewState;
    return *state;
}

// One field of the view, read under its lock.
template <class T, class C> T ReadView(T C::*field)
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    return v.*field;
}

// The view's context with its display and window surface.
struct ViewTarget {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

// The view's target; the caller holds the view's lock.
ViewTarget TargetOf(const ViewState& v)
{
    return ViewTarget{v.display, v.surface, v.context};
}

// The view's target, taken under its lock.
ViewTarget LockedTarget()
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    return TargetOf(v);
}

// A thread's loading context.
struct LoaderSlot {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    bool usedEgl = false;
    ~LoaderSlot();
};

thread_local LoaderSlot t_loader;

void DestroyContextPair(EGLDisplay display, EGLContext& context, EGLSurface& surface)
{
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
}

LoaderSlot::~LoaderSlot()
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    if (v.loaders.erase(this) != 0) {
        if (eglGetCurrentContext() == context)
            eglMakeCurrent(v.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        DestroyContextPair(v.display, context, surface);
    }
    if (usedEgl)
        eglReleaseThread();
}

// A new context in the view's share group with the view's API version.
// Called with the view's lock held.
bool CreateLoadingContext(ViewState& v, EGLContext& context, EGLSurface& surface)
{
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
    if (v.context == EGL_NO_CONTEXT)
        return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, v.clientVersion, EGL_NONE};
    context = eglCreateContext(v.display, v.config, v.context, attribs);
    if (context == EGL_NO_CONTEXT)
        return false;
    if (!v.surfaceless) {
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(v.display, v.config, size);
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(v.display, context);
            context = EGL_NO_CONTEXT;
            return false;
        }
    }
    return true;
}

void BindFramebufferZero()
{
    int api = g_apiVersion.load(std::memory_order_relaxed);
    if (api >= 2) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else if (api == 1) {
        BindFramebufferFn bind = View().bindFramebufferOES.load(std::memory_order_relaxed);
        if (bind)
            bind(GL_FRAMEBUFFER, 0);  // GL_FRAMEBUFFER_OES has the same value
    }
}

bool EnvFlagSet(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return false;
    return std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0 ||
           strcasecmp(value, "yes") == 0 || strcasecmp(value, "on") == 0;
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[len] == '\0' || p[len] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

EGLConfig FindConfig(EGLDisplay display, EGLint configId)
{
    if (configId <= 0)
        return nullptr;
    const EGLint attribs[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

struct CreatedView : ViewHandles {
    BindFramebufferFn bindFramebufferOES = nullptr;
};

void DiscardAttempt(SDL_Window* window, SDL_GLContext context)
{
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window)
        SDL_DestroyWindow(window);
}

// One window and context of the given ES major version on the running
// video driver.
bool TryCreate(const sGLViewOptions& options, int major, CreatedView& out)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        driver = "";
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, major == 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window) {
        LOG_WARNING("GL view: no OpenGL ES %d window on the \"%s\" video driver: %s", major, driver,
                    SDL_GetError());
        return false;
    }
    SDL_GLContext sdlContext = SDL_GL_CreateContext(window);  // and makes it current
    if (!sdlContext) {
        LOG_WARNING("GL view: no OpenGL ES %d context on the \"%s\" video driver: %s", major, driver,
                    SDL_GetError());
        DiscardAttempt(window, nullptr);
        return false;
    }
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext context = eglGetCurrentContext();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE) {
        LOG_WARNING("GL view: the \"%s\" video driver did not give an EGL context", driver);
        DiscardAttempt(window, sdlContext);
        return false;
    }
    EGLint clientVersion = 0;
    eglQueryContext(display, context, EGL_CONTEXT_CLIENT_VERSION, &clientVersion);
    if ((major >= 2 && clientVersion < 2) || (major == 1 && clientVersion != 1)) {
        LOG_WARNING("GL view: asked for OpenGL ES %d, got client version %d", major, clientVersion);
        DiscardAttempt(window, sdlContext);
        return false;
    }

    EGLint configId = 0;
    eglQueryContext(display, context, EGL_CONFIG_ID, &configId);
    EGLConfig config = FindConfig(display, configId);
    if (!config) {
        // A context made without a config: the surface always has one.
        eglQuerySurface(display, surface, EGL_CONFIG_ID, &configId);
        config = FindConfig(display, configId);
    }

    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);

    out.window = window;
    out.sdlContext = sdlContext;
    out.display = display;
    out.surface = surface;
    out.context = context;
    out.config = config;
    out.clientVersion = clientVersion >= 2 ? 2 : 1;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    out.surfaceless = HasExtension(extensions, "EGL_KHR_surfaceless_context");
    if (HasExtension(extensions, "EGL_KHR_fence_sync")) {
        out.createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        out.clientWaitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        out.destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        if (!out.createSync || !out.clientWaitSync || !out.destroySync)
            out.createSync = nullptr;
    }
    // Offscreen surfaces accept a swap interval but never wait for a display.
    out.vsyncCapable = std::strcmp(driver, "offscreen") != 0 && eglSwapInterval(display, 1) == EGL_TRUE;
    out.width = width > 0 ? width : options.width;
    out.height = height > 0 ? height : options.height;
    if (out.clientVersion == 1)
        out.bindFramebufferOES =
            reinterpret_cast<BindFramebufferFn>(eglGetProcAddress("glBindFramebufferOES"));

    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    LOG_MESSAGE("GL view: %s on %s, %d x %d, video driver \"%s\"",
                version ? reinterpret_cast<const char*>(version) : "?",
                renderer ? reinterpret_cast<const char*>(renderer) : "?", out.width, out.height, driver);

    // The view starts transparent black; no context stays current here.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    SDL_GL_MakeCurrent(window, nullptr);
    return true;
}

// Every API the options allow, best first, on the running video driver.
bool TryCreateOnDriver(const sGLViewOptions& options, bool gles1, CreatedView& out)
{
    if (!gles1 && TryCreate(options, 2, out))
        return true;
    return TryCreate(options, 1, out);
}

// Makes the view's context current; answers false (logging nothing) when
// that fails.
bool MakeViewCurrent(const ViewTarget& t)
{
    if (t.context == EGL_NO_CONTEXT)
        return false;
    if (eglGetCurrentContext() == t.context && eglGetCurrentSurface(EGL_DRAW) == t.surface)
        return true;
    return eglMakeCurrent(t.display, t.surface, t.surface, t.context) == EGL_TRUE;
}

bool ReadCurrentFramebuffer(const ViewTarget& t, sViewImage& out)
{
    if (t.context == EGL_NO_CONTEXT || eglGetCurrentContext() != t.context) {
        LOG_ERROR("frame read-back: the GL view's context is not current on this thread");
        return false;
    }
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(t.display, t.surface, EGL_WIDTH, &width);
    eglQuerySurface(t.display, t.surface, EGL_HEIGHT, &height);
    if (width <= 0 || height <= 0 || width > kMaxViewSize || height > kMaxViewSize) {
        LOG_ERROR("frame read-back: the view's surface has no usable size (%d x %d)", width, height);
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    BindFramebufferZero();

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height));
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    GLenum error = glGetError();
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);

    if (previous != 0) {
        int api = g_apiVersion.load(std::memory_order_relaxed);
        if (api >= 2)
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        else if (BindFramebufferFn bind = View().bindFramebufferOES.load(std::memory_order_relaxed))
            bind(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    if (error != GL_NO_ERROR) {
        LOG_ERROR("frame read-back: glReadPixels failed (0x%x)", error);
        return false;
    }

    // GL rows run from the bottom; the image's from the top.
    out.width = width;
    out.height = height;
    out.rgba.resize(pixels.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * rowBytes,
                    pixels.data() + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes);
    return true;
}

}  // namespace

uint32_t sViewImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    if (at + 4 > rgba.size())
        return 0;
    return static_cast<uint32_t>(rgba[at]) | static_cast<uint32_t>(rgba[at + 1]) << 8 |
           static_cast<uint32_t>(rgba[at + 2]) << 16 | static_cast<uint32_t>(rgba[at + 3]) << 24;
}

bool CreateGLView(const sGLViewOptions& options)
{
    ViewState& v = View();
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        if (v.window) {
            LOG_ERROR("CreateGLView: the GL view already exists");
            return false;
        }
    }
    if (options.width < 1 || options.height < 1 || options.width > kMaxViewSize ||
        options.height > kMaxViewSize) {
        LOG_ERROR("CreateGLView: unusable view size %d x %d", options.width, options.height);
        return false;
    }
    const bool gles1 = options.forceGles1 || EnvFlagSet(kForceGles1EnvVar);

    // OpenGL ES through EGL on every driver (X11 would otherwise use GLX).
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    CreatedView created;
    bool ok = false;
    if (g_videoKept) {
        ok = TryCreateOnDriver(options, gles1, created);
    } else {
        bool triedOffscreen = false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            triedOffscreen = driver && std::strcmp(driver, "offscreen") == 0;
            ok = TryCreateOnDriver(options, gles1, created);
            if (!ok)
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            const char* forced = std::getenv("SDL_VIDEODRIVER");
            triedOffscreen = forced && std::strcmp(forced, "offscreen") == 0;
            LOG_WARNING("GL view: no video driver: %s", SDL_GetError());
        }
        if (!ok && !triedOffscreen) {
            // No display (or no GL on it): draw offscreen.
            LOG_WARNING("GL view: falling back to the \"offscreen\" video driver");
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                ok = TryCreateOnDriver(options, gles1, created);
                if (!ok)
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
            } else {
                LOG_WARNING("GL view: no \"offscreen\" video driver: %s", SDL_GetError());
            }
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
        // The window holds one reference to the GL driver; this one keeps it.
        if (ok && SDL_GL_LoadLibrary(nullptr) == 0)
            g_videoKept = true;
    }
    if (!ok) {
        LOG_ERROR("CreateGLView: no OpenGL ES view could be created");
        return false;
    }

    const bool finishFrames = GetAppSettingBool("view.finish_frames", false);
    auto timer = std::make_shared<cFrameTimer>();
    timer->SetInterval(kInitialTimerInterval);
    timer->SetVsync(created.vsyncCapable);

    std::lock_guard<std::mutex> guard(v.mutex);
    static_cast<ViewHandles&>(v) = created;
    const char* driver = SDL_GetCurrentVideoDriver();
    v.driver = driver ? driver : "";
    v.timer = timer;
    v.displayLinkInterval = 0;
    v.wantedSwapInterval = 1;
    v.appliedSwapInterval = created.vsyncCapable ? 1 : -1;
    v.capture = false;
    v.finishFrames = finishFrames;
    v.paceFrames = v.driver == "offscreen";
    v.frameInFlight = EGL_NO_SYNC_KHR;
    v.hasPresented = false;
    v.lastPresented = sViewImage();
    v.bindFramebufferOES.store(created.bindFramebufferOES);
    g_apiVersion.store(created.clientVersion);
    return true;
}

void DestroyGLView()
{
    ViewState& v = View();
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    std::shared_ptr<cFrameTimer> timer;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        if (!v.window)
            return;
        timer = std::move(v.timer);
        v.timer.reset();
        // Contexts still current on another thread are freed by EGL when
        // that thread lets go of them.
        if (eglGetCurrentDisplay() == v.display)
            eglMakeCurrent(v.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (LoaderSlot* slot : v.loaders)
            DestroyContextPair(v.display, slot->context, slot->surface);
        v.loaders.clear();
        DestroyContextPair(v.display, v.spareContext, v.spareSurface);
        if (v.frameInFlight != EGL_NO_SYNC_KHR)
            v.destroySync(v.display, v.frameInFlight);
        v.frameInFlight = EGL_NO_SYNC_KHR;
        v.paceFrames = false;

        window = v.window;
        sdlContext = v.sdlContext;
        static_cast<ViewHandles&>(v) = ViewHandles();
        v.driver.clear();
        v.displayLinkInterval = 0;
        v.capture = false;
        v.hasPresented = false;
        v.lastPresented = sViewImage();
        v.bindFramebufferOES.store(nullptr);
        g_apiVersion.store(0);
    }
    if (timer)
        timer->Interrupt();
    SDL_GL_DeleteContext(sdlContext);
    SDL_DestroyWindow(window);
    if (!g_videoKept)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsGLViewCreated()
{
    return ReadView(&ViewState::window) != nullptr;
}

int GetGLViewWidth()
{
    return ReadView(&ViewState::width);
}

int GetGLViewHeight()
{
    return ReadView(&ViewState::height);
}

int GetGLViewApiVersion()
{
    return g_apiVersion.load();
}

SDL_Window* GetGLViewWindow()
{
    return ReadView(&ViewState::window);
}

std::string GetGLViewVideoDriver()
{
    return ReadView(&ViewState::driver);
}

int GetLoadingContextCount()
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    return static_cast<int>(v.loaders.size());
}

bool ReadViewFrameBuffer(sViewImage& out)
{
    return ReadCurrentFramebuffer(LockedTarget(), out);
}

bool SaveViewFrameToPng(const std::string& path)
{
    sViewImage image;
    return ReadViewFrameBuffer(image) && WritePngFile(path, image);
}

void SetPresentCapture(bool on)
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    v.capture = on;
}

void SetPresentOverlay(std::function<void()> overlay)
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    v.overlay = std::move(overlay);
}

bool GetLastPresentedFrame(sViewImage& out)
{
    ViewState& v = View();
    std::lock_guard<std::mutex> guard(v.mutex);
    if (!v.hasPresented)
        return false;
    out = v.lastPresented;
    return true;
}

// --- The functions the engine declares ------------------------------------

void InitializeEAGL()
{
    ViewState& v = View();
    ViewTarget target;
    bool created;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        DestroyContextPair(v.display, v.spareContext, v.spareSurface);
        created = CreateLoadingContext(v, v.spareContext, v.spareSurface);
        target = TargetOf(v);
    }
    if (!created)
        LOG_MESSAGE("%s", kContextCreationError);
    if (!MakeViewCurrent(target))
        LOG_MESSAGE("%s", kViewContextError);
}

void MakeCurrentContext()
{
    if (!MakeViewCurrent(LockedTarget()))
        LOG_MESSAGE("%s", kViewContextError);
}

void MakeLoadingContext(bool renew)
{
    ViewState& v = View();
    LoaderSlot& slot = t_loader;
    bool creationFailed = false;
    bool current = false;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        if (v.context != EGL_NO_CONTEXT) {
            if (renew && slot.context != EGL_NO_CONTEXT) {
                if (eglGetCurrentContext() == slot.context)
                    eglMakeCurrent(v.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                DestroyContextPair(v.display, slot.context, slot.surface);
                v.loaders.erase(&slot);
            }
            if (slot.context == EGL_NO_CONTEXT) {
                if (v.spareContext != EGL_NO_CONTEXT) {
                    slot.context = v.spareContext;
                    slot.surface = v.spareSurface;
                    v.spareContext = EGL_NO_CONTEXT;
                    v.spareSurface = EGL_NO_SURFACE;
                } else if (!CreateLoadingContext(v, slot.context, slot.surface)) {
                    creationFailed = true;
                }
                if (slot.context != EGL_NO_CONTEXT)
                    v.loaders.insert(&slot);
            }
            if (slot.context != EGL_NO_CONTEXT) {
                slot.usedEgl = true;
                current = eglGetCurrentContext() == slot.context ||
                          eglMakeCurrent(v.display, slot.surface, slot.surface, slot.context) == EGL_TRUE;
            }
        }
    }
    if (creationFailed)
        LOG_MESSAGE("%s", kContextCreationError);
    if (!current)
        LOG_MESSAGE("%s", kLoadingContextError);
}

void FinishLoadingWork()
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        glFinish();
}

void BeginDraw()
{
    BindFramebufferZero();
}

void BindViewFrameBuffer()
{
    BindFramebufferZero();
}

// Paced frames: a fence after this frame's drawing, and a wait for the
// frame before (its fence); without fences, this frame is finished.
void WaitForTheFrameBefore(ViewState& v, EGLDisplay display)
{
    PFNEGLCREATESYNCKHRPROC createSync;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync;
    PFNEGLDESTROYSYNCKHRPROC destroySync;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        createSync = v.createSync;
        clientWaitSync = v.clientWaitSync;
        destroySync = v.destroySync;
    }
    EGLSyncKHR fence = createSync ? createSync(display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (fence == EGL_NO_SYNC_KHR) {
        glFinish();
        return;
    }
    EGLSyncKHR before;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        before = v.frameInFlight;
        v.frameInFlight = fence;
    }
    if (before != EGL_NO_SYNC_KHR) {
        clientWaitSync(display, before, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
        destroySync(display, before);
    } else {
        glFlush();
    }
}

void EndDraw()
{
    ViewState& v = View();
    ViewTarget target;
    bool capture;
    bool finish;
    bool pace;
    int swapInterval = -1;
    std::shared_ptr<cFrameTimer> timer;
    std::function<void()> overlay;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        target = TargetOf(v);
        capture = v.capture;
        finish = v.finishFrames;
        pace = v.paceFrames && !finish;
        overlay = v.overlay;
        timer = v.timer;
        if (v.vsyncCapable && v.wantedSwapInterval != v.appliedSwapInterval) {
            swapInterval = v.wantedSwapInterval;
            v.appliedSwapInterval = swapInterval;
        }
    }
    if (target.context == EGL_NO_CONTEXT || eglGetCurrentContext() != target.context) {
        LOG_ERROR("EndDraw: the GL view's context is not current on this thread");
        return;
    }
    if (swapInterval >= 0)
        eglSwapInterval(target.display, swapInterval);
    if (overlay) {
        BindFramebufferZero();
        overlay();
    }
    if (capture) {
        sViewImage frame;
        if (ReadCurrentFramebuffer(target, frame)) {
            std::lock_guard<std::mutex> guard(v.mutex);
            v.lastPresented = std::move(frame);
            v.hasPresented = true;
        }
    }
    if (finish)
        glFinish();
    else if (pace)
        WaitForTheFrameBefore(v, target.display);
    if (eglSwapBuffers(target.display, target.surface) != EGL_TRUE)
        LOG_ERROR("EndDraw: presenting the frame failed (EGL error 0x%x)", eglGetError());
    if (timer)
        timer->NotePresent();
}

int GetCADisplayLinkInterval()
{
    return ReadView(&ViewState::displayLinkInterval);
}

void SetCADisplayLinkInterval(int interval)
{
    ViewState& v = View();
    bool badValue = false;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        if (!v.timer)
            return;  // no frame timer: nothing is stored
        if (interval < 0) {
            badValue = true;
        } else {
            v.displayLinkInterval = interval;
            if (interval != 0) {
                v.timer->SetInterval(interval);
                v.wantedSwapInterval = interval;
            } else {
                // Frames no longer wait for the engine's interval, but the
                // timer still paces them: one frame per refresh, and
                // presents wait for one refresh where the display paces them.
                v.timer->SetInterval(1);
                v.wantedSwapInterval = 1;
            }
        }
    }
    if (badValue)
        LOG_WARNING("SetCADisplayLinkInterval: ignoring the interval %d", interval);
}

bool IsShadersEnable()
{
    return g_apiVersion.load() >= 2;
}

// --- Frame signal -----------------------------------------------------------

bool WaitForFrameTick(double& tickTime)
{
    ViewState& v = View();
    std::shared_ptr<cFrameTimer> timer;
    int interval;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        timer = v.timer;
        interval = v.displayLinkInterval;
    }
    if (!timer) {
        tickTime = 0.0;
        return true;
    }
    if (!timer->WaitForTick(tickTime))
        return false;
    // Interval 0: the frame reads the clock itself.
    if (interval == 0)
        tickTime = 0.0;
    return true;
}

void InterruptFrameWait()
{
    ViewState& v = View();
    std::shared_ptr<cFrameTimer> timer;
    {
        std::lock_guard<std::mutex> guard(v.mutex);
        timer = v.timer;
    }
    if (timer)
        timer->Interrupt();
}
