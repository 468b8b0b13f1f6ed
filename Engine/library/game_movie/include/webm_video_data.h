#pragma once
// The VP8 video track of one opened movie, decoded with libvpx and paced
// against the movie clock.
//
//     WebmVideoData video(track, &lock, 8192);   // the stream makes it
//     if (!video.IsOpen()) ...                    // refused: no picture
//     video.Restart();                            // a playback from the start
//     while (playing) {
//         clock += dt;
//         if (video.GetCurrentFrame(clock, target))   // at most one frame
//             target.FinalizeLock();
//     }
//
// Each request decodes at most one new frame, and only when it is due
// (frame n at n / frame rate seconds); a decoder more than ten frames behind
// the clock jumps to the next key frame; a looping decoder wraps to the
// first block at the end of the track and the frame it hands out next puts
// the clock back to 0.  Pictures go into the target through the frame
// writers below (the shader path keeps luma and chroma raw for the movie
// shader, the CPU path converts to RGB).
//
// With a decode thread (WebmMovieManager started threaded) the compressed
// frames are read and submitted to the codec on that thread; the flags the
// two threads share are guarded by the decoder's own lock.
#include <vpx/vpx_decoder.h>

#include <vector>

#include "mkv_segment.h"
#include "thread.h"
#include "webm_movie_manager.h"
#include "webm_video_texture_data.h"

class WebmVideoData final : public MovieDecoderBase {
public:
    // The lock and block size are accepted and not kept.  A track the codec
    // cannot take (not VP8, a side of 0 or above 8192, a codec that will not
    // open) is refused with a logged error: IsOpen() is then false.
    WebmVideoData(const mkv::VideoTrack* track, cCriticalSection* lock, int blockSize);
    ~WebmVideoData();

    bool IsOpen() const { return m_open; }

    // The decode thread's half: reads and submits the next compressed frame
    // unless one is buffered already.
    void DecodeNextFrame() override;
    // Reads the next compressed frame of the track and gives it to the
    // codec: 1, or 0 at the end of the track.  A key frame whose picture is
    // larger than the track's (no target of the track's size can show it)
    // is refused before the codec sees it, and so are the frames after it
    // up to the next key frame the codec takes: the codec makes and clears
    // buffers of the size a key frame states before it decodes anything.
    int BufferData(bool looped);
    // 1 when a frame was due and the codec was asked for it (whether or not
    // a picture came out), 0 when no frame was due or ready.  May put the
    // clock back to 0 (a loop).
    int GetCurrentFrame(double& clock, WebmVideoTextureData& target);
    // Takes the decoded picture and writes it into the target: whether a
    // picture came out.
    bool DecodeNextFrame(WebmVideoTextureData& target, bool countFromPicture = false);

    // The number of the picture last taken from the codec (or asked for,
    // when none came out): its block's time x the frame rate, rounded, plus
    // its place in the block; -1 before the first.
    int ShownPicture() const;
    // Brings this decoder to picture `number` and takes that picture into
    // the target, whatever the clock: from the last key block at or before
    // it when that lies ahead of reading (or when the picture lies behind),
    // decoding the pictures in between without showing them.  An alpha
    // movie follows its colour movie so: each decoder's catch-up jumps to
    // its own key frames, and those of the two movies need not stand
    // together.  Whether a picture came out.
    bool FollowPicture(int number, WebmVideoTextureData& target);

    // A playback from the first block.
    void Restart();
    void stop();
    bool is_playing() const;
    void SetLooped(bool looped);
    // With a decode thread, waits until the decoder's frame is ready.
    void WaitForFrame();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    float GetFrameRate() const { return m_frameRate; }

