#include "wave_format_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "log.h"
#include "utils.h"

namespace {

constexpr uint32_t kFormatBytes = 20;  // what is read of the format chunk

bool ReadWord(cStream* s, uint32_t& word)
{
    unsigned char b[4];
    if (s->read(b, 4) != 4)
        return false;
    word = utils::ReadLE32(b);
    return true;
}

uint32_t Id(const char* text)
{
    return utils::ReadLE32(reinterpret_cast<const unsigned char*>(text));
}

// Scans 4-byte words from `from` until one equals `id`; answers the offset
// just after it, or 0 when the stream ends first.
uint32_t FindWord(cStream* s, uint32_t from, uint32_t id)
{
    unsigned char block[4096];
    uint32_t at = from;
    s->seek(static_cast<int>(from), SEEK_OFFSET_BEGIN);
    for (;;) {
        const unsigned long got = s->read(block, sizeof(block)) & ~3ul;
        for (unsigned long i = 0; i < got; i += 4, at += 4) {
            if (utils::ReadLE32(block + i) == id)
                return at + 4;
        }
        if (got < sizeof(block))
            return 0;
    }
}

// Walks the chunk chain from the first chunk (offset 12), each chunk padded
// to an even size as RIFF asks; answers the offset just after the id, or 0.
uint32_t WalkToChunk(cStream* s, uint32_t id)
{
    const uint64_t size = s->size();
    uint64_t at = 12;
    uint32_t word = 0, length = 0;
    while (at + 8 <= size && at <= static_cast<uint64_t>(INT_MAX)) {
        s->seek(static_cast<int>(at), SEEK_OFFSET_BEGIN);
        if (!ReadWord(s, word) || !ReadWord(s, length))
            return 0;
        if (word == id)
            return static_cast<uint32_t>(at + 4);
        at += 8 + static_cast<uint64_t>(length) + (length & 1u);
    }
    return 0;
}

// Where the chunk's size field is: found on the 4-byte grid first; a file
// whose chunks the grid misses (an 18-byte format chunk, an odd-sized chunk)
// is walked chunk by chunk.
uint32_t FindChunk(cStream* s, uint32_t id)
{
    const uint32_t found = FindWord(s, 8, id);
    return found != 0 ? found : WalkToChunk(s, id);
}

}  // namespace

cWaveFormatReader::sHeader cWaveFormatReader::ParseHeader(cStream* s)
{
    sHeader h;
    uint32_t riff = 0, size = 0, form = 0;
    s->seek(0, SEEK_OFFSET_BEGIN);
    if (!ReadWord(s, riff) || !ReadWord(s, size) || !ReadWord(s, form) || riff != Id("RIFF") ||
        form != Id("WAVE")) {
        h.error = "not RIFF WAVE";
        return h;
    }
    const uint32_t formatAt = FindChunk(s, Id("fmt "));
    if (formatAt == 0) {
        h.error = "no \"fmt \" chunk";
        return h;
    }
    uint32_t chunkSize = 0;
    s->seek(static_cast<int>(formatAt), SEEK_OFFSET_BEGIN);
    if (!ReadWord(s, chunkSize) || chunkSize > kFormatBytes) {
        h.error = "the format chunk is missing or larger than 20 bytes";
        return h;
    }
    h.formatBlock.assign(kFormatBytes, 0);
    if (s->read(h.formatBlock.data(), kFormatBytes) != kFormatBytes) {
        h.error = "the format chunk is cut short";
        return h;
    }
    sWaveFormat* format = reinterpret_cast<sWaveFormat*>(h.formatBlock.data());
    // Only PCM is played, and PCM has no extra format bytes.
    format->extraSize = 0;
    if (!IsPlayableSoundFormat(*format, "WAVE sound")) {
        h.error = "the format cannot be played";
        return h;
    }

    const uint32_t dataAt = FindChunk(s, Id("data"));
    uint32_t declared = 0;
    s->seek(static_cast<int>(dataAt), SEEK_OFFSET_BEGIN);
    if (dataAt == 0 || !ReadWord(s, declared)) {
        h.error = "no \"data\" chunk";
        return h;
    }
    h.dataStart = dataAt + 4;
    // A file cut short plays what it holds, in whole frames.
    const uint32_t held = s->size() > h.dataStart ? static_cast<uint32_t>(s->size() - h.dataStart) : 0;
    h.dataSize = std::min(declared, held);
    h.dataSize -= h.dataSize % format->blockAlign;
    if (h.dataSize == 0) {
        h.error = "the \"data\" chunk holds no whole frame";
        return h;
    }
    if (h.dataSize != declared)
        LOG_WARNING("WAVE sound: the data chunk declares %u bytes, %u are played", declared, h.dataSize);
    if (format->avgBytesPerSec != format->samplesPerSec * format->blockAlign) {
        LOG_WARNING("WAVE sound: %u bytes per second declared, %u used", format->avgBytesPerSec,
                    format->samplesPerSec * format->blockAlign);
        format->avgBytesPerSec = format->samplesPerSec * format->blockAlign;
    }
    return h;
}

