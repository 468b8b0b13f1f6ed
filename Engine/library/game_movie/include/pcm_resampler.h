#pragma once
// Sample-rate conversion of a PCM stream that arrives in pieces (a movie's
// sound, packet by packet), keeping its position between the pieces: the
// output is the same whether the input comes whole or one sample at a time,
// with no click or gap where pieces meet, and the count of output frames
// follows the exact ratio (the position is kept in whole fractions of the
// output rate, so it never drifts).
//
//     cPcmResampler resampler(48000, 44100, 2);
//     resampler.Put(packet.data(), frames, out);   // appends to out
//     ...
//     resampler.Flush(out);                        // the last frames
//
// Interpolation is cubic (Catmull-Rom) between neighbouring input frames.
#include <cstddef>
#include <cstdint>
#include <vector>

class cPcmResampler {
public:
    cPcmResampler(int inRate, int outRate, int channels);

    // Converts `frames` interleaved frames, appending the frames that are
    // complete to out.
    void Put(const int16_t* in, size_t frames, std::vector<int16_t>& out);
    // Converts what is held back for the interpolation (the input's last
    // frames); further input starts a new stretch.
    void Flush(std::vector<int16_t>& out);

    int InRate() const { return m_inRate; }
    int OutRate() const { return m_outRate; }

private:
    void Produce(size_t limit, std::vector<int16_t>& out);

    int m_inRate;
    int m_outRate;
    int m_channels;
    std::vector<int16_t> m_held;  // frames from m_index - 1 on
    std::vector<int16_t> m_last;  // the last input frame
    size_t m_index = 1;           // the input frame the next output lies after
    int64_t m_fraction = 0;       // its distance from there, in 1/outRate frames
    bool m_started = false;
};