    // Frame writers.  Each writes nothing unless the target's texture is at
    // least as wide and as high as the picture; otherwise it locks the
    // target and writes every pixel of the picture (4 bytes a pixel but
    // WritePlain, 2), row r at pixels + r x pitch, each pixel with the
    // chroma pair of its 2 x 2 block.
    struct sWriteBGR {      // bytes Cr, Cb, Y, 255: red Y, green Cb, blue Cr after a BGRA upload
        static void Write(unsigned char* p, unsigned char y, unsigned char cb, unsigned char cr)
        {
            p[0] = cr;
            p[1] = cb;
            p[2] = y;
            p[3] = 255;
        }
    };
    struct sWriteDefault {  // bytes Y, Cb, Cr, 255: red Cr, green Cb, blue Y after a BGRA upload
        static void Write(unsigned char* p, unsigned char y, unsigned char cb, unsigned char cr)
        {
            p[0] = y;
            p[1] = cb;
            p[2] = cr;
            p[3] = 255;
        }
    };
    struct sWriteAlpha {    // only the fourth byte: remapY[Y]
        static void Write(unsigned char* p, unsigned char y, unsigned char, unsigned char)
        {
            p[3] = WebmMovieManager::remapY[y];
        }
    };
    template <class T>
    static void WriteYCbCr(const vpx_image_t* image, WebmVideoTextureData& target, T tag);
    // Packed 4:2:2 (Y0, Cb, Y1, Cr per pixel pair) for a texture in
    // COLOR_FORMAT_YCBCR422.
    static void WritePlain(const vpx_image_t* image, WebmVideoTextureData& target);
    // The CPU conversion to RGB (yuv420_2_rgb8888) into the target.
    static void WriteRGB(const vpx_image_t* image, WebmVideoTextureData& target);
    // Chooses the writer by the target's mode: on the shader path (a movie
    // shader is named and the device runs OpenGL ES 2) mode 1 and mode 3
    // write the raw layout of sWriteBGR, mode 2 the alpha; on the CPU path
    // mode 1 converts to RGB, mode 2 writes the alpha, mode 3 writes
    // WritePlain into a 4:2:2 texture and converts to RGB otherwise.
    static void WriteFrame(const vpx_image_t* image, WebmVideoTextureData& target);

private:
    bool Threaded() const;
    int PictureNumber(const mkv::BlockEntry* entry, int frameInBlock) const;
    // The number of the frame BufferData reads next (INT_MAX at the end).
    int NextPicture() const;
    // Moves reading to the last key block at or before the picture when
    // that is nearer than reading on.
    void StartNearPicture(int number);
    // Whether the frame read (m_frameData) goes to the codec (BufferData).
    bool KeyFrameFits();
    static bool FitsTarget(const vpx_image_t* image, const WebmVideoTextureData& target);
    // When the picture fits the target: locks it and calls
    // row(luma, cb, cr, out, width) for every row of the picture (the chroma
    // rows of its blocks, the row's place in the locked buffer).
    template <class F>
    static void WriteRows(const vpx_image_t* image, WebmVideoTextureData& target, F row);

    int m_width = 0;
    int m_height = 0;
    vpx_codec_ctx_t m_codec{};
    bool m_open = false;
    bool m_keyRefused = false;  // frames wait for a key frame the codec takes
    const mkv::VideoTrack* m_track = nullptr;
    const mkv::BlockEntry* m_keyTarget = nullptr;
    const mkv::BlockEntry* m_currentBlock = nullptr;
    int m_frameInBlock = 0;
    std::vector<unsigned char> m_frameData;
    float m_frameRate = 30.0f;
    vpx_codec_iter_t m_iterator = nullptr;
    mutable cCriticalSection m_lock;
    bool m_frameBuffered = false;
    bool m_firstFrameAwaited = false;
    bool m_hasData = true;
    bool m_looped = false;
    bool m_wrapped = false;
    double m_targetTime = 0.0;
    int m_framesShown = 0;
    int m_bufferedPicture = -1;  // the frame given to the codec last (under the lock)
    int m_shownPicture = -1;     // the frame taken from the codec last (under the lock)
};

template <class F>
void WebmVideoData::WriteRows(const vpx_image_t* image, WebmVideoTextureData& target, F row)
{
    if (!FitsTarget(image, target))
        return;
    const sVideoLock& lock = target.Lock();
    if (!lock.pixels)
        return;
    const int w = int(image->d_w), h = int(image->d_h);
    for (int r = 0; r < h; ++r) {
        row(image->planes[VPX_PLANE_Y] + ptrdiff_t(r) * image->stride[VPX_PLANE_Y],
            image->planes[VPX_PLANE_U] + ptrdiff_t(r / 2) * image->stride[VPX_PLANE_U],
            image->planes[VPX_PLANE_V] + ptrdiff_t(r / 2) * image->stride[VPX_PLANE_V],
            lock.pixels + ptrdiff_t(r) * lock.pitch, w);
    }
}

template <class T>
void WebmVideoData::WriteYCbCr(const vpx_image_t* image, WebmVideoTextureData& target, T)
{
    WriteRows(image, target,
        [](const unsigned char* y, const unsigned char* u, const unsigned char* v, unsigned char* out, int w) {
            for (int col = 0; col < w; ++col, out += 4)
                T::Write(out, y[col], u[col / 2], v[col / 2]);
        });
}
