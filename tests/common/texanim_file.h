#pragma once
// Test helper: texture animation files ("texanim") written byte by byte in
// their file form, little-endian (see texture_animation_resource.h).  Each
// section can be dropped to cut the file after it.
//
//     texanim_test::File f;
//     f.vertices = {...}; f.indices = {...};
//     f.frames.push_back({0, 0, 0, 6, 0, {0, 0, 0, 8, 8, 0}});
//     f.sequences.push_back({"spin", 1, {{0, 0.1f}, {1, 0.2f}}});
//     f.textures = {"page0"};
//     std::string bytes = f.Build();
#include <cstdint>
#include <string>
#include <vector>

#include "le_bytes.h"

namespace texanim_test {

struct Vertex {
    float x, y, z, u, v;
};
struct Frame {
    int32_t word0, word1, first, count, texture;
    float box[6];  // minimum corner, maximum corner
};
struct Timing {
    uint32_t frame;
    float duration;
};
struct Sequence {
    std::string name;
    uint8_t loop;
    std::vector<Timing> timings;
};

struct File {
    uint16_t version = 0;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Frame> frames;
    std::vector<Sequence> sequences;
    std::vector<std::string> textures;
    int sections = 6;  // version, vertices, indices, frames, sequences, textures

    std::string Build() const
    {
        LeBytes b;
        if (sections > 0)
            b.u16(version);
        if (sections > 1) {
            b.u32(uint32_t(vertices.size()));
            for (const Vertex& v : vertices)
                b.f32(v.x).f32(v.y).f32(v.z).f32(v.u).f32(v.v);
        }
        if (sections > 2) {
            b.u32(uint32_t(indices.size()));
            for (uint16_t i : indices)
                b.u16(i);
        }
        if (sections > 3) {
            b.u32(uint32_t(frames.size()));
            for (const Frame& f : frames) {
                b.i32(f.word0).i32(f.word1).i32(f.first).i32(f.count).i32(f.texture);
                for (float c : f.box)
                    b.f32(c);
            }
        }
        if (sections > 4) {
            b.u32(uint32_t(sequences.size()));
            for (const Sequence& s : sequences) {
                b.str(s.name).u8(s.loop).u32(uint32_t(s.timings.size()));
                for (const Timing& t : s.timings)
                    b.u32(t.frame).f32(t.duration);
            }
        }
        if (sections > 5) {
            b.u32(uint32_t(textures.size()));
            for (const std::string& t : textures)
                b.str(t);
        }
        return b.s;
    }
};

}  // namespace texanim_test
