#pragma once
// One opened WebM movie: the parsed container, the decoder of its sound
// track and of its video track, and the movie clock.
//
//     WebmStream stream(source, &lock);       // parses; never fails outright
//     stream.Play();                          // clock 0, video from its start
//     stream.Read(pcm, bytes, delivered);     // sound thread: stereo 44.1 kHz s16
//     stream.Update(dt);                      // game thread: the clock moves
//     if (stream.GetCurrentFrame(target)) target.FinalizeLock();
//
// The movie reader opens one stream for every playback, so two players of
// one movie never share a read position.  The source is the resource's own
// data stream, shared with every resource of its pack: every read of it
// (parsing, sound packets, video frames) holds the resource manager's file
// lock.  A file that does not parse gives a stream without sound and
// picture (logged); sound headers that do not decode give a silent movie
// whose picture still plays; a video track the codec refuses gives a movie
// without picture.
#include <memory>

#include "mkv_segment.h"
#include "sound_resource.h"

class cCriticalSection;
class cStream;
class WebmVideoData;
class WebmVideoTextureData;
class WebmVorbisAudioData;

// The parser's view of an engine stream: absolute positions, whole reads.
class MkvReader : public mkv::IMkvReader {
public:
    MkvReader() = default;
    ~MkvReader() override = default;

    // -1 with no stream, a negative position or length, or a position at or
    // beyond the stream's size; 0 at once for length 0; otherwise seeks,
    // reads and answers 0, or -1 when fewer bytes arrived.
    int Read(long long position, long length, unsigned char* buffer) override;
    // -1 with no stream; otherwise the stream's size in each pointer given.
    int Length(long long* total, long long* available) override;

    int Open(cStream* source)
    {
        m_source = source;
        return 0;
    }
    void Close() { m_source = nullptr; }

private:
    cStream* m_source = nullptr;
};

class WebmStream : public sOptionalParams {
public:
    static constexpr int kBlockSize = 8192;

    WebmStream(cStream* source, cCriticalSection* lock);
    ~WebmStream() override;
    WebmStream(const WebmStream&) = delete;
    WebmStream& operator=(const WebmStream&) = delete;

    // Up to length bytes of stereo 44.1 kHz 16-bit PCM; 0 without sound.
    int Read(void* buffer, int length, int delivered);
    // The video decoder's answer for the clock (it may put the clock back
    // to 0 at a loop); 0 without video.
    int GetCurrentFrame(WebmVideoTextureData& target);
    // Clock 0; the picture starts again from the first frame.
    void Play();
    void Stop();
    void Update(float dt) { m_clock += dt; }
    // Raises the clock to `time`, never lowers it.
    void SyncVideo(float time);
    // With video and another stream, waits until this stream's next frame
    // is decoded (the decode thread's).
    void SyncVideo(WebmStream* other);
    // Loops the picture; the sound never loops.
    void SetLoop(bool loop);

    double GetClock() const { return m_clock; }
    WebmVorbisAudioData* GetAudio() const { return m_audio; }
    WebmVideoData* GetVideo() const { return m_video; }
    const mkv::Segment* GetSegment() const { return m_segment; }

private:
    cCriticalSection* m_lock;
    mkv::Segment* m_segment = nullptr;
    WebmVorbisAudioData* m_audio = nullptr;
    WebmVideoData* m_video = nullptr;
    MkvReader m_reader;
    double m_clock = 0.0;
};
