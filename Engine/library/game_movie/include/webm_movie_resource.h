#pragma once
// WebM movies as resources.  A movie (type "webm", extension "webm") is a
// sound resource too: its reader is a sound reader, so an ordinary sound
// player plays the movie's sound track on the sound thread while the movie
// controller takes the pictures from the same reader, each playback through
// its own stream kept in the playback's sSoundFormatData.
//
//     res_ptr<WebmMovieResourceBase> movie("intro");   // the table of movies
//     WebmVideoStreamBase* video = movie->video();
//     sSoundFormatData playback;
//     movie->audio()->Restart(playback);      // a WebmStream of its own
//     video->Play(playback);
//     cTexture* texture = video->CreateTexture(false);
//     ...each frame: video->Update(playback, dt);
//                    target.mode = 3; video->GetCurrentFrame(playback, target); target.FinalizeLock();
//
// A movie without sound has no sound reader (GetReader() is null), so the
// sound device makes no player for it; audio() still answers the reader.
// A movie that does not parse still loads: a reader without sound, of size
// 0 x 0, whose streams show nothing.
#include <memory>

#include "math_lib.h"
#include "sound_resource.h"
#include "thread.h"

class cStream;
class cTexture;
class WebmStream;
class WebmVideoTextureData;

// The sound side of a movie reader.
class WebmAudioStreamBase : public cSoundFormatReader {
public:
    ~WebmAudioStreamBase() override = default;
};

// The picture side of a movie reader.  Each call takes the playback's read
// state (which holds its stream) but CreateTexture and GetSize.
class WebmVideoStreamBase {
public:
    virtual bool IsPlaying(sSoundFormatData& data) = 0;
    virtual bool IsLoop(sSoundFormatData& data) = 0;
    virtual float GetTime(sSoundFormatData& data) = 0;
    virtual void SetLoop(sSoundFormatData& data, bool loop) = 0;
    virtual ~WebmVideoStreamBase() = default;
    virtual int GetCurrentFrame(sSoundFormatData& data, WebmVideoTextureData& target) = 0;
    virtual void Play(sSoundFormatData& data) = 0;
    virtual void Stop(sSoundFormatData& data) = 0;
    virtual void Update(sSoundFormatData& data, float dt) = 0;
    virtual cTexture* CreateTexture(bool withAlpha) = 0;
    virtual void GetSize(sRect& out) = 0;

protected:
    // Handed to every stream of the reader.
    cCriticalSection m_lock;
};

class WebmMovieReader : public WebmAudioStreamBase, public WebmVideoStreamBase {
public:
    // Parses the movie once to learn whether it has sound and its picture
    // size; the source is not owned and must outlive the reader.
    explicit WebmMovieReader(cStream* source);
    ~WebmMovieReader() override;

    // cSoundFormatReader: no length in samples; the source's size; stereo
    // 44100 Hz 16-bit PCM; no seeking.
    float GetLength() override { return 0.0f; }
    int GetSoundDataSize() override;
    const sWaveFormat* GetFormat() const override { return &m_format; }
    // The base's reset, then a new stream for this playback (the previous
    // one goes when nothing else holds it), looped as the record says.
    void Restart(sSoundFormatData& data) override;
    void SetStreamPosition(unsigned long) override {}
    int Read(sSoundFormatData& data, void* buffer, int length) override;

    bool IsPlaying(sSoundFormatData& data) override;
    bool IsLoop(sSoundFormatData& data) override { return data.looped; }
    float GetTime(sSoundFormatData& data) override;
    void SetLoop(sSoundFormatData& data, bool loop) override;
    // Needs a stream: Restart first.
    int GetCurrentFrame(sSoundFormatData& data, WebmVideoTextureData& target) override;
    void Play(sSoundFormatData& data) override;
    void Stop(sSoundFormatData& data) override;
    void Update(sSoundFormatData& data, float dt) override;
    // A new texture of the picture's size for the frames (the caller owns
    // it): RGBA bytes for a movie with an alpha movie, else the packed
    // 4:2:2 format when the device has it, else RGBA bytes.
    cTexture* CreateTexture(bool withAlpha) override;
    void GetSize(sRect& out) override { out = m_size; }

    bool HasAudio() const { return m_hasAudio; }
    // The playback's stream (null before Restart).
    static WebmStream* StreamOf(sSoundFormatData& data);

private:
    cStream* m_source;
    sRect m_size;
    sWaveFormat m_format{};
    bool m_hasAudio = false;
};

class WebmMovieResourceBase : public cSoundResource {
public:
    WebmMovieResourceBase(const std::string& name, const cResourceLoader& loader);
    ~WebmMovieResourceBase() override;

    // Also enters the movie into the table of movies by name, which the
    // movie controller looks movies up in.
    void RegisterObject() override;
    void UnregisterObject() override;
    // Movies are read in place: a pack builder stores them uncompressed.
    bool IsArchivingAllowed() override { return false; }

    virtual WebmAudioStreamBase* audio() = 0;
    virtual WebmVideoStreamBase* video() = 0;
};

class WebmMovieResource : public WebmMovieResourceBase {
public:
    WebmMovieResource(const std::string& name, const cResourceLoader& loader);
    ~WebmMovieResource() override;

    // Makes the movie reader over the resource's data (always true).
    bool Load() override;
    bool Unload() override;
    const char* GetType() override { return "webm"; }
    // Null while unloaded.
    WebmAudioStreamBase* audio() override { return m_movieReader; }
    WebmVideoStreamBase* video() override { return m_movieReader; }

private:
    void Free();

    WebmMovieReader* m_movieReader = nullptr;  // owned
    // The movie unpacked into memory when a pack stored it compressed.
    std::unique_ptr<cStream> m_unpacked;
};