cSoundFormatReader* cWaveFormatReader::Create(cStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    const unsigned long position = stream->tell();
    const unsigned long size = stream->size();
    cFragmentStream* window = new cFragmentStream(stream, position, size > position ? size - position : 0);
    sHeader header = ParseHeader(window);
    if (header.error.empty())
        return new cWaveFormatReader(stream, window, std::move(header));
    // Other data is simply not WAVE; a WAVE file that cannot be played is
    // worth an error.
    if (header.error != "not RIFF WAVE")
        LOG_ERROR("WAVE sound refused: %s", header.error.c_str());
    delete window;
    stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
    return nullptr;
}

cWaveFormatReader::cWaveFormatReader(cStream* stream, cFragmentStream* window, sHeader&& header)
    : m_stream(stream),
      m_window(window),
      m_formatBlock(std::move(header.formatBlock)),
      m_dataSize(header.dataSize),
      m_dataStartInWindow(header.dataStart)
{
    m_format = reinterpret_cast<const sWaveFormat*>(m_formatBlock.data());
    m_dataStart = m_dataStartInWindow;
}

cWaveFormatReader::~cWaveFormatReader()
{
    delete m_window;
    delete m_stream;
}

float cWaveFormatReader::GetLength()
{
    return static_cast<float>(m_dataSize) / static_cast<float>(m_format->samplesPerSec * m_format->blockAlign);
}

void cWaveFormatReader::SetStreamPosition(unsigned long position)
{
    cCriticalSectionLock guard(m_lock);
    m_stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
}

int cWaveFormatReader::Read(sSoundFormatData& data, void* buffer, int bytes)
{
    // The window's position is shared by every player of the sound.
    cCriticalSectionLock guard(m_lock);
    const int64_t end = static_cast<int64_t>(m_dataStartInWindow) + m_dataSize;
    char* out = static_cast<char*>(buffer);
    int total = 0;
    int64_t at = data.position;
    bool restarted = false;
    bool bytesSinceRestart = true;
    m_window->seek(static_cast<int>(at), SEEK_OFFSET_BEGIN);
    while (total < bytes) {
        const int64_t allowed = std::max<int64_t>(0, std::min<int64_t>(bytes - total, end - at));
        const unsigned long got =
            allowed > 0 ? m_window->read(out + total, static_cast<unsigned long>(allowed)) : 0;
        total += static_cast<int>(got);
        at += static_cast<int64_t>(got);
        if (got > 0) {
            bytesSinceRestart = true;
            continue;
        }
        if (!data.looped)
            break;
        if (restarted && !bytesSinceRestart) {
            LOG_ERROR("wave read: the sound yields no PCM from its start; the looped read is cut short");
            break;
        }
        Restart(data);
        at = data.position;
        m_window->seek(static_cast<int>(at), SEEK_OFFSET_BEGIN);
        restarted = true;
        bytesSinceRestart = false;
    }
    data.position = static_cast<int64_t>(m_window->tell());
    data.ended = data.looped ? false : data.position == end;
    return total;
}

void cWaveFormatReader::SeekPcm(sSoundFormatData& data, int frame)
{
    data.position = m_dataStart + ConvertPcmToByte(frame);
}

int cWaveFormatReader::TellPcm(sSoundFormatData& data)
{
    return ConvertByteToPcm(static_cast<int>(data.position - m_dataStart));
}
