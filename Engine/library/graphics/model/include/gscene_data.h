#pragma once
// The gscene model file: its records and the reader that turns a file image
// into checked tables, without any GL work.
//
// A gscene file holds one exported 3D scene: named models in shared vertex
// and index buffers with their materials and texture names, their animation
// data (morph keys, texture-frame grids, skeletons with bone tracks and skin
// weights, named animation sets), named object motions and named collision
// meshes.
//
// File layout (all little-endian; u32 unless noted):
//   header, 220 bytes:
//     0    header word (ignored)
//     4    table directory: 23 pairs (offset, record count); offsets count
//          from the end of the header
//     188  buffer directory: 3 pairs (offset, count): A vertex-buffer
//          descriptors (16 bytes), B index-buffer sizes (u32), C vertex
//          declaration elements (8 bytes); offsets count from the end of the
//          last non-empty table (the end of the header when all are empty)
//     212, 216  two words (ignored)
//   the tables (see enGSceneTable for the record sizes), then A, B and C,
//   then, from where the last of A, B, C ends, the vertices of every buffer
//   of A in order (count x stride bytes each), then the 16-bit indices of
//   every buffer of B in order.
//
// Records refer to each other by index; an index range is a pair (first,
// end) with end exclusive.  Names are string indices: string n is the
// NUL-terminated text at byte strings[n] of the string pool.
//
// The reader decodes every record field by field into the fixed-width
// structures below: nothing is copied raw into a structure, and the pointers
// the loaded scene needs (the owner of a model, motion or collision) live in
// members of their own that the file never fills (the file's 4-byte owner
// placeholders are skipped).
//
// The reader refuses, with a logged error naming the table and record, a
// file that does not hold together: a table, buffer section or buffer that
// lies past the end of the file, an index or range past the table or buffer
// it points into, an index of a model's triangles past the model's vertices,
// a material whose triangles leave the model's index range, morph key ranges
// that do not fit the model's vertices, skin weights of vertices the model
// does not have, bone tracks or motion tracks with fewer keys than key
// times, a frame tree with a cycle or a shared frame, a texture-frame grid
// without columns or frames, collision triangles naming points past the
// mesh, an unknown animation kind or morph element.  A refused file leaves
// the reader empty.  Sizes are bounded by the file, so no count in a damaged
// file can make the reader allocate more than a small multiple of the file
// size.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "math_lib.h"
#include "vertex_buffer.h"  // sVertexDeclaration, FVF bits

class cGScene;
class cMemoryStream;

// The 23 tables, in file order.
enum enGSceneTable : uint32_t {
    GSCENE_STRING_POOL = 0,       // char, NUL-terminated names
    GSCENE_STRING_TABLE = 1,      // u32 byte offset of string n in the pool
    GSCENE_TEXTURE_NAMES = 2,     // u32 string index of each material texture
    GSCENE_MODELS = 3,            // cModel, 88 bytes
    GSCENE_MOTIONS = 4,           // cMotion, 48 bytes
    GSCENE_COLLISIONS = 5,        // cCollision, 56 bytes
    GSCENE_COLLISION_INDICES = 6, // u16
    GSCENE_KEY_TIMES = 7,         // f32
    GSCENE_MATERIALS = 8,         // sModelMaterial, 24 bytes
    GSCENE_TEXTURE_ADDRESS = 9,   // sTextureAddress, 8 bytes
    GSCENE_KEYS2 = 10,            // 2 floats (morph texture coordinates)
    GSCENE_KEYS3 = 11,            // 3 floats (positions, normals, scales, collision points)
    GSCENE_KEYS4 = 12,            // 4 floats (rotations x y z w, colours r g b a)
    GSCENE_ANIMATION_SETS = 13,   // sAnimationSet, 20 bytes
    GSCENE_FRAME_GRIDS = 14,      // sTextureFrameGrid, 16 bytes
    GSCENE_MORPHS = 15,           // sDataOffset: channel range of a morphing model
    GSCENE_SKELETONS = 16,        // sSkeleton, 32 bytes
    GSCENE_MORPH_KEYS = 17,       // sDataOffset: per-key value ranges of a channel
    GSCENE_MORPH_CHANNELS = 18,   // sMorphChannel, 12 bytes
    GSCENE_BONE_TRACKS = 19,      // sBoneTrack, 28 bytes
    GSCENE_FRAMES = 20,           // sFrame, 56 bytes
    GSCENE_BONES = 21,            // sBone, 76 bytes
    GSCENE_SKIN_WEIGHTS = 22,     // sSkinWeight, 8 bytes
    GSCENE_TABLE_COUNT = 23
};

