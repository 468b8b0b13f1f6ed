#pragma once
// The movie decode manager: the process-wide values the movie classes share
// (the movie shader's name, the table that turns an alpha movie's luma into
// alpha) and the optional decode thread.
//
//     WebmMovieManager::Initialize(0, false);    // once at start-up
//     ...
//     // a decoder that wants its next frame:
//     Singletone<WebmMovieManager>::instance()->AddToDecode(decoder);
//
// Without a decode thread (the game starts the manager without one)
// AddToDecode and CancelDecode do nothing and the decoders decode on the
// game thread when a frame is asked for.  With one, WebmMovieThread decodes
// one frame per turn for the decoders queued with it, in turn: a decoder
// re-queues itself after each frame it hands out.
#include <list>
#include <string>

#include "singleton.h"
#include "thread.h"

// A decoder the decode thread can run.  Its frame event is reset when it is
// queued and signalled when the decode it asked for has finished or was
// cancelled.  Decoders are deleted through their own class.
class MovieDecoderBase {
public:
    MovieDecoderBase() : m_frameEvent(false, false) {}
    MovieDecoderBase(const MovieDecoderBase&) = delete;
    MovieDecoderBase& operator=(const MovieDecoderBase&) = delete;

    // Decodes the decoder's next frame into its own buffers.
    virtual void DecodeNextFrame() = 0;

    cEvent& FrameEvent() { return m_frameEvent; }

protected:
    ~MovieDecoderBase() = default;

private:
    cEvent m_frameEvent;  // manual reset
};

class WebmMovieThread : public cThread {
public:
    // Starts the thread at once.
    WebmMovieThread();
    ~WebmMovieThread() override;

    // Appends the decoder unless it is queued already, wakes the thread and
    // resets the decoder's frame event.
    void AddToDecode(MovieDecoderBase* decoder);
    // Takes the decoder out of the queue.  When it is being decoded, waits
    // until that decode has ended; otherwise signals its frame event.  The
    // decoder may be destroyed as soon as this returns.
    void CancelDecode(MovieDecoderBase* decoder);

    // One turn: decode the first queued decoder's next frame, then wait up
    // to 200 ms for more work when the queue was empty.
    bool ProcessThread() override;
    void OnTerminate() override { m_wake.Set(); }

    static constexpr unsigned long kIdleWait = 200;  // ms

private:
    cCriticalSection m_queueLock;
    cEvent m_wake;  // auto reset
    std::list<MovieDecoderBase*> m_queue;
    MovieDecoderBase* m_current = nullptr;
};

class WebmMovieManager : public Singletone<WebmMovieManager> {
public:
    WebmMovieManager() = default;
    ~WebmMovieManager() override;

    // Start-up, once before any scene is loaded: makes the manager (and its
    // decode thread when `threaded`), has the scene (made if need be) torn
    // down right before it, names the movie shader, fills remapY, registers
    // the resource types "webm" and "mp4" (extensions of the same names) and
    // the scene object types "movie_player" and "rect_movie_player".  `fps`
    // has no effect.
    static void Initialize(float fps, bool threaded);

    // Forwarded to the decode thread; nothing without one.
    void AddToDecode(MovieDecoderBase* decoder);
    void CancelDecode(MovieDecoderBase* decoder);
    bool HasDecodeThread() const { return m_thread != nullptr; }

    // The shader movie materials use when shaders are on ("movie_shader"
    // after Initialize); its presence makes the frame writers leave the
    // colour conversion to it.
    static std::string m_shader;
    // Video-range luma (16..235) stretched to 0..255: the alpha an alpha
    // movie's luma gives.
    static unsigned char remapY[256];
    // Entry i = 0 for i <= 16, else min(255, 255 (i - 16) / 219).
    static void BuildRemapY(unsigned char table[256]);

private:
    WebmMovieThread* m_thread = nullptr;  // owned
};
