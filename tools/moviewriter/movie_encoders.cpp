/*
 * Turns planar pictures into VP8 frames and float samples into Vorbis packets, both appended to
 * the caller's list as sEncodedFrame records timed in nanoseconds. RGB colours become YCbCr
 * through RgbToYCbCr before they reach a picture, whose planes are then copied into libvpx's own
 * image for encoding. On the sound side Encode and Finish feed libvorbis, and Drain collects the
 * packets and times them by a running sample count. Neither encoder takes data before a successful
 * Open, and opening again drops the earlier stream.
 */
#include "movie_encoders.h"

#include "webm_muxer.h"

#include <vorbis/vorbisenc.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Pictures

sI420::sI420(int w, int h) : width(w), height(h)
{
    // Luma 16 with chroma 128 is black in video range. An odd size rounds the chroma planes up: 5
    // x 3 has 15 luma samples and 3 x 2 in each chroma plane.
    y.assign(size_t(w) * h, 16);
    u.assign(size_t(chromaWidth()) * chromaHeight(), 128);
    v.assign(size_t(chromaWidth()) * chromaHeight(), 128);
}

void sI420::Fill(uint8_t luma, uint8_t cb, uint8_t cr)
{
    std::fill(y.begin(), y.end(), luma);
    std::fill(u.begin(), u.end(), cb);
    std::fill(v.begin(), v.end(), cr);
}