// Buffer-directory sections.
enum enGSceneBufferSection : uint32_t {
    GSCENE_VERTEX_DESCS = 0,   // sVertexBufferDesc, 16 bytes
    GSCENE_INDEX_SIZES = 1,    // u32
    GSCENE_DECLARATIONS = 2,   // sVertexDeclaration, 8 bytes
    GSCENE_SECTION_COUNT = 3
};

constexpr uint32_t kGSceneHeaderSize = 220;
constexpr uint32_t kGSceneTableDirOffset = 4;
constexpr uint32_t kGSceneBufferDirOffset = 188;

// Record size in bytes of table i / of buffer section i.
uint32_t GSceneRecordSize(uint32_t table);
uint32_t GSceneSectionRecordSize(uint32_t section);

// Animation kinds of a model.
enum enModelAnimation : uint32_t {
    MODEL_ANIMATION_NONE = 0,
    MODEL_ANIMATION_MORPHING = 1,   // data index into GSCENE_MORPHS
    MODEL_ANIMATION_TEXTURE = 2,    // data index into GSCENE_FRAME_GRIDS
    MODEL_ANIMATION_SKELETAL = 3,   // data index into GSCENE_SKELETONS
};

// Collision kind of a polygon (its points are one outline); any other kind
// is a triangle mesh.
constexpr uint32_t kCollisionPolygon = 3;

// Animation-set flags.
enum : uint32_t {
    ANIMATION_SET_LOOPED = 1,
    ANIMATION_SET_STEPPED = 2,  // no blending between keys
};

// Texture addressing value that clamps to the edge (any other repeats).
constexpr uint32_t kTextureAddressClamp = 3;
constexpr uint32_t kTextureAddressRepeat = 1;

// Morph channel element numbers: 0 position, 1 normal, 2 diffuse colour,
// 3..10 texture-coordinate sets 1..8.
enum : uint32_t {
    MORPH_ELEMENT_POSITION = 0,
    MORPH_ELEMENT_NORMAL = 1,
    MORPH_ELEMENT_COLOR = 2,
    MORPH_ELEMENT_TEXCOORD1 = 3,
    MORPH_ELEMENT_LAST = 10,
};

// A range of records: first, end (exclusive).
struct sRange {
    uint32_t first = 0;
    uint32_t end = 0;

    sRange() = default;
    sRange(uint32_t f, uint32_t e) : first(f), end(e) { }
    uint32_t size() const { return end > first ? end - first : 0; }
    bool empty() const { return end <= first; }
    bool operator==(const sRange& o) const { return first == o.first && end == o.end; }
    bool operator!=(const sRange& o) const { return !(*this == o); }
};

// A signed range (the file's sDataOffset).
struct sDataOffset {
    int32_t first = 0;
    int32_t end = 0;

    sDataOffset() = default;
    sDataOffset(int32_t f, int32_t e) : first(f), end(e) { }
    uint32_t size() const { return end > first ? static_cast<uint32_t>(end - first) : 0; }
    bool operator==(const sDataOffset& o) const { return first == o.first && end == o.end; }
};

