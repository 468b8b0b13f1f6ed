#include "webm_movie_manager.h"

#include <algorithm>

#include "game_scene.h"
#include "game_webm_movie_player.h"
#include "resource_manager.h"
#include "webm_movie_resource.h"

std::string WebmMovieManager::m_shader;
unsigned char WebmMovieManager::remapY[256] = {};

// ---------------------------------------------------------------------------
// WebmMovieThread

WebmMovieThread::WebmMovieThread() : cThread(0), m_wake(false, true) { RunThread(); }

WebmMovieThread::~WebmMovieThread()
{
    Terminate();
    WaitForExit();
}

void WebmMovieThread::AddToDecode(MovieDecoderBase* decoder)
{
    if (!decoder)
        return;
    cCriticalSectionLock lock(m_queueLock);
    if (std::find(m_queue.begin(), m_queue.end(), decoder) == m_queue.end())
        m_queue.push_back(decoder);
    m_wake.Set();
    decoder->FrameEvent().Reset();
}

void WebmMovieThread::CancelDecode(MovieDecoderBase* decoder)
{
    if (!decoder)
        return;
    m_queueLock.Enter();
    m_queue.remove(decoder);
    if (m_current == decoder) {
        m_queueLock.Leave();
        for (;;) {
            m_queueLock.Enter();
            const bool done = m_current != decoder;
            m_queueLock.Leave();
            if (done)
                break;
            Sleep(0);
        }
        return;
    }
    decoder->FrameEvent().Set();
    m_queueLock.Leave();
}

bool WebmMovieThread::ProcessThread()
{
    MovieDecoderBase* decoder = nullptr;
    bool empty = true;
    {
        cCriticalSectionLock lock(m_queueLock);
        m_current = nullptr;
        if (!m_queue.empty()) {
            decoder = m_queue.front();
            m_queue.pop_front();
            m_current = decoder;
        }
        empty = m_queue.empty();
    }
    if (decoder) {
        decoder->DecodeNextFrame();
        decoder->FrameEvent().Set();
    }
    {
        cCriticalSectionLock lock(m_queueLock);
        m_current = nullptr;
    }
    if (empty && !IsTerminated())
        m_wake.WaitForEvent(kIdleWait);
    return true;
}

// ---------------------------------------------------------------------------
// WebmMovieManager

WebmMovieManager::~WebmMovieManager() { delete m_thread; }

void WebmMovieManager::Initialize(float, bool threaded)
{
    WebmMovieManager* manager = Singletone<WebmMovieManager>::instance();
    // The scene, whose movie objects use the decoders, goes right before
    // the manager at exit.
    cGameScene* scene = Singletone<cGameScene>::instance();
    SingletoneBase::delete_order(manager, scene);
    if (threaded && !manager->m_thread)
        manager->m_thread = new WebmMovieThread();
    m_shader = "movie_shader";
    BuildRemapY(remapY);
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->Register("webm", ResCreate<WebmMovieResource>);
    resources->RegisterExtension("webm", "webm");
    MpegMovieResource::Register();
    cSceneObjectCreator& factory = scene->GetObjectFactory();
    factory.RegisterClass<GameWebmMoviePlayer>();
    factory.RegisterClass<GameRectangularWebmMoviePlayer>();
}

void WebmMovieManager::BuildRemapY(unsigned char table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = i <= 16 ? 0 : (unsigned char)std::min(255, 255 * (i - 16) / 219);
}

void WebmMovieManager::AddToDecode(MovieDecoderBase* decoder)
{
    if (m_thread)
        m_thread->AddToDecode(decoder);
}

void WebmMovieManager::CancelDecode(MovieDecoderBase* decoder)
{
    if (m_thread)
        m_thread->CancelDecode(decoder);
}
