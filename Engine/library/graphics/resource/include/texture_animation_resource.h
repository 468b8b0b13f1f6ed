#pragma once
// Texture animations: flip-books of textured triangles.
//
// A texture animation ("texanim" files, resource type "texure_animation")
// holds the geometry of all its frames in one vertex buffer (position and one
// texture-coordinate set, 20 bytes a vertex) and one index buffer (a triangle
// list), a frame table (each frame a range of indices drawn with one of the
// textures), named sequences that show frames one after another for given
// durations, looped or once, and the resource names of the textures.
//
// File form (little-endian, strings as a 32-bit length and the bytes):
//   u16 version (0)
//   u32 vertex count V, V x (x, y, z, u, v floats)
//   u32 index count I, I x u16 index
//   u32 frame count F, F x 44-byte frame record (FrameInfo below)
//   u32 sequence count A, A x (name string, u8 loop flag, u32 timing count N,
//       N x (u32 frame number, f32 duration))
//   u32 texture count T, T x name string
// A file may end between two sections: the counts it does not hold read as
// 0.  A count whose records cannot all be in the file, an index not below the
// vertex count, or a frame whose index range lies outside the index list
// makes the file damaged: it is refused with a logged error and the resource
// is left empty.
//
// The scene's texture-animation render component reads the buffers, the frame
// table, the texture names and the sequences directly.  A frame is drawn only
// when it exists, has indices and its texture number names a texture.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "math_lib.h"
#include "resource.h"
#include "resource_manager.h"
#include "stream.h"

class cVertexBuffer;
class cIndexBuffer;

class cTextureAnimationResource : public cResource {
public:
    // One frame: a range of the index list drawn with one texture.
    struct FrameInfo {
        int32_t m_word0 = 0;        // kept from the file, not used
        int32_t m_word1 = 0;        // kept from the file, not used
        int32_t m_firstIndex = 0;   // position of the first index in the index list
        int32_t m_indexCount = 0;   // three per triangle
        int32_t m_texture = 0;      // position in the texture-name list
        cBoundingBox m_box;         // the frame's geometry (empty at first)
    };

    // A named sequence of frames.
    struct AnimationInfo {
        struct FrameTiming {
            uint32_t m_frame = 0;     // index into the frame table
            float m_duration = 0.0f;  // seconds
            float m_endTime = 0.0f;   // sum of the durations up to and including this one
        };
        bool m_loop = false;
        float m_length = 0.0f;        // sum of all durations
        std::vector<FrameTiming> m_timings;

        // The timing shown `time` seconds into the sequence: the first whose
        // end time lies beyond the time.  A looping sequence wraps the time
        // into 0..length, another one shows its last timing from its length
        // on; times before 0 show the first.  -1 without timings.
        int GetTimingAt(float time) const;
    };

    // Bytes of one frame record and of one vertex in the file.
    static constexpr uint32_t kFrameRecordSize = 44;
    static constexpr uint32_t kVertexSize = 20;
    // Position + one texture-coordinate set.
    static constexpr uint32_t kVertexFvf = 0x102;

    cTextureAnimationResource(const std::string& name, const cResourceLoader& loader);
    ~cTextureAnimationResource() override;

    // Reads the file (above).  False when the data cannot be had, the version
    // is not 0 or the file is damaged; the buffers then exist but are empty.
    bool Load() override;
    // Deletes the buffers; the tables stay until the next load.
    bool Unload() override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "texure_animation"; }

    // The creator of type "texure_animation" and the extension "texanim".
    static void Register();

    // Frame `id`, or null when `id` is not below the frame count.
    const FrameInfo* GetFrameInfoById(unsigned int id) const;

    cVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    cIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }
    const std::vector<FrameInfo>& GetFrames() const { return m_frames; }
    const std::vector<std::string>& GetTextureNames() const { return m_textureNames; }
    const std::map<std::string, AnimationInfo>& GetAnimations() const { return m_animations; }

    // Read directly by the render component.
    cVertexBuffer* m_vertexBuffer = nullptr;  // owned
    cIndexBuffer* m_indexBuffer = nullptr;    // owned
    std::vector<FrameInfo> m_frames;
    std::vector<std::string> m_textureNames;
    std::map<std::string, AnimationInfo> m_animations;
};

// The readers of the two records (frame record; loop flag, timing count and
// timings of a sequence).  Fields the stream cannot deliver read as 0; a
// frame whose box bytes are missing keeps the box it had.
template <>
void StreamConverter::Read<cTextureAnimationResource::FrameInfo>(cStream* stream,
                                                                 cTextureAnimationResource::FrameInfo& frame);
template <>
void StreamConverter::Read<cTextureAnimationResource::AnimationInfo>(
    cStream* stream, cTextureAnimationResource::AnimationInfo& animation);