// One model (88 bytes in the file; the owner placeholder at 0 is skipped).
class cModel {
public:
    uint32_t name = 0;             // string index
    cBoundingBox bbox;             // preset: the empty box
    sRange materials;              // GSCENE_MATERIALS
    uint32_t animation_kind = 0;   // enModelAnimation
    uint32_t animation_data = 0;   // index by kind
    sRange animation_sets;         // GSCENE_ANIMATION_SETS
    sRange key_times;              // GSCENE_KEY_TIMES (morphing and skeletal models)
    uint32_t vertex_buffer = 0;    // descriptor number
    sRange vertices;               // in that buffer
    uint32_t index_buffer = 0;     // entry of the index-size section
    sRange indices;                // in that buffer

    // Not part of the file: the scene that loaded the record (null for a
    // file read without GL objects).
    cGScene* owner = nullptr;

    uint32_t vertex_count() const { return vertices.size(); }
    uint32_t index_count() const { return indices.size(); }

    // The model's buffers in its owning scene (gscene.cpp).  A record
    // without an owner (read without GL objects) has none: null / nothing.
    //
    // A new vertex buffer with the layout of the model's buffer, dynamic or
    // not, holding a byte copy of the model's vertices (caller owns it).
    cVertexBuffer* cloneVB(bool dynamic) const;
    // Locks the model's vertex buffer from the model's first vertex.
    void* lockVB(unsigned flags) const;
    void unlockVB() const;
    // Locks the model's index buffer from its first index, for
    // index_count() indices (relative to the model's first vertex).
    uint16_t* lockIB(unsigned flags) const;
    void unlockIB() const;
};

// One object motion (48 bytes).  Key i of every track belongs to key time i.
class cMotion {
public:
    uint32_t name = 0;
    sRange key_times;   // GSCENE_KEY_TIMES
    sRange positions;   // GSCENE_KEYS3
    sRange rotations;   // GSCENE_KEYS4
    sRange scales;      // GSCENE_KEYS3
    sRange colors;      // GSCENE_KEYS4

    cGScene* owner = nullptr;  // not part of the file
};

// One collision mesh (56 bytes; the word at 4 is not read).
class cCollision {
public:
    uint32_t name = 0;
    uint32_t kind = 0;        // kCollisionPolygon or a triangle mesh
    cBoundingBox bbox;        // preset: the empty box
    sRange points;            // GSCENE_KEYS3
    sRange indices;           // GSCENE_COLLISION_INDICES; counted from the first point

    cGScene* owner = nullptr;  // not part of the file

    bool is_polygon() const { return kind == kCollisionPolygon; }
    // A triangle mesh with fewer than three indices lists its triangles as
    // consecutive point triples.
    bool is_triangle_list() const { return !is_polygon() && indices.size() / 3 == 0; }
    uint32_t triangle_count() const
    {
        if (is_polygon())
            return 0;
        return indices.size() / 3 == 0 ? points.size() / 3 : indices.size() / 3;
    }
};

// A material: its triangles (absolute start index in the model's index
// buffer and primitive count, as handed to the draw call), its texture
// addressing entries and texture names (one texture stage each).
struct sModelMaterial {
    uint32_t start_index = 0;
    uint32_t primitive_count = 0;
    sRange addresses;   // GSCENE_TEXTURE_ADDRESS
    sRange textures;    // GSCENE_TEXTURE_NAMES
};

struct sTextureAddress {
    uint32_t u = kTextureAddressRepeat;  // preset 1, 1
    uint32_t v = kTextureAddressRepeat;
};

// A named animation of a model: key times (morphing, skeletal) or frame
// numbers (texture frames) from start to end, one pass lasting `length`
// seconds.
struct sAnimationSet {
    uint32_t name = 0;
    float start = 0.f;
    float end = 0.f;
    float length = 0.f;
    uint32_t flags = 0;   // ANIMATION_SET_LOOPED, ANIMATION_SET_STEPPED

    bool is_looped() const { return (flags & ANIMATION_SET_LOOPED) != 0; }
    bool is_stepped() const { return (flags & ANIMATION_SET_STEPPED) != 0; }
};

// Frames laid out in a grid on one texture: frame f sits at column
// f % columns, row f / columns, offset (u_step x column, v_step x row).
struct sTextureFrameGrid {
    float u_step = 0.f;
    float v_step = 0.f;
    uint32_t frame_count = 0;
    uint32_t columns = 0;
};

