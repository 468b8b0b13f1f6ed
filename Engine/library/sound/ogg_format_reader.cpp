#include "ogg_format_reader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "log.h"
#include "stream.h"

namespace {

// vorbisfile reads through the engine stream.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    return static_cast<cStream*>(source)->read(ptr, static_cast<unsigned long>(bytes));
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    if (offset > INT_MAX || offset < INT_MIN)
        return -1;
    const enSeekOffset origin =
        whence == SEEK_SET ? SEEK_OFFSET_BEGIN : (whence == SEEK_CUR ? SEEK_OFFSET_CURRENT : SEEK_OFFSET_END);
    static_cast<cStream*>(source)->seek(static_cast<int>(offset), origin);
    return 0;
}

// The reader deletes the stream itself.
int CloseCallback(void*) { return 0; }

long TellCallback(void* source) { return static_cast<long>(static_cast<cStream*>(source)->tell()); }

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

// The Vorbis stream of one link while its headers are read.
struct sLinkHeaders {
    ogg_stream_state packets;
    vorbis_info info;
    vorbis_comment comment;
    int serial = 0;
    int count = 0;  // header packets read

    explicit sLinkHeaders(int serialNumber) : serial(serialNumber)
    {
        ogg_stream_init(&packets, serial);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~sLinkHeaders()
    {
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_stream_clear(&packets);
    }
    sLinkHeaders(const sLinkHeaders&) = delete;
    sLinkHeaders& operator=(const sLinkHeaders&) = delete;

    // Reads the header packets the page completes; answers why they are
    // damaged, or an empty text.
    std::string Take(ogg_page& page)
    {
        if (ogg_stream_pagein(&packets, &page) != 0)
            return std::string();
        ogg_packet packet;
        while (count < 3 && ogg_stream_packetout(&packets, &packet) == 1) {
            ++count;
            if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
                return "header packet " + std::to_string(count) + " of a link is damaged";
            if (count == 3) {
                vorbis_dsp_state decoder;
                if (vorbis_synthesis_init(&decoder, &info) != 0)
                    return "the decoder of a link cannot be built (damaged codebooks)";
                vorbis_dsp_clear(&decoder);
            }
        }
        return std::string();
    }
};

// vorbisfile takes data for Ogg Vorbis when its first page begins within
// this many bytes.
constexpr unsigned long kFirstPageWithin = 65536;

// Reads every page from the stream's position and checks each link before
// vorbisfile sees the file.  A link begins with the beginning pages of its
// streams (up to the first other page, or the second page of its Vorbis
// stream); a page of a stream the link did not begin starts the next link,
// and must be a beginning page.  Each link must hold a Vorbis stream whose
// three headers read and whose decoder can be built: vorbisfile builds its
// decoder only at the first read, and after that failed a later read or
// seek decodes with codebooks half built (dividing by their zero
// dimension); a link that is not Vorbis makes its open fail and lose
// memory.  `vorbis` tells whether the data begins as Ogg Vorbis at all.
// The stream is left anywhere.
std::string CheckLinks(cStream* stream, bool& vorbis)
{
    vorbis = false;
    const unsigned long start = stream->tell();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<int> serials;             // the streams the current link began
    std::unique_ptr<sLinkHeaders> link;   // its Vorbis stream
    bool beginning = true;                // still among its beginning pages
    std::string why;
    // Ends the current link (its Vorbis headers must be complete) and starts
    // the next one.
    auto nextLink = [&]() {
        if (vorbis && (link == nullptr || link->count < 3))
            why = link == nullptr ? "a link holds no Vorbis stream" : "a link lacks its header packets";
        serials.clear();
        link.reset();
        beginning = true;
    };
    for (bool more = true; more && why.empty();) {
        ogg_page page;
        const int paged = ogg_sync_pageout(&sync, &page);
        if (paged == 0) {
            if (!vorbis && stream->tell() - start >= kFirstPageWithin)
                break;
            constexpr long kChunk = 4096;
            char* buffer = ogg_sync_buffer(&sync, kChunk);
            const unsigned long got = buffer != nullptr ? stream->read(buffer, kChunk) : 0;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            more = got > 0;
            continue;
        }
        if (paged < 0)
            continue;
        const int serial = ogg_page_serialno(&page);
        const bool begins = ogg_page_bos(&page) != 0;
        const bool known = std::find(serials.begin(), serials.end(), serial) != serials.end();
        if (beginning && !(begins && !known)) {
            beginning = false;  // the link's beginning pages are over
            if (!vorbis)
                break;  // the first link holds no Vorbis: not Ogg Vorbis
        }
        if (!beginning && !known) {
            nextLink();
            if (!why.empty())
                break;
            if (!begins) {
                why = "a link does not begin with the beginning pages of its streams";
                break;
            }
        }
        if (beginning) {
            serials.push_back(serial);
            // The first stream whose first packet is a Vorbis identification
            // header is the link's Vorbis stream.
            if (link == nullptr) {
                std::unique_ptr<sLinkHeaders> candidate(new sLinkHeaders(serial));
                if (candidate->Take(page).empty() && candidate->count == 1) {
                    link = std::move(candidate);
                    vorbis = true;
                }
            }
            continue;
        }
        if (link != nullptr && serial == link->serial && link->count < 3)
            why = link->Take(page);
    }
    if (why.empty())
        nextLink();
    ogg_sync_clear(&sync);
    return vorbis ? why : std::string();
}

}  // namespace

