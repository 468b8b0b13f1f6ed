/*
 * Builds WAVE and Ogg Vorbis files in memory as byte strings, and changes finished ones in place.
 * A signal starts as interleaved 16-bit samples in a Pcm; WaveBytes passes it through WaveWriter's
 * chunks, while EncodeOgg runs it through libvorbisenc and gathers the pages. The two broken Ogg
 * forms come about at different stages: the codebook is altered before paging, so libogg computes
 * matching checksums, whereas undecodable audio is made by editing finished pages, whose checksums
 * must then be set again.
 */
#include "support_sound_files.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace testsound {

namespace {

std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    // Lowest byte first, whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The page only points into the stream's own storage, which later stream calls reuse, so its bytes
// are copied out at once.
void AppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string Pcm::Bytes() const
{
    std::string out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples)
        out += U16(static_cast<uint16_t>(s));
    return out;
}

Pcm SquareWave(int frames, int channels, int rate, int16_t amplitude, int halfPeriod)
{
    Pcm pcm;
    pcm.channels = channels;
    pcm.rate = rate;
    pcm.samples.reserve(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f) {
        // With halfPeriod 50, frames 0 to 49 hold +amplitude and 50 to 99 hold -amplitude.
        // halfPeriod is a divisor and must not be 0.
        const int16_t v = ((f / halfPeriod) % 2 == 0) ? amplitude : static_cast<int16_t>(-amplitude);
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(v);
    }
    return pcm;
}

Pcm FrameCounter(int frames, int channels, int rate)
{
    Pcm pcm;
    pcm.channels = channels;
    pcm.rate = rate;
    // The count wraps before int16_t would turn negative: frame 32767 holds 32767, frame 32768
    // holds 0. A position is therefore unique only within 32768 frames, about 1.5 s at 22050 Hz.
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(static_cast<int16_t>(f % 32768));
    }
    return pcm;
}

WaveWriter& WaveWriter::Format(int channels, int rate, int bits, uint32_t chunkSize, uint16_t tag)
{
    // Bytes in one frame: 16-bit stereo gives 4, so at 22050 Hz the byte rate field holds 88200.
    const int block = channels * bits / 8;
    std::string body = U16(tag) + U16(static_cast<uint16_t>(channels)) + U32(static_cast<uint32_t>(rate)) +
                       U32(static_cast<uint32_t>(rate * block)) + U16(static_cast<uint16_t>(block)) +
                       U16(static_cast<uint16_t>(bits));
    // The fields above take 16 bytes. A larger chunkSize appends zeros, a smaller one cuts fields
    // off, and the size Chunk writes matches the result either way.
    body.resize(chunkSize, '\0');
    return Chunk("fmt ", body);
}

WaveWriter& WaveWriter::Data(const std::string& pcm) { return Chunk("data", pcm); }

WaveWriter& WaveWriter::Chunk(const std::string& id, const std::string& bytes)
{
    // The size field leaves out the padding byte: 3 bytes of data are stored with size 3 but take
    // 12 bytes in the file. A longer id is cut to four characters; a shorter one is not filled up.
    m_chunks += id.substr(0, 4) + U32(static_cast<uint32_t>(bytes.size())) + bytes;
    if (bytes.size() % 2 != 0)
        m_chunks += '\0';
    return *this;
}

WaveWriter& WaveWriter::Raw(const std::string& bytes)
{
    m_chunks += bytes;
    return *this;
}

std::string WaveWriter::Bytes(const std::string& form) const
{
    // The size counts the form id and the chunks but not the 8 bytes before them: a 16-byte format
    // chunk and 4 bytes of data make 4 + 24 + 12 = 40 in a 48-byte file.
    return "RIFF" + U32(static_cast<uint32_t>(4 + m_chunks.size())) + form.substr(0, 4) + m_chunks;
}

std::string WaveBytes(const Pcm& pcm, int bits)
{
    std::string data;
    // 8-bit WAVE samples are unsigned around 128: 16384 becomes 64 + 128 = 192 and -16384 becomes
    // 64. The low byte of each sample is lost.
    if (bits == 8) {
        for (int16_t s : pcm.samples)
            data += static_cast<char>((s >> 8) + 128);
    } else {
        data = pcm.Bytes();
    }
    return WaveWriter().Format(pcm.channels, pcm.rate, bits).Data(data).Bytes();
}

namespace {

// Gives every entry of the setup header's first codebook the codeword length
// 1 (all its 5-bit length fields 0); false when that book is not stored as
// a plain length list.
bool OverfillFirstCodebook(std::vector<unsigned char>& setup)
{
    // Type, "vorbis", the book count, then book 0 from byte 8: sync (24
    // bits), dimensions (16), entries (24), ordered (1), sparse (1), lengths.
    if (setup.size() < 17 || setup[8] != 0x42 || setup[9] != 0x43 || setup[10] != 0x56 || (setup[16] & 3) != 0)
        return false;
    const size_t entries = setup[13] | setup[14] << 8 | setup[15] << 16;
    // The lengths start at bit 64 + 66 = 130, which is bit 2 of byte 16. A book of 8 entries would
    // end before bit 170.
    const size_t first = 8 * 8 + 66, end = first + 5 * entries;
    if (end > 8 * setup.size())
        return false;
    // Vorbis packs bits from the lowest upwards and stores each length less one, so clearing a
    // field means length 1. No bit moves, so the rest of the header still reads as before.
    for (size_t bit = first; bit < end; ++bit)
        setup[bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));
    return true;
}

