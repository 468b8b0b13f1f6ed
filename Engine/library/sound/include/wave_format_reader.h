#pragma once
// The RIFF WAVE reader: PCM copied as stored.  Positions in its read records
// are byte offsets in the reader's window (the file from where the stream
// stood when the reader was made).  Each Read seeks the shared window to the
// caller's position under the reader's lock.
//
// Chunks are found by scanning 4-byte words from offset 8 (the form type),
// so an id counts at a multiple of 4 from the start; a chunk the scan misses
// (behind an 18-byte format chunk or a chunk of 4n + 2 bytes) is found by
// walking the chunk chain instead.  The format chunk may hold at most 20
// bytes; exactly 20 are
// read from its data (a 16-byte chunk brings the next chunk's id along, which
// the extra-size field then overwrites with 0).  Only PCM the device can play
// is accepted, with a "data" chunk that holds at least one frame.
#include <cstdint>
#include <string>
#include <vector>

#include "sound_resource.h"
#include "stream.h"
#include "thread.h"

class cWaveFormatReader : public cSoundFormatReader {
public:
    // What the header of a WAVE file says; `error` is empty when it is
    // accepted.
    struct sHeader {
        std::vector<unsigned char> formatBlock;  // 20 + extra size bytes
        uint32_t dataStart = 0;
        uint32_t dataSize = 0;
        std::string error;
    };
    // Parses the header of the WAVE file that starts at the stream's
    // position 0 (the stream is left anywhere).
    static sHeader ParseHeader(cStream* window);

    // The factory: a reader owning the stream when it holds WAVE the device
    // can play, else null with the stream back at its position.  A RIFF
    // WAVE file that is refused is logged as an error.
    static cSoundFormatReader* Create(cStream* stream);

    ~cWaveFormatReader() override;

    float GetLength() override;
    int GetSoundDataSize() override { return static_cast<int>(m_dataSize); }
    const sWaveFormat* GetFormat() const override { return m_format; }
    void SetStreamPosition(unsigned long position) override;
    int Read(sSoundFormatData& data, void* buffer, int bytes) override;
    // position := data start + the frame's byte offset; ended stays.
    void SeekPcm(sSoundFormatData& data, int frame) override;
    // The frame at the position.
    int TellPcm(sSoundFormatData& data) override;

private:
    cWaveFormatReader(cStream* stream, cFragmentStream* window, sHeader&& header);

    cStream* m_stream;            // owned
    cFragmentStream* m_window;    // owned; on m_stream
    const sWaveFormat* m_format;  // into m_formatBlock
    std::vector<unsigned char> m_formatBlock;
    uint32_t m_dataSize;
    uint32_t m_dataStartInWindow;
    cCriticalSection m_lock;      // serialises Read
};