cSoundFormatReader* cOggFormatReader::Create(cStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    const unsigned long position = stream->tell();
    cOggFormatReader* reader = new cOggFormatReader(stream);
    if (reader->IsOpen())
        return reader;
    reader->m_stream = nullptr;  // not accepted: the stream stays the caller's
    delete reader;
    stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
    return nullptr;
}

cOggFormatReader::cOggFormatReader(cStream* stream) : m_stream(stream)
{
    const unsigned long position = stream->tell();
    bool vorbis = false;
    const std::string damaged = CheckLinks(stream, vorbis);
    stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
    if (!damaged.empty())
        LOG_ERROR("Ogg Vorbis sound refused: %s", damaged.c_str());
    if (!vorbis || !damaged.empty() || ov_open_callbacks(stream, &m_file, nullptr, 0, kCallbacks) < 0)
        return;  // not Ogg Vorbis, or nothing vorbisfile could play
    m_open = true;
    m_comment = ov_comment(&m_file, -1);
    const vorbis_info* info = ov_info(&m_file, -1);
    const ogg_int64_t frames = ov_pcm_total(&m_file, -1);
    if (info != nullptr && info->channels > 0 && info->channels <= 0xFFFF && info->rate > 0 &&
        info->rate <= static_cast<long>(kMaxSoundSampleRate)) {
        m_format.formatTag = 1;
        m_format.channels = static_cast<uint16_t>(info->channels);
        m_format.samplesPerSec = static_cast<uint32_t>(info->rate);
        m_format.blockAlign = static_cast<uint16_t>(2 * info->channels);
        m_format.avgBytesPerSec = m_format.samplesPerSec * m_format.blockAlign;
        m_format.bitsPerSample = 16;
        m_format.extraSize = 20;
    }
    bool playable = info != nullptr && IsPlayableSoundFormat(m_format, "Ogg Vorbis sound") && LinksMatch(info);
    if (playable && (frames <= 0 || frames > INT_MAX / m_format.blockAlign)) {
        LOG_ERROR("Ogg Vorbis sound refused: %lld PCM frames", static_cast<long long>(frames));
        playable = false;
    }
    if (!playable) {
        ov_clear(&m_file);
        m_open = false;
        return;
    }
    m_frames = frames;
    m_dataSize = static_cast<int>(frames * m_format.blockAlign);
    m_length = static_cast<float>(ov_time_total(&m_file, -1));
}

bool cOggFormatReader::LinksMatch(const vorbis_info* first)
{
    // Every link is decoded and sized in the first link's format: a later
    // link of another rate or channel count would play garbled and too long.
    const long links = ov_streams(&m_file);
    for (long i = 1; i < links; ++i) {
        const vorbis_info* info = ov_info(&m_file, static_cast<int>(i));
        if (info == nullptr || info->rate != first->rate || info->channels != first->channels) {
            LOG_ERROR("Ogg Vorbis sound refused: link %ld is %ld Hz with %d channels, the first %ld Hz with %d",
                      i + 1, info != nullptr ? info->rate : 0L, info != nullptr ? info->channels : 0, first->rate,
                      first->channels);
            return false;
        }
    }
    return true;
}

cOggFormatReader::~cOggFormatReader()
{
    if (m_open)
        ov_clear(&m_file);
    delete m_stream;
}

void cOggFormatReader::SetStreamPosition(unsigned long position)
{
    cCriticalSectionLock guard(m_lock);
    m_stream->seek(static_cast<int>(position), SEEK_OFFSET_BEGIN);
}

int cOggFormatReader::Read(sSoundFormatData& data, void* buffer, int bytes)
{
    cCriticalSectionLock guard(m_lock);
    auto seekTo = [this](int64_t frame) {
        // The decoder usually stands where the caller's last read ended.
        if (ov_pcm_tell(&m_file) == frame)
            return;
        const int result = ov_pcm_seek(&m_file, frame);
        if (result != 0)
            LOG_ERROR("ogg seek error %d; ", result);
    };
    seekTo(data.position);

    char* out = static_cast<char*>(buffer);
    int total = 0;
    int remaining = bytes;
    bool restarted = false;        // the loop wrapped within this call
    bool bytesSinceRestart = true;  // something came since the last wrap
    while (remaining > 0) {
        long got = 0;
        if (!data.ended) {
            int section = 0;
            got = ov_read(&m_file, out + total, remaining, 0, m_format.bitsPerSample / 8, 1, &section);
        }
        if (got > 0) {
            total += static_cast<int>(got);
            remaining -= static_cast<int>(got);
            bytesSinceRestart = true;
            continue;
        }
        // The end of the data, or a decoder error, ends the read (or wraps).
        if (!data.looped) {
            data.ended = true;
            break;
        }
        if (restarted && !bytesSinceRestart) {
            LOG_ERROR("ogg read: the sound yields no PCM from its start; the looped read is cut short");
            break;
        }
        Restart(data);
        seekTo(data.position);
        restarted = true;
        bytesSinceRestart = false;
    }
    data.position = ov_pcm_tell(&m_file);
    return total;
}