// A morph channel: the vertex element it writes and the index of its first
// key range in GSCENE_MORPH_KEYS (key k of the model uses entry first + k).
struct sMorphChannel {
    uint32_t element = 0;
    uint32_t first_key = 0;
    uint32_t reserved = 0;   // not read
};

// A skeleton (32 bytes; words 0 and 4 are not read).
struct sSkeleton {
    sRange bones;          // GSCENE_BONES
    sDataOffset frames;    // root frames in GSCENE_FRAMES
    sRange tracks;         // GSCENE_BONE_TRACKS
};

// The keys of one animated frame; key k of each non-empty range belongs to
// key time k of the model.
struct sBoneTrack {
    uint32_t frame_id = 0;
    sRange scales;      // GSCENE_KEYS3
    sRange rotations;   // GSCENE_KEYS4
    sRange positions;   // GSCENE_KEYS3
};

// A skeleton node.  A bone index not below the skeleton's bone count drives
// no bone.
struct sFrame {
    uint32_t frame_id = 0;
    uint32_t bone = 0;
    cVector3d scale;       // preset 0
    cVector3d position;    // preset 0
    cVector4d rotation;    // quaternion x, y, z, w; preset 0
    sDataOffset children;  // GSCENE_FRAMES
};

struct sBone {
    uint32_t name = 0;
    sRange weights;        // GSCENE_SKIN_WEIGHTS
    cMatrix4x4 offset;     // preset identity
};

// A bone's influence on a vertex (numbered from the model's first vertex).
struct sSkinWeight {
    uint32_t vertex = 0;
    float weight = 0.f;
};

// A vertex-buffer descriptor: FVF bits (0xFFFFFFFF for a layout given by
// declaration elements), the declaration elements [decl_first, decl_end) of
// the declaration section, the vertex count.  With decl_first == decl_end
// the layout comes from the FVF bits alone.
struct sVertexBufferDesc {
    uint32_t fvf = 0;
    uint32_t decl_first = 0;
    uint32_t decl_end = 0;
    uint32_t vertex_count = 0;
};

// The 23 tables.
struct sGSceneDescription {
    std::vector<char> string_pool;
    std::vector<uint32_t> strings;
    std::vector<uint32_t> texture_names;
    std::vector<cModel> models;
    std::vector<cMotion> motions;
    std::vector<cCollision> collisions;
    std::vector<uint16_t> collision_indices;
    std::vector<float> key_times;
    std::vector<sModelMaterial> materials;
    std::vector<sTextureAddress> texture_addresses;
    std::vector<cVector2d> keys2;
    std::vector<cVector3d> keys3;
    std::vector<cVector4d> keys4;
    std::vector<sAnimationSet> animation_sets;
    std::vector<sTextureFrameGrid> frame_grids;
    std::vector<sDataOffset> morphs;
    std::vector<sSkeleton> skeletons;
    std::vector<sDataOffset> morph_keys;
    std::vector<sMorphChannel> morph_channels;
    std::vector<sBoneTrack> bone_tracks;
    std::vector<sFrame> frames;
    std::vector<sBone> bones;
    std::vector<sSkinWeight> skin_weights;

    void clear();
};

// Layout of one vertex buffer and a CPU copy of its vertices (OpenGL ES 2
// cannot read a buffer back; skinning, morphing and picking read these).
struct sGSceneVertexData {
    uint32_t fvf = 0;                              // as stored (0xFFFFFFFF: declared)
    std::vector<sVertexDeclaration> declaration;   // elements only, no terminator
    uint32_t stride = 0;
    uint32_t count = 0;
    std::vector<uint8_t> bytes;                    // count x stride

    bool is_declared() const { return !declaration.empty(); }
    // Byte offset of a morph element (MORPH_ELEMENT_*) within a vertex, or
    // -1 when the layout lacks it.  Components are packed position, normal,
    // colour, texture sets, binormal, tangent (the order the device binds).
    int element_offset(uint32_t morph_element) const;
    const uint8_t* vertex(uint32_t i) const { return i < count ? bytes.data() + size_t(i) * stride : nullptr; }
};

