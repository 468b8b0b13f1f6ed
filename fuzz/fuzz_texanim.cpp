// Texture animations ("texanim"): any bytes loaded (buffers made on a
// headless device), every sequence stepped through in time.
#include "fuzz_support.h"
#include "le_bytes.h"
#include "texture_animation_resource.h"


FUZZ_SEEDS(seeds)
{
    // Two quads, three frames, two sequences, two texture pages.
    LeBytes b;
    // The 8 is the vertex count, four for each of the two quads; a vertex is five floats, a
    // position and a texture coordinate.
    b.u16(0).u32(8);
    for (int q = 0; q < 2; ++q) {
        const float x = float(q) * 10.0f;
        b.f32(x).f32(0).f32(0).f32(0).f32(1).f32(x).f32(8).f32(0).f32(0).f32(0);
        b.f32(x + 8).f32(8).f32(0).f32(1).f32(0).f32(x + 8).f32(0).f32(0).f32(1).f32(1);
    }
    // Twelve indices, six per quad; the second quad's are shifted by 4 to 4, 5, 6, 6, 7, 4.
    b.u32(12);
    for (int q = 0; q < 2; ++q)
        for (uint16_t i : {0, 1, 2, 2, 3, 0})
            b.u16(uint16_t(q * 4 + i));
    b.u32(3);
    const int frames[3][5] = {{7, -7, 0, 6, 0}, {1, 2, 6, 6, 1}, {0, 0, 12, 0, 0}};
    for (const auto& f : frames) {
        for (int w : f)
            b.u32(uint32_t(w));
        for (float c : {0.f, 0.f, 0.f, 8.f, 8.f, 0.f})
            b.f32(c);
    }
    b.u32(2);
    // The number before the pairs must match them: walk has two (frames 0 and 1), idle one (frame
    // 2).
    b.str("walk").u8(1).u32(2).u32(0).f32(0.1f).u32(1).f32(0.2f);
    b.str("idle").u8(0).u32(1).u32(2).f32(0.5f);
    b.u32(2).str("anim_page0").str("anim_page1");
    seeds.Add("two_quads.texanim", b.s);
}

FUZZ_TARGET(data, size)
{
    if (!FuzzDevice())
        return;
    cTextureAnimationResource animation("fuzz_anim", cResourceLoader(new cMemoryStream(FuzzStream(data, size)), ""));
    if (animation.Load()) {
        for (const auto& entry : animation.GetAnimations()) {
            // Times before the start, at it, inside the walk seed and far past the end.
            for (float t : {-1.f, 0.f, 0.15f, 1e3f}) {
                const int timing = entry.second.GetTimingAt(t);
                // A negative result is no index into m_timings, so it is skipped.
                if (timing >= 0)
                    animation.GetFrameInfoById(entry.second.m_timings[size_t(timing)].m_frame);
            }
        }
    }
    // Also runs after a refused load, so cleanup of a partly read animation is exercised.
    animation.Unload();
}
