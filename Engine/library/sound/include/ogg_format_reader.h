#pragma once
// The Ogg Vorbis reader: decodes with vorbisfile into 16-bit little-endian
// PCM.  Positions in its read records are PCM frames.  One decoder serves
// every player of the sound; each Read seeks it to the caller's position
// under the reader's lock, so players never see each other's positions.
//
//     cSoundFormatReader* reader = cOggFormatReader::Create(stream);
//     if (!reader) { /* not Ogg Vorbis, or nothing the device can play */ }
#include <vorbis/vorbisfile.h>

#include "sound_resource.h"
#include "thread.h"

class cOggFormatReader : public cSoundFormatReader {
public:
    // The factory: a reader owning the stream when it holds Ogg Vorbis the
    // device can play (1 or 2 channels, some PCM), else null with the stream
    // back at its position.  Ogg Vorbis that cannot be played is refused with
    // a logged error, a chained file whose links differ in rate or channels
    // among it.
    static cSoundFormatReader* Create(cStream* stream);

    ~cOggFormatReader() override;

    float GetLength() override { return m_length; }
    int GetSoundDataSize() override { return m_dataSize; }
    const sWaveFormat* GetFormat() const override { return &m_format; }
    void SetStreamPosition(unsigned long position) override;
    int Read(sSoundFormatData& data, void* buffer, int bytes) override;

    const vorbis_comment* GetComment() const { return m_comment; }

private:
    explicit cOggFormatReader(cStream* stream);
    bool IsOpen() const { return m_open; }
    // Whether every link has the first link's rate and channels (logged
    // when not).
    bool LinksMatch(const vorbis_info* first);

    cStream* m_stream;  // owned
    OggVorbis_File m_file{};
    bool m_open = false;
    cCriticalSection m_lock;  // serialises Read
    sWaveFormat m_format{};
    vorbis_comment* m_comment = nullptr;  // the decoder's
    float m_length = 0.0f;
    int m_dataSize = 0;
    int64_t m_frames = 0;
};