// Stride of a layout: FVF bits when `decl` is empty, else the sum of the
// element sizes (two floats 8, three floats 12, colour 4, other types 0).
uint32_t GSceneVertexStride(uint32_t fvf, const std::vector<sVertexDeclaration>& decl);

// A gscene file read and checked on the CPU.
class cGSceneData {
public:
    cGSceneData() = default;
    cGSceneData(const cGSceneData&) = delete;
    cGSceneData& operator=(const cGSceneData&) = delete;

    // Reads a whole file image.  False (logged error, empty result) when the
    // file does not hold together.
    bool Read(const uint8_t* data, size_t size);
    // Reads from the stream's position to its end.
    bool Read(cMemoryStream& stream);
    void Clear();

    bool is_loaded() const { return m_loaded; }
    // What the last refused read complained of ("" after a good read).
    const std::string& error() const { return m_error; }

    const sGSceneDescription& description() const { return m_tables; }
    const std::vector<sGSceneVertexData>& vertex_buffers() const { return m_vertices; }
    const std::vector<std::vector<uint16_t>>& index_buffers() const { return m_indices; }
    const std::vector<sVertexBufferDesc>& vertex_descs() const { return m_descs; }

    // String n ("" for an index past the table).
    const char* string(uint32_t n) const;

    // Lookups by exact name (null when absent).  When two records of a table
    // share a name, the later one is found.
    const cModel* FindModel(const std::string& name) const;
    const cMotion* FindMotion(const std::string& name) const;
    const cCollision* FindCollision(const std::string& name) const;
    const std::map<std::string, const cModel*>& model_map() const { return m_modelMap; }
    const std::map<std::string, const cMotion*>& motion_map() const { return m_motionMap; }
    const std::map<std::string, const cCollision*>& collision_map() const { return m_collisionMap; }

    // Per-record helpers used by instances, animators and picking.
    const sGSceneVertexData* model_vertices(const cModel& model) const;
    // The model's first vertex in its buffer's CPU copy.
    const uint8_t* model_vertex_data(const cModel& model) const;
    // The model's indices (relative to its first vertex).
    const uint16_t* model_index_data(const cModel& model) const;
    // The key times of a model or motion.
    const float* key_times(const sRange& range) const;

    // Sets the owner of every model, motion and collision.
    void SetOwner(cGScene* owner);

private:
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Parse(const uint8_t* data, size_t size);
    bool Validate();
    bool ValidateStrings();
    bool ValidateModel(uint32_t i, const cModel& m);
    bool ValidateMorph(uint32_t i, const cModel& m, const sGSceneVertexData& vb);
    bool ValidateSkeleton(uint32_t i, const cModel& m, const sGSceneVertexData& vb);
    bool ValidateFrames(uint32_t model, const sDataOffset& roots, std::vector<uint8_t>& seen);
    bool ValidateMotion(uint32_t i, const cMotion& m);
    bool ValidateCollision(uint32_t i, const cCollision& c);
    bool CheckName(const char* what, uint32_t record, uint32_t name);
    bool CheckKeyTimes(const char* what, uint32_t record, const sRange& range);
    bool Spend(uint64_t steps);
    void BuildMaps();

    bool m_loaded = false;
    std::string m_error;
    uint32_t m_headerWord = 0;
    sGSceneDescription m_tables;
    std::vector<sVertexBufferDesc> m_descs;
    std::vector<sGSceneVertexData> m_vertices;
    std::vector<std::vector<uint16_t>> m_indices;
    std::map<std::string, const cModel*> m_modelMap;
    std::map<std::string, const cMotion*> m_motionMap;
    std::map<std::string, const cCollision*> m_collisionMap;
    uint64_t m_budget = 0;                   // check steps left
    std::vector<uint8_t> m_skeletonChecked;  // per skeleton, during a read
    std::vector<uint8_t> m_frameSeen;        // per frame, during a read
};