std::string EncodeOgg(const Pcm& pcm, int serial, bool overfullCodebook)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "engine tests");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::string out;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    // The encoder owns the packet's memory, so the change is made on a copy. The copy has to live
    // until ogg_stream_packetin has taken the bytes over.
    std::vector<unsigned char> setup(code.packet, code.packet + code.bytes);
    // A failure is only remembered here, so the encoder state is still cleared below; the caller
    // then gets an empty string.
    const bool failed = overfullCodebook && !OverfillFirstCodebook(setup);
    code.packet = setup.data();
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing forces the headers out now, so the first audio packet begins on a page of its own.
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(out, page);

    const size_t frames = pcm.Frames();
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452, then a chunk of 0; an empty signal gets to the
        // 0 at once.
        const size_t chunk = std::min<size_t>(1024, frames - done);
        if (chunk == 0) {
            // Writing 0 frames declares the end of the signal. The encoder then marks its last
            // packet as the end of the stream, and without that mark the outer loop would not
            // stop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one float array per channel, so the interleaved samples are split
            // up and scaled: 16384 becomes 0.5.
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            for (size_t f = 0; f < chunk; ++f) {
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][f] = pcm.samples[(done + f) * pcm.channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
    }
    while (ogg_stream_flush(&os, &page) != 0)
        AppendPage(out, page);

    // Cleared in the reverse order of setup, since the block refers to the encoder state and that
    // state to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return failed ? std::string() : out;
}

}  // namespace

std::string OggBytes(const Pcm& pcm, int serial) { return EncodeOgg(pcm, serial, false); }

std::string OggWithOverfullCodebook(const Pcm& pcm, int serial) { return EncodeOgg(pcm, serial, true); }

std::string OggWithUndecodableAudio(const std::string& ogg)
{
    std::string out = ogg;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
    std::memcpy(buffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
    ogg_page page;
    // Where the current page begins in out. It is summed from page lengths, so the input must be
    // whole pages back to back.
    size_t offset = 0;
    int packetIndex = 0;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        const size_t headerLen = static_cast<size_t>(page.header_len);
        const size_t pageLen = headerLen + static_cast<size_t>(page.body_len);
        // Walk the segment table: a packet starts where the previous
        // segment was shorter than 255 (or at the page start unless the page
        // continues a packet).
        const unsigned char* segments = page.header + 27;
        const int count = page.header[26];
        size_t at = 0;
        // On a continued page the first segment belongs to a packet begun earlier, so it is
        // neither counted nor marked.
        bool starts = !ogg_page_continued(&page);
        for (int i = 0; i < count; ++i) {
            if (starts) {
                // The lowest bit of the first byte tells header from audio packets. An empty
                // packet has no such byte, and writing anyway would hit the next packet.
                if (packetIndex >= 3 && segments[i] > 0)  // after the three header packets
                    page.body[at] |= 1;
                ++packetIndex;
            }
            at += segments[i];
            // Segments of 255, 255 and 40 form one packet of 550 bytes, and the next one starts at
            // 550.
            starts = segments[i] < 255;
        }
        // The checksum covers header and body, so it comes after the last edit and before the
        // copy. Lengths are unchanged, so the page fits back where it stood.
        ogg_page_checksum_set(&page);
        std::memcpy(&out[offset], page.header, headerLen);
        std::memcpy(&out[offset + headerLen], page.body, static_cast<size_t>(page.body_len));
        offset += pageLen;
    }
    ogg_sync_clear(&sync);
    return out;
}

void SetOggChecksums(std::string& bytes)
{
    size_t at = 0;
    while (at + 27 <= bytes.size()) {
        // Bytes that do not start a page are stepped over one at a time and left as they are.
        if (bytes.compare(at, 4, "OggS") != 0) {
            ++at;
            continue;
        }
        unsigned char* header = reinterpret_cast<unsigned char*>(&bytes[at]);
        const size_t headerLength = 27 + static_cast<size_t>(header[26]);
        if (at + headerLength > bytes.size())
            return;
        size_t bodyLength = 0;
        for (size_t i = 27; i < headerLength; ++i)
            bodyLength += header[i];
        // A page cut short ends the pass, with its checksum untouched.
        if (at + headerLength + bodyLength > bytes.size())
            return;
        ogg_page page;
        page.header = header;
        page.header_len = static_cast<long>(headerLength);
        page.body = header + headerLength;
        page.body_len = static_cast<long>(bodyLength);
        // The page points straight into bytes, so this writes the checksum in place.
        ogg_page_checksum_set(&page);
        at += headerLength + bodyLength;
    }
}

// Overwrites without growing the string: at + 2 must not exceed its size, and for PutU32 at + 4.
void PutU16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace testsound
