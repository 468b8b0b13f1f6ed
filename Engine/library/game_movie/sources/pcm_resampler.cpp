#include "pcm_resampler.h"

#include <algorithm>
#include <cmath>

cPcmResampler::cPcmResampler(int inRate, int outRate, int channels)
    : m_inRate(std::max(1, inRate)), m_outRate(std::max(1, outRate)), m_channels(std::max(1, channels))
{
}

void cPcmResampler::Put(const int16_t* in, size_t frames, std::vector<int16_t>& out)
{
    if (!in || frames == 0)
        return;
    const size_t c = size_t(m_channels);
    if (!m_started) {
        // The first frame stands in for the one before it.
        m_started = true;
        m_held.assign(in, in + c);
        m_index = 1;
        m_fraction = 0;
    }
    m_held.insert(m_held.end(), in, in + frames * c);
    m_last.assign(in + (frames - 1) * c, in + frames * c);
    // The frame after next must be there for the curve between two frames.
    const size_t heldFrames = m_held.size() / c;
    if (heldFrames >= 3)
        Produce(heldFrames - 2, out);
}

void cPcmResampler::Flush(std::vector<int16_t>& out)
{
    if (!m_started)
        return;
    const size_t c = size_t(m_channels);
    const size_t real = m_held.size() / c;
    // The last frame stands in for the two after it.  (The frames held may
    // all lie behind the next position already, at a large ratio.)
    for (int i = 0; i < 2; ++i)
        m_held.insert(m_held.end(), m_last.begin(), m_last.end());
    Produce(real, out);
    m_held.clear();
    m_started = false;
}

void cPcmResampler::Produce(size_t limit, std::vector<int16_t>& out)
{
    const size_t c = size_t(m_channels);
    while (m_index < limit) {
        const float t = float(m_fraction) / float(m_outRate);
        const int16_t* p0 = &m_held[(m_index - 1) * c];
        const int16_t* p1 = p0 + c;
        const int16_t* p2 = p1 + c;
        const int16_t* p3 = p2 + c;
        for (size_t k = 0; k < c; ++k) {
            const float a = p0[k], b = p1[k], d = p2[k], e = p3[k];
            const float v = b + 0.5f * t * (d - a + t * (2.0f * a - 5.0f * b + 4.0f * d - e + t * (3.0f * (b - d) + e - a)));
            out.push_back(int16_t(std::lround(std::min(32767.0f, std::max(-32768.0f, v)))));
        }
        m_fraction += m_inRate;
        m_index += size_t(m_fraction / m_outRate);
        m_fraction %= m_outRate;
    }
    // Keep the frame before the next position and everything after it.
    const size_t drop = std::min(m_index - 1, m_held.size() / c);
    m_held.erase(m_held.begin(), m_held.begin() + long(drop * c));
    m_index -= drop;
}