void sI420::FillRect(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t luma = 0, cb = 0, cr = 0;
    RgbToYCbCr(r, g, b, luma, cb, cr);
    // The far edges are taken before the origin is clamped, so a negative origin cuts the
    // rectangle instead of shifting it: x0 = -4 with w = 10 fills columns 0 to 5.
    const int x1 = std::min(width, x0 + w), y1 = std::min(height, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            y[size_t(row) * width + col] = luma;
    // Chroma samples whose block starts inside the rectangle.
    for (int row = y0; row < y1; ++row) {
        // An odd row shares its chroma row with the even one above and is skipped, unless the
        // rectangle starts there. Rows 3 to 6 thus write chroma rows 1, 2 and 3 once each; columns
        // work the same way.
        if (row % 2 != 0 && row != y0)
            continue;
        for (int col = x0; col < x1; ++col) {
            if (col % 2 != 0 && col != x0)
                continue;
            const size_t at = size_t(row / 2) * chromaWidth() + col / 2;
            u[at] = cb;
            v[at] = cr;
        }
    }
}

void RgbToYCbCr(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    // Rounds to the nearest level and bounds the result before narrowing it, so it cannot wrap.
    // White gives 235, 128, 128 and pure red 81, 90, 240.
    auto clamp = [](double x) { return uint8_t(std::min(255.0, std::max(0.0, std::floor(x + 0.5)))); };
    y = clamp(16.0 + 0.256788 * r + 0.504129 * g + 0.097906 * b);
    cb = clamp(128.0 - 0.148223 * r - 0.290993 * g + 0.439216 * b);
    cr = clamp(128.0 + 0.439216 * r - 0.367788 * g - 0.071427 * b);
}

// ---------------------------------------------------------------------------
// VP8

struct cVp8Encoder::sImpl {
    vpx_codec_ctx_t codec{};
    vpx_image_t image{};
    bool open = false;
    int keyInterval = 0;
    ~sImpl()
    {
        // Open sets the flag once both the codec and the image exist, so a half-finished Open has
        // to release what it made by itself.
        if (open) {
            vpx_img_free(&image);
            vpx_codec_destroy(&codec);
        }
    }
};

cVp8Encoder::cVp8Encoder() : m_impl(new sImpl) {}
cVp8Encoder::~cVp8Encoder() = default;

bool cVp8Encoder::Open(int width, int height, double fps, int keyInterval, int kbps)
{
    // Replacing the state frees an encoder opened earlier, and leaves this one closed if a step
    // below fails.
    m_impl.reset(new sImpl);
    m_fps = fps > 0 ? fps : 30.0;
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) {
        m_error = "no VP8 encoder configuration";
        return false;
    }
    cfg.g_w = unsigned(width);
    cfg.g_h = unsigned(height);
    cfg.g_timebase.num = 1;
    cfg.g_timebase.den = 1000;  // presentation times in milliseconds
    cfg.g_lag_in_frames = 0;    // every picture comes out at once
    cfg.g_threads = 1;
    cfg.rc_end_usage = VPX_VBR;
    // Kilobits per second, by default a sixteenth of the pixel count and at least 200: 320 x 240
    // asks for 4800, 32 x 32 for 200.
    cfg.rc_target_bitrate = unsigned(kbps > 0 ? kbps : std::max(200, width * height / 16));
    cfg.rc_min_quantizer = 2;
    cfg.rc_max_quantizer = 24;
    // Key frames only where asked (the first and every keyInterval-th).
    cfg.kf_mode = VPX_KF_DISABLED;
    if (vpx_codec_enc_init(&m_impl->codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) {
        m_error = "the VP8 encoder cannot be opened";
        return false;
    }
    vpx_codec_control(&m_impl->codec, VP8E_SET_CPUUSED, 8);
    if (!vpx_img_alloc(&m_impl->image, VPX_IMG_FMT_I420, unsigned(width), unsigned(height), 16)) {
        // The open flag is still false here, so the destructor would not release the codec.
        vpx_codec_destroy(&m_impl->codec);
        m_error = "no picture buffer";
        return false;
    }
    m_impl->open = true;
    m_impl->keyInterval = keyInterval;
    return true;
}

bool cVp8Encoder::Encode(const sI420& picture, int index, bool forceKey, std::vector<sEncodedFrame>& out)
{
    if (!m_impl->open || picture.width != int(m_impl->image.d_w) || picture.height != int(m_impl->image.d_h)) {
        m_error = "the encoder is not open for pictures of this size";
        return false;
    }
    vpx_image_t& img = m_impl->image;
    const int cw = picture.chromaWidth(), ch = picture.chromaHeight();
    // Rows go over one at a time because libvpx's stride may be wider than the picture, while
    // sI420 rows are packed.
    for (int row = 0; row < picture.height; ++row)
        std::memcpy(img.planes[VPX_PLANE_Y] + row * img.stride[VPX_PLANE_Y], &picture.y[size_t(row) * picture.width],
            size_t(picture.width));
    for (int row = 0; row < ch; ++row) {
        std::memcpy(img.planes[VPX_PLANE_U] + row * img.stride[VPX_PLANE_U], &picture.u[size_t(row) * cw], size_t(cw));
        std::memcpy(img.planes[VPX_PLANE_V] + row * img.stride[VPX_PLANE_V], &picture.v[size_t(row) * cw], size_t(cw));
    }
    // Automatic key frames are off, so this flag places them: an interval of 30 forces pictures 0,
    // 30, 60 and so on.
    const bool key = forceKey || index == 0 || (m_impl->keyInterval > 0 && index % m_impl->keyInterval == 0);
    const int64_t ms = int64_t(std::llround(index * 1000.0 / m_fps));
    // The duration is the gap between two rounded times, so rounding errors do not add up: 30 fps
    // gives times 0, 33, 67, 100 and durations 33, 34, 33.
    const int64_t next = int64_t(std::llround((index + 1) * 1000.0 / m_fps));
    if (vpx_codec_encode(&m_impl->codec, &img, ms, static_cast<unsigned long>(std::max<int64_t>(1, next - ms)),
            key ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME) != VPX_CODEC_OK) {
        m_error = vpx_codec_error(&m_impl->codec);
        return false;
    }
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&m_impl->codec, &iter)) {
        if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
            continue;
        sEncodedFrame frame;
        const uint8_t* data = static_cast<const uint8_t*>(pkt->data.frame.buf);
        frame.data.assign(data, data + pkt->data.frame.sz);
        frame.key = (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
        // Taken from the index rather than from the rounded milliseconds, so picture 1 at 30 fps
        // is at 33333333 ns.
        frame.timeNs = int64_t(std::llround(index * 1e9 / m_fps));
        out.push_back(std::move(frame));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Vorbis

struct cVorbisEncoder::sImpl {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool open = false;
    bool finished = false;
    ~sImpl()
    {
        if (open) {
            // Cleared in the reverse order of setup, since the block refers to the dsp state and
            // that to the info.
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
    }
};

cVorbisEncoder::cVorbisEncoder() : m_impl(new sImpl) {}
cVorbisEncoder::~cVorbisEncoder() = default;

bool cVorbisEncoder::Open(int rate, int channels, float quality, const std::string& comment)
{
    m_impl.reset(new sImpl);
    m_headers.clear();
    m_lastGranule = 0;
    sImpl& s = *m_impl;
    vorbis_info_init(&s.info);
    if (vorbis_encode_init_vbr(&s.info, channels, rate, quality) != 0) {
        vorbis_info_clear(&s.info);
        return false;
    }
    vorbis_comment_init(&s.comment);
    vorbis_comment_add_tag(&s.comment, "ENCODER", "moviewriter");
    if (!comment.empty())
        vorbis_comment_add_tag(&s.comment, "COMMENT", comment.c_str());
    vorbis_analysis_init(&s.dsp, &s.info);
    vorbis_block_init(&s.dsp, &s.block);
    s.open = true;
    ogg_packet id, com, code;
    vorbis_analysis_headerout(&s.dsp, &s.comment, &id, &com, &code);
    // The packets point into memory that libvorbis owns, so their bytes are copied.
    for (const ogg_packet* p : {&id, &com, &code})
        m_headers.emplace_back(p->packet, p->packet + p->bytes);
    m_rate = rate;
    m_channels = channels;
    return true;
}

void cVorbisEncoder::Encode(const float* samples, int frames, std::vector<sEncodedFrame>& out)
{
    // A count of zero must not get through: vorbis_analysis_wrote takes it as the end of the
    // stream.
    if (!m_impl->open || m_impl->finished || frames <= 0)
        return;
    float** buffer = vorbis_analysis_buffer(&m_impl->dsp, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < m_channels; ++c)
            buffer[c][i] = samples[size_t(i) * m_channels + c];
    vorbis_analysis_wrote(&m_impl->dsp, frames);
    Drain(out);
}

void cVorbisEncoder::Finish(std::vector<sEncodedFrame>& out)
{
    if (!m_impl->open || m_impl->finished)
        return;
    vorbis_analysis_wrote(&m_impl->dsp, 0);
    m_impl->finished = true;
    Drain(out);
}

// Takes out every packet that is ready. A packet's granule position counts the samples up to its
// end, so its start is the position of the packet before: after one ending at sample 576, the next
// is timed 26.1 ms at 22050 Hz. A negative position leaves the count alone.
void cVorbisEncoder::Drain(std::vector<sEncodedFrame>& out)
{
    sImpl& s = *m_impl;
    while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
        vorbis_analysis(&s.block, nullptr);
        vorbis_bitrate_addblock(&s.block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1) {
            sEncodedFrame frame;
            frame.data.assign(packet.packet, packet.packet + packet.bytes);
            frame.key = true;
            frame.timeNs = int64_t(std::llround(double(m_lastGranule) * 1e9 / m_rate));
            frame.granule = packet.granulepos;
            if (packet.granulepos >= 0)
                m_lastGranule = packet.granulepos;
            out.push_back(std::move(frame));
        }
    }
}

std::vector<uint8_t> XiphLaceHeaders(const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<uint8_t> out;
    if (packets.empty())
        return out;
    // Packets of 30, 300 and 4000 bytes begin 2, 30, 255, 45. The last length is left out because
    // it follows from the total size.
    out.push_back(uint8_t(packets.size() - 1));
    for (size_t i = 0; i + 1 < packets.size(); ++i)
        ebml::PutXiphSize(out, packets[i].size());
    for (const auto& p : packets)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
