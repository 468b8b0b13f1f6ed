// Reading and checking gscene files (no GL work here).
#include "gscene_data.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics_types.h"
#include "log.h"
#include "stream.h"

namespace {

// Bytes per record in the file, indexed by table number. An entry must equal what Parse reads or
// skips for that record, or the reader drifts from one record to the next. A model, for example,
// takes five single words before and between its ranges plus the skipped one, a 24-byte box and
// five 8-byte ranges: 24 + 24 + 40 = 88.
const uint32_t kRecordSizes[GSCENE_TABLE_COUNT] = {
    1, 4, 4, 88, 48, 56, 2, 4, 24, 8, 8, 12, 16, 20, 16, 8, 32, 8, 12, 28, 56, 76, 8,
};
// In the same order as kRecordSizes; the names serve the error messages of Parse.
const char* const kTableNames[GSCENE_TABLE_COUNT] = {
    "string pool", "string table", "texture names", "models", "motions", "collisions",
    "collision indices", "key times", "materials", "texture addressing", "2-float keys",
    "3-float keys", "4-float keys", "animation sets", "texture-frame grids", "morphs",
    "skeletons", "morph keys", "morph channels", "bone tracks", "frames", "bones",
    "skin weights",
};
// A vertex-buffer descriptor is four 32-bit words, an index-buffer size is one word, and a
// declaration element is two 16-bit fields and four single bytes, which makes 8.
const uint32_t kSectionSizes[GSCENE_SECTION_COUNT] = {16, 4, 8};
const char* const kSectionNames[GSCENE_SECTION_COUNT] = {
    "vertex-buffer descriptors", "index-buffer sizes", "vertex declaration elements",
};

// Frames deeper than this are refused: the code walking a skeleton recurses.
const uint32_t kMaxFrameDepth = 256;
// Elements of one vertex declaration: position, normal, colour, eight
// texture sets, binormal, tangent.
const uint32_t kMaxDeclarationElements = 13;

// Little-endian field reader over a range the caller has checked.
class cFieldReader {
public:
    // The reader keeps the pointer without copying, so the bytes must outlive it. Positions count
    // from the start of the range given here, not from the start of the file.
    cFieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    uint32_t u32()
    {
        // A read that would cross the end gives 0 and touches no memory, yet the position still
        // moves on. Putting the value together byte by byte works for unaligned data and on a host
        // of either byte order.
        uint32_t v = 0;
        if (m_pos + 4 <= m_size) {
            const uint8_t* p = m_data + m_pos;
            v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        }
        m_pos += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint16_t u16()
    {
        uint16_t v = 0;
        if (m_pos + 2 <= m_size)
            v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint8_t u8()
    {
        uint8_t v = m_pos < m_size ? m_data[m_pos] : 0;
        m_pos += 1;
        return v;
    }
    float f32()
    {
        // Copying the bits keeps the float exactly as stored: 0x3F800000 becomes 1.0. NaN and
        // infinity pass through here, so values that must be finite are tested in Validate.
        uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    sRange range()
    {
        // Ranges are half-open, [first, end), and arrive unchecked. InTable has to pass before one
        // is used to index a table.
        sRange r;
        r.first = u32();
        r.end = u32();
        return r;
    }
    sDataOffset offset()
    {
        // The signed form of a range. A negative bound can come out of the file, which is why
        // InTable has an overload that tests for it.
        sDataOffset r;
        r.first = i32();
        r.end = i32();
        return r;
    }
    cVector2d vec2()
    {
        // The components are read in separate statements because C++ does not fix the order in
        // which constructor arguments are evaluated; nested calls could swap x and y.
        float x = f32();
        float y = f32();
        return cVector2d(x, y);
    }
    cVector3d vec3()
    {
        float x = f32();
        float y = f32();
        float z = f32();
        return cVector3d(x, y, z);
    }
    cVector4d vec4()
    {
        float x = f32();
        float y = f32();
        float z = f32();
        float w = f32();
        return cVector4d(x, y, z, w);
    }
    cBoundingBox box()
    {
        cBoundingBox b;
        b.min = vec3();
        b.max = vec3();
        return b;
    }
    void skip(size_t n) { m_pos += n; }
    void seek(size_t pos) { m_pos = pos; }
    size_t pos() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Component sizes of the packed vertex, in the order the device binds them.
enum enComponent { C_POSITION, C_NORMAL, C_COLOR, C_TEXCOORD, C_BINORMAL, C_TANGENT };

// Gives the byte size of a component type, or 0 for a type outside the three listed. Parse refuses
// such a type before it works out a stride, so the 0 does not shorten a vertex there.
uint32_t DeclTypeSize(uint8_t type)
{
    switch (type) {
    case VDECLTYPE_FLOAT2: return 8;
    case VDECLTYPE_FLOAT3: return 12;
    case VDECLTYPE_COLOR: return 4;
    default: return 0;
    }
}

// The number of texture sets sits in bits 8 to 11 of the FVF. The field can hold up to 15, and the
// result is capped at 8: 0x200 gives 2 and 0xF00 gives 8.
uint32_t FvfTexSets(uint32_t fvf) { return std::min<uint32_t>((fvf >> 8) & 0xF, 8); }

// Testing first against end as well keeps the difference of the two from wrapping. An empty range
// at the very end is accepted: [5, 5) fits a table of 5.
bool InTable(const sRange& r, size_t tableSize) { return r.first <= r.end && r.end <= tableSize; }
bool InTable(const sDataOffset& r, size_t tableSize)
{
    // Since first is not negative and end is not below it, end cannot be negative either by the
    // time it is cast to an unsigned type.
    return r.first >= 0 && r.first <= r.end && static_cast<size_t>(r.end) <= tableSize;
}

}  // namespace

// Gives 0 for a table number out of range instead of reading past the array.
uint32_t GSceneRecordSize(uint32_t table) { return table < GSCENE_TABLE_COUNT ? kRecordSizes[table] : 0; }
uint32_t GSceneSectionRecordSize(uint32_t section)
{
    return section < GSCENE_SECTION_COUNT ? kSectionSizes[section] : 0;
}

// Works out the packed size of one vertex. Without a declaration the FVF bits decide: position,
// normal, diffuse colour and two texture sets give 12 + 12 + 4 + 16 = 44 bytes. With a declaration
// the FVF is ignored and the sizes of the elements are added up.
uint32_t GSceneVertexStride(uint32_t fvf, const std::vector<sVertexDeclaration>& decl)
{
    uint32_t stride = 0;
    if (decl.empty()) {
        if (fvf & FVF_XYZ)
            stride += 12;
        if (fvf & FVF_NORMAL)
            stride += 12;
        if (fvf & FVF_DIFFUSE)
            stride += 4;
        stride += 8 * FvfTexSets(fvf);
        return stride;
    }
    for (const sVertexDeclaration& e : decl)
        stride += DeclTypeSize(e.type);
    return stride;
}

// Finds the byte offset of a component inside one vertex, or -1 if the layout lacks it. Noting
// which components are present is enough, without looking at the offsets stored in the elements,
// because Parse accepts declarations in one fixed order with fixed sizes. With position and normal
// but no colour, the first texture set lies at 12 + 12 = 24.
int sGSceneVertexData::element_offset(uint32_t morph_element) const
{
    bool hasPos, hasNormal, hasColor;
    uint32_t sets;
    if (declaration.empty()) {
        hasPos = (fvf & FVF_XYZ) != 0;
        hasNormal = (fvf & FVF_NORMAL) != 0;
        hasColor = (fvf & FVF_DIFFUSE) != 0;
        sets = FvfTexSets(fvf);
    } else {
        hasPos = hasNormal = hasColor = false;
        sets = 0;
        for (const sVertexDeclaration& e : declaration) {
            if (e.usage == VDECLUSAGE_POSITION)
                hasPos = true;
            else if (e.usage == VDECLUSAGE_NORMAL)
                hasNormal = true;
            else if (e.usage == VDECLUSAGE_COLOR)
                hasColor = true;
            else if (e.usage == VDECLUSAGE_TEXCOORD)
                ++sets;
        }
    }
    int offset = 0;
    if (morph_element == MORPH_ELEMENT_POSITION)
        return hasPos ? offset : -1;
    offset += hasPos ? 12 : 0;
    if (morph_element == MORPH_ELEMENT_NORMAL)
        return hasNormal ? offset : -1;
    offset += hasNormal ? 12 : 0;
    if (morph_element == MORPH_ELEMENT_COLOR)
        return hasColor ? offset : -1;
    offset += hasColor ? 4 : 0;
    if (morph_element >= MORPH_ELEMENT_TEXCOORD1 && morph_element <= MORPH_ELEMENT_LAST) {
        uint32_t set = morph_element - MORPH_ELEMENT_TEXCOORD1;
        // Texture sets follow one another at 8 bytes each. After position, normal and colour,
        // which end at 28, the second set lies at 36; a set number past those present gives -1.
        return set < sets ? offset + static_cast<int>(8 * set) : -1;
    }
    return -1;
}

// Assigning a default-built object resets the whole description, so a table added to the struct
// later needs no extra line here.
void sGSceneDescription::clear()
{
    *this = sGSceneDescription();
}

// ---------------------------------------------------------------------------

bool cGSceneData::Fail(const char* format, ...)
{
    // A longer message is cut to fit, terminator included. Because the result is always false, a
    // check can report and give up in one statement, and the text stays in m_error after the load
    // has been refused.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    m_error = buffer;
    LOG_ERROR("gscene refused: %s", buffer);
    return false;
}

// Leaves m_error alone on purpose: Read calls this after a refusal, and the message has to survive
// it. The maps are emptied together with the tables because they point into them.
void cGSceneData::Clear()
{
    m_loaded = false;
    m_headerWord = 0;
    m_tables.clear();
    m_descs.clear();
    m_vertices.clear();
    m_indices.clear();
    m_modelMap.clear();
    m_motionMap.clear();
    m_collisionMap.clear();
    m_skeletonChecked.clear();
    m_frameSeen.clear();
}

bool cGSceneData::Read(cMemoryStream& stream)
{
    // Takes what lies between the cursor and the end, without moving the cursor. With nothing
    // left, the empty call makes Parse report the failure, and size - pos is not evaluated where
    // it would wrap.
    const unsigned long pos = stream.tell();
    const unsigned long size = stream.size();
    if (stream.data() == nullptr || pos >= size)
        return Read(nullptr, 0);
    return Read(stream.data() + pos, size - pos);
}

bool cGSceneData::Read(const uint8_t* data, size_t size)
{
    // A second Read on the same object starts from nothing, so pointers obtained from an earlier
    // load are no longer valid, even if the new file is refused.
    Clear();
    m_error.clear();
    // Records may share ranges; the checks get a work budget linear in the
    // file size, so a file of heavily overlapping ranges cannot stall the
    // loader.
    m_budget = 16ull * size + (1ull << 20);
    // Validate looks at the tables that Parse filled, so it runs second and not at all if Parse
    // failed. A refusal empties everything again, which keeps half-read tables from being seen.
    if (!Parse(data, size) || !Validate()) {
        Clear();
        return false;
    }
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity. Both
    // arrays serve Validate alone.
    std::vector<uint8_t>().swap(m_skeletonChecked);
    std::vector<uint8_t>().swap(m_frameSeen);
    // The maps store addresses of table elements and look names up through string(), so they are
    // built after the tables have their final size and the name numbers have been checked.
    BuildMaps();
    m_loaded = true;
    return true;
}

// Copies the file into the tables and buffers, checking sizes and vertex layouts; how records
// refer to each other is left to Validate. The positions form a chain: tables count from the end
// of the header, buffer sections from the end of the last table read, and raw vertex and index
// data start where the last section read ends. Nothing keeps a pointer into data afterwards.
bool cGSceneData::Parse(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kGSceneHeaderSize)
        return Fail("the file holds %zu bytes, fewer than its %u-byte header", data ? size : size_t(0),
                    kGSceneHeaderSize);

    // After one leading word the header is a run of offset and count pairs, first for the tables
    // and then for the buffer sections.
    cFieldReader header(data, size);
    m_headerWord = header.u32();
    uint32_t tableOffset[GSCENE_TABLE_COUNT], tableCount[GSCENE_TABLE_COUNT];
    for (uint32_t i = 0; i < GSCENE_TABLE_COUNT; ++i) {
        tableOffset[i] = header.u32();
        tableCount[i] = header.u32();
    }
    uint32_t sectionOffset[GSCENE_SECTION_COUNT], sectionCount[GSCENE_SECTION_COUNT];
    for (uint32_t i = 0; i < GSCENE_SECTION_COUNT; ++i) {
        sectionOffset[i] = header.u32();
        sectionCount[i] = header.u32();
    }

    // Checks that `count` records of `recordSize` bytes at `start` lie in the file.
    auto fits = [size](uint64_t start, uint64_t count, uint64_t recordSize) {
        // Testing start first keeps size - start from wrapping. The product is taken in 64 bits,
        // where a 32-bit count times a small record size cannot overflow.
        return start <= size && count * recordSize <= size - start;
    };

    const uint64_t p1 = kGSceneHeaderSize;
    // Ends up after the last non-empty table in table order, which need not be the one lying
    // farthest into the file. If all tables are empty it stays at the end of the header.
    uint64_t p2 = p1;
    for (uint32_t t = 0; t < GSCENE_TABLE_COUNT; ++t) {
        const uint32_t count = tableCount[t];
        // The offset of an empty table is not looked at, and the table does not move p2.
        if (count == 0)
            continue;
        const uint64_t start = p1 + tableOffset[t];
        // This has to come before the resize calls below: it bounds the count by what the file can
        // hold, so a false count cannot ask for a huge allocation.
        if (!fits(start, count, kRecordSizes[t]))
            return Fail("table %u (%s): %u records at offset %u run past the end of the file (%zu bytes)", t,
                        kTableNames[t], count, tableOffset[t], size);
        cFieldReader r(data + start, size_t(count) * kRecordSizes[t]);
        sGSceneDescription& d = m_tables;
        switch (t) {
        case GSCENE_STRING_POOL:
            // Pool records are single bytes, so count is a length in bytes. The text is kept as it
            // is, with its NULs, because the string table refers to it by byte offset.
            d.string_pool.assign(reinterpret_cast<const char*>(data + start),
                                 reinterpret_cast<const char*>(data + start) + count);
            break;
        case GSCENE_STRING_TABLE:
            d.strings.resize(count);
            for (auto& v : d.strings)
                v = r.u32();
            break;
        case GSCENE_TEXTURE_NAMES:
            d.texture_names.resize(count);
            for (auto& v : d.texture_names)
                v = r.u32();
            break;
        case GSCENE_MODELS:
            d.models.resize(count);
            for (cModel& m : d.models) {
                r.skip(4);  // owner placeholder
                m.name = r.u32();
                m.bbox = r.box();
                m.materials = r.range();
                m.animation_kind = r.u32();
                m.animation_data = r.u32();
                m.animation_sets = r.range();
                m.key_times = r.range();
                m.vertex_buffer = r.u32();
                m.vertices = r.range();
                m.index_buffer = r.u32();
                m.indices = r.range();
            }
            break;
        case GSCENE_MOTIONS:
            d.motions.resize(count);
            for (cMotion& m : d.motions) {
                // The record's first word is passed over; SetOwner gives m.owner its value after
                // loading.
                r.skip(4);
                m.name = r.u32();
                m.key_times = r.range();
                m.positions = r.range();
                m.rotations = r.range();
                m.scales = r.range();
                m.colors = r.range();
            }
            break;
        case GSCENE_COLLISIONS:
            d.collisions.resize(count);
            for (cCollision& c : d.collisions) {
                r.skip(8);  // owner placeholder, unused word
                c.name = r.u32();
                c.kind = r.u32();
                c.bbox = r.box();
                c.points = r.range();
                c.indices = r.range();
            }
            break;
        case GSCENE_COLLISION_INDICES:
            d.collision_indices.resize(count);
            for (auto& v : d.collision_indices)
                v = r.u16();
            break;
        case GSCENE_KEY_TIMES:
            d.key_times.resize(count);
            for (auto& v : d.key_times)
                v = r.f32();
            break;
        case GSCENE_MATERIALS:
            d.materials.resize(count);
            for (sModelMaterial& m : d.materials) {
                m.start_index = r.u32();
                m.primitive_count = r.u32();
                m.addresses = r.range();
                m.textures = r.range();
            }
            break;
        case GSCENE_TEXTURE_ADDRESS:
            d.texture_addresses.resize(count);
            for (sTextureAddress& a : d.texture_addresses) {
                a.u = r.u32();
                a.v = r.u32();
            }
            break;
        case GSCENE_KEYS2:
            d.keys2.resize(count);
            for (auto& v : d.keys2)
                v = r.vec2();
            break;
        case GSCENE_KEYS3:
            d.keys3.resize(count);
            for (auto& v : d.keys3)
                v = r.vec3();
            break;
        case GSCENE_KEYS4:
            d.keys4.resize(count);
            for (auto& v : d.keys4)
                v = r.vec4();
            break;
        case GSCENE_ANIMATION_SETS:
            d.animation_sets.resize(count);
            for (sAnimationSet& s : d.animation_sets) {
                s.name = r.u32();
                s.start = r.f32();
                s.end = r.f32();
                s.length = r.f32();
                s.flags = r.u32();
            }
            break;
        case GSCENE_FRAME_GRIDS:
            d.frame_grids.resize(count);
            for (sTextureFrameGrid& g : d.frame_grids) {
                g.u_step = r.f32();
                g.v_step = r.f32();
                g.frame_count = r.u32();
                g.columns = r.u32();
            }
            break;
        case GSCENE_MORPHS:
            d.morphs.resize(count);
            for (auto& v : d.morphs)
                v = r.offset();
            break;
        case GSCENE_SKELETONS:
            d.skeletons.resize(count);
            for (sSkeleton& s : d.skeletons) {
                // Two words are passed over. With the three ranges of 8 bytes each they make up
                // the 32 bytes of the record.
                r.skip(8);
                s.bones = r.range();
                // Unlike bones and tracks, frames use the signed range. These are the roots of the
                // frame tree, and ValidateFrames starts its walk from them.
                s.frames = r.offset();
                s.tracks = r.range();
            }
            break;
        case GSCENE_MORPH_KEYS:
            d.morph_keys.resize(count);
            for (auto& v : d.morph_keys)
                v = r.offset();
            break;
        case GSCENE_MORPH_CHANNELS:
            d.morph_channels.resize(count);
            for (sMorphChannel& c : d.morph_channels) {
                c.element = r.u32();
                c.first_key = r.u32();
                c.reserved = r.u32();
            }
            break;
        case GSCENE_BONE_TRACKS:
            d.bone_tracks.resize(count);
            for (sBoneTrack& b : d.bone_tracks) {
                b.frame_id = r.u32();
                b.scales = r.range();
                b.rotations = r.range();
                b.positions = r.range();
            }
            break;
        case GSCENE_FRAMES:
            d.frames.resize(count);
            for (sFrame& f : d.frames) {
                f.frame_id = r.u32();
                f.bone = r.u32();
                f.scale = r.vec3();
                f.position = r.vec3();
                f.rotation = r.vec4();
                // The children are a range of this same table, so the tree is stored as numbers.
                // Nothing here rules out a cycle; ValidateFrames does.
                f.children = r.offset();
            }
            break;
        case GSCENE_BONES:
            d.bones.resize(count);
            for (sBone& b : d.bones) {
                b.name = r.u32();
                b.weights = r.range();
                // The loop runs over the whole matrix, 16 floats, which with the name and the
                // weight range gives 4 + 8 + 64 = 76 bytes.
                for (float& v : b.offset.m)
                    v = r.f32();
            }
            break;
        case GSCENE_SKIN_WEIGHTS:
            d.skin_weights.resize(count);
            for (sSkinWeight& w : d.skin_weights) {
                w.vertex = r.u32();
                w.weight = r.f32();
            }
            break;
        default:
            break;
        }
        // Overwritten by each non-empty table, so after the loop it marks the end of the last one
        // read, the base for the buffer sections.
        p2 = start + uint64_t(count) * kRecordSizes[t];
    }

    // The buffer section counts from the end of the last table read.
    uint64_t cur = p2;
    std::vector<uint32_t> indexSizes;
    std::vector<sVertexDeclaration> decls;
    for (uint32_t s = 0; s < GSCENE_SECTION_COUNT; ++s) {
        const uint32_t count = sectionCount[s];
        if (count == 0)
            continue;
        // Section offsets count from p2, which stays fixed during this loop, while cur moves on to
        // the end of the section just read.
        const uint64_t start = p2 + sectionOffset[s];
        if (!fits(start, count, kSectionSizes[s]))
            return Fail("buffer section %u (%s): %u records at offset %u run past the end of the file (%zu bytes)",
                        s, kSectionNames[s], count, sectionOffset[s], size);
        cFieldReader r(data + start, size_t(count) * kSectionSizes[s]);
        if (s == GSCENE_VERTEX_DESCS) {
            m_descs.resize(count);
            for (sVertexBufferDesc& d : m_descs) {
                d.fvf = r.u32();
                d.decl_first = r.u32();
                d.decl_end = r.u32();
                d.vertex_count = r.u32();
            }
        } else if (s == GSCENE_INDEX_SIZES) {
            // These sizes are numbers of indices, not bytes; the reading below multiplies them by
            // 2.
            indexSizes.resize(count);
            for (auto& v : indexSizes)
                v = r.u32();
        } else {
            decls.resize(count);
            for (sVertexDeclaration& e : decls) {
                e.stream = r.u16();
                e.offset = r.u16();
                e.type = r.u8();
                e.method = r.u8();
                e.usage = r.u8();
                e.usageIndex = r.u8();
            }
        }
        cur = start + uint64_t(count) * kSectionSizes[s];
    }

    // Vertex buffers, then index buffers, from where the sections ended.
    m_vertices.resize(m_descs.size());
    // The raw data has no offsets of its own: the buffers lie one after another without padding,
    // so the place of one depends on the count and stride of those before it. A wrong stride would
    // shift everything that follows.
    for (size_t i = 0; i < m_descs.size(); ++i) {
        const sVertexBufferDesc& d = m_descs[i];
        sGSceneVertexData& vb = m_vertices[i];
        vb.fvf = d.fvf;
        vb.count = d.vertex_count;
        // Equal bounds mean that the buffer has no declaration and its FVF describes the layout.
        // The bounds themselves are then not checked, as they are not used.
        if (d.decl_first != d.decl_end) {
            if (d.decl_first > d.decl_end || d.decl_end > decls.size())
                return Fail("vertex buffer %zu: declaration elements [%u, %u) lie outside the %zu elements", i,
                            d.decl_first, d.decl_end, decls.size());
            if (d.decl_end - d.decl_first > kMaxDeclarationElements)
                return Fail("vertex buffer %zu: a declaration of %u elements", i, d.decl_end - d.decl_first);
            vb.declaration.assign(decls.begin() + d.decl_first, decls.begin() + d.decl_end);
            // The device binds the components in one fixed order with fixed
            // sizes: a declaration must list them so, or offsets and binding
            // would disagree.
            int last = -1;
            uint32_t sets = 0;
            for (const sVertexDeclaration& e : vb.declaration) {
                // Stays -1 for a usage outside the list, which the test below refuses together
                // with a component of the wrong type.
                int comp = -1;
                uint8_t wantType = 0;
                switch (e.usage) {
                case VDECLUSAGE_POSITION: comp = C_POSITION; wantType = VDECLTYPE_FLOAT3; break;
                case VDECLUSAGE_NORMAL: comp = C_NORMAL; wantType = VDECLTYPE_FLOAT3; break;
                case VDECLUSAGE_COLOR: comp = C_COLOR; wantType = VDECLTYPE_COLOR; break;
                case VDECLUSAGE_TEXCOORD: comp = C_TEXCOORD; wantType = VDECLTYPE_FLOAT2; break;
                case VDECLUSAGE_BINORMAL: comp = C_BINORMAL; wantType = VDECLTYPE_FLOAT3; break;
                case VDECLUSAGE_TANGENT: comp = C_TANGENT; wantType = VDECLTYPE_FLOAT3; break;
                default: break;
                }
                if (comp < 0 || e.type != wantType)
                    return Fail("vertex buffer %zu: declaration element (type %u, usage %u) is not a vertex "
                                "component the device binds", i, e.type, e.usage);
                // Texture sets are the one component that may repeat, with usage indices counting
                // up from 0. Position, set 0, set 1 passes; position, set 1 is refused because set
                // 0 was expected. The other components must come strictly later than the one
                // before, so a normal after a texture set is refused.
                if (comp == C_TEXCOORD) {
                    if (last > C_TEXCOORD || e.usageIndex != sets || sets >= 8)
                        return Fail("vertex buffer %zu: texture-coordinate set %u out of order", i, e.usageIndex);
                    ++sets;
                } else if (comp <= last) {
                    return Fail("vertex buffer %zu: declaration element of usage %u repeated or out of order", i,
                                e.usage);
                }
                last = comp;
            }
        }
        // The stride comes from the layout, since the file stores none. With a declaration present
        // the first argument has no effect on the result.
        vb.stride = GSceneVertexStride(vb.declaration.empty() ? d.fvf : 0xFFFFFFFFu, vb.declaration);
        // Without this test a stride of 0 would make the buffer 0 bytes long, and fits would
        // accept whatever vertex count the file claims.
        if (vb.count > 0 && vb.stride == 0)
            return Fail("vertex buffer %zu: %u vertices of an empty layout (FVF 0x%X)", i, vb.count, d.fvf);
        if (!fits(cur, vb.count, vb.stride))
            return Fail("vertex buffer %zu: %u vertices of %u bytes run past the end of the file (%zu bytes)", i,
                        vb.count, vb.stride, size);
        const size_t bytes = size_t(vb.count) * vb.stride;
        vb.bytes.assign(data + cur, data + cur + bytes);
        // The next vertex buffer starts here, or the first index buffer after the last vertex
        // buffer.
        cur += bytes;
    }
    m_indices.resize(indexSizes.size());
    for (size_t i = 0; i < indexSizes.size(); ++i) {
        if (!fits(cur, indexSizes[i], 2))
            return Fail("index buffer %zu: %u indices run past the end of the file (%zu bytes)", i,
                        indexSizes[i], size);
        std::vector<uint16_t>& ib = m_indices[i];
        ib.resize(indexSizes[i]);
        // The reader covers just this index buffer, whose size has been tested above, so its reads
        // stay inside the range and do not fall back to 0.
        cFieldReader r(data + cur, size_t(indexSizes[i]) * 2);
        for (auto& v : ib)
            v = r.u16();
        cur += uint64_t(indexSizes[i]) * 2;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Checks

bool cGSceneData::Spend(uint64_t steps)
{
    // A charge is made before the work it stands for. For a file of 1000 bytes the budget is 16000
    // + 1048576 = 1064576 steps, shared by the checks of the whole file. Setting it to 0 on
    // refusal makes later charges of one step or more fail as well.
    if (steps > m_budget) {
        m_budget = 0;
        return Fail("records refer to the same ranges too many times");
    }
    m_budget -= steps;
    return true;
}

bool cGSceneData::CheckName(const char* what, uint32_t record, uint32_t name)
{
    // A name is a number in the string table, not an offset into the pool. Whether the offset
    // behind it leads to terminated text is the business of ValidateStrings.
    if (name >= m_tables.strings.size())
        return Fail("%s %u: name string %u past the %zu strings", what, record, name, m_tables.strings.size());
    return true;
}

bool cGSceneData::ValidateStrings()
{
    const sGSceneDescription& d = m_tables;
    // The last NUL of the pool: every string must start at or before it.
    size_t lastNul = d.string_pool.size();
    // Searches backwards, so the first NUL found is the last in the pool. In a pool of "ab", NUL,
    // "cd" it is at 2: offsets 0 to 2 are accepted, 2 being an empty string, and 3 is refused
    // because "cd" has no end.
    for (size_t i = d.string_pool.size(); i-- > 0;) {
        if (d.string_pool[i] == '\0') {
            lastNul = i;
            break;
        }
    }
    for (size_t n = 0; n < d.strings.size(); ++n) {
        // A lastNul still equal to the pool size means that no NUL was found, and then even the
        // first string is refused. A file without strings passes whatever its pool holds.
        if (lastNul == d.string_pool.size() || d.strings[n] > lastNul)
            return Fail("string %zu: offset %u has no terminated text in the %zu-byte pool", n, d.strings[n],
                        d.string_pool.size());
    }
    // Names of models, motions and collisions are not covered here; their own validators check
    // them.
    for (size_t i = 0; i < d.texture_names.size(); ++i)
        if (!CheckName("texture name", static_cast<uint32_t>(i), d.texture_names[i]))
            return false;
    for (size_t i = 0; i < d.animation_sets.size(); ++i)
        if (!CheckName("animation set", static_cast<uint32_t>(i), d.animation_sets[i].name))
            return false;
    for (size_t i = 0; i < d.bones.size(); ++i)
        if (!CheckName("bone", static_cast<uint32_t>(i), d.bones[i].name))
            return false;
    return true;
}

bool cGSceneData::CheckKeyTimes(const char* what, uint32_t record, const sRange& range)
{
    // Animators blend between neighbouring key times: they must run forwards.
    if (!Spend(range.size()))
        return false;
    // The caller must have matched the range against the table already, as the loop indexes it
    // without a test.
    const std::vector<float>& times = m_tables.key_times;
    // Starting at the second key lets empty and one-key ranges pass. Equal neighbours are allowed:
    // 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 is refused. The negated comparison would also refuse a
    // NaN.
    for (uint32_t k = range.first + 1; k < range.end; ++k)
        if (!(times[k] >= times[k - 1]))
            return Fail("%s %u: key time %u (%g) comes before the one ahead of it (%g)", what, record,
                        k - range.first, times[k], times[k - 1]);
    return true;
}

bool cGSceneData::Validate()
{
    // Strings come first because the later checks put names into their messages through string(),
    // which needs terminated text.
    if (!ValidateStrings())
        return false;
    const sGSceneDescription& d = m_tables;
    // The whole table is tested once, before the models and motions, so CheckKeyTimes compares
    // finite numbers.
    for (size_t k = 0; k < d.key_times.size(); ++k)
        if (!std::isfinite(d.key_times[k]))
            return Fail("key time %zu is not a number", k);
    for (uint32_t i = 0; i < d.models.size(); ++i)
        if (!ValidateModel(i, d.models[i]))
            return false;
    for (uint32_t i = 0; i < d.motions.size(); ++i)
        if (!ValidateMotion(i, d.motions[i]))
            return false;
    for (uint32_t i = 0; i < d.collisions.size(); ++i)
        if (!ValidateCollision(i, d.collisions[i]))
            return false;
    return true;
}

// Checks what a model refers to, from its buffers through its materials to its animation. A range
// is compared with its table before the elements in it are read, and loops over shared ranges are
// charged to the budget first. Keep that order when adding a check.
bool cGSceneData::ValidateModel(uint32_t i, const cModel& m)
{
    const sGSceneDescription& d = m_tables;
    if (!CheckName("model", i, m.name))
        return false;
    const char* name = string(m.name);
    if (m.vertex_buffer >= m_vertices.size())
        return Fail("model %u \"%s\": vertex buffer %u past the %zu buffers", i, name, m.vertex_buffer,
                    m_vertices.size());
    // Kept for the animation checks at the end, which need the layout of the vertices as well as
    // their number.
    const sGSceneVertexData& vb = m_vertices[m.vertex_buffer];
    if (!InTable(m.vertices, vb.count))
        return Fail("model %u \"%s\": vertices [%u, %u) outside the %u of buffer %u", i, name, m.vertices.first,
                    m.vertices.end, vb.count, m.vertex_buffer);
    if (m.index_buffer >= m_indices.size()) {
        // A model without triangles needs no index buffer.
        if (!m.indices.empty() || !m.materials.empty())
            return Fail("model %u \"%s\": index buffer %u past the %zu buffers", i, name, m.index_buffer,
                        m_indices.size());
    } else {
        const std::vector<uint16_t>& ib = m_indices[m.index_buffer];
        if (!InTable(m.indices, ib.size()))
            return Fail("model %u \"%s\": indices [%u, %u) outside the %zu of buffer %u", i, name, m.indices.first,
                        m.indices.end, ib.size(), m.index_buffer);
        // Index values count from the model's first vertex, not from the start of the buffer. A
        // model with vertices [100, 150) may use the values 0 to 49, and 50 is refused even if the
        // buffer goes on.
        const uint32_t vertexCount = m.vertex_count();
        if (!Spend(m.indices.size()))
            return false;
        for (uint32_t k = m.indices.first; k < m.indices.end; ++k)
            if (ib[k] >= vertexCount)
                return Fail("model %u \"%s\": index %u (value %u) past the model's %u vertices", i, name, k, ib[k],
                            vertexCount);
    }
    if (!InTable(m.materials, d.materials.size()))
        return Fail("model %u \"%s\": materials [%u, %u) outside the %zu materials", i, name, m.materials.first,
                    m.materials.end, d.materials.size());
    if (!Spend(m.materials.size()))
        return false;
    for (uint32_t k = m.materials.first; k < m.materials.end; ++k) {
        const sModelMaterial& mat = d.materials[k];
        // Start_index counts from the start of the index buffer, not of the model's range, and a
        // primitive takes three indices. Start 30 with 10 primitives ends at 60, which fits a
        // model whose indices are [30, 60). In 64 bits a large primitive_count cannot wrap into a
        // small end.
        const uint64_t endIndex = uint64_t(mat.start_index) + 3ull * mat.primitive_count;
        if (mat.start_index < m.indices.first || endIndex > m.indices.end)
            return Fail("model %u \"%s\": material %u draws indices [%u, %llu) outside the model's [%u, %u)", i,
                        name, k, mat.start_index, static_cast<unsigned long long>(endIndex), m.indices.first,
                        m.indices.end);
        if (!InTable(mat.addresses, d.texture_addresses.size()))
            return Fail("material %u: texture addressing [%u, %u) outside the %zu entries", k, mat.addresses.first,
                        mat.addresses.end, d.texture_addresses.size());
        if (!InTable(mat.textures, d.texture_names.size()))
            return Fail("material %u: textures [%u, %u) outside the %zu texture names", k, mat.textures.first,
                        mat.textures.end, d.texture_names.size());
        if (mat.textures.size() > static_cast<uint32_t>(kTextureUnitCount))
            return Fail("material %u: %u textures, more than the %d texture units", k, mat.textures.size(),
                        kTextureUnitCount);
    }
    if (!InTable(m.animation_sets, d.animation_sets.size()))
        return Fail("model %u \"%s\": animation sets [%u, %u) outside the %zu sets", i, name,
                    m.animation_sets.first, m.animation_sets.end, d.animation_sets.size());
    // Must precede CheckKeyTimes, which reads the times without testing the range.
    if (!InTable(m.key_times, d.key_times.size()))
        return Fail("model %u \"%s\": key times [%u, %u) outside the %zu key times", i, name, m.key_times.first,
                    m.key_times.end, d.key_times.size());
    if (!CheckKeyTimes("model", i, m.key_times))
        return false;
    // The kind decides which table animation_data indexes: morphs, texture-frame grids or
    // skeletons. For no animation or an unknown kind the number is left unchecked, so code must
    // look at the kind before it uses the number.
    switch (m.animation_kind) {
    case MODEL_ANIMATION_NONE:
        return true;
    case MODEL_ANIMATION_MORPHING:
        return ValidateMorph(i, m, vb);
    case MODEL_ANIMATION_TEXTURE: {
        if (m.animation_data >= d.frame_grids.size())
            return Fail("model %u \"%s\": texture-frame grid %u past the %zu grids", i, name, m.animation_data,
                        d.frame_grids.size());
        const sTextureFrameGrid& g = d.frame_grids[m.animation_data];
        if (g.columns == 0)
            return Fail("texture-frame grid %u: 0 columns", m.animation_data);
        if (g.frame_count == 0)
            return Fail("texture-frame grid %u: 0 frames", m.animation_data);
        if (!std::isfinite(g.u_step) || !std::isfinite(g.v_step))
            return Fail("texture-frame grid %u: steps are not numbers", m.animation_data);
        return true;
    }
    case MODEL_ANIMATION_SKELETAL:
        return ValidateSkeleton(i, m, vb);
    default:
        // A kind this engine does not know: the model loads without an
        // animator and draws as it is.
        return true;
    }
}

// Follows a chain of references: the model's morph names a range of channels, a channel names its
// first morph key, and each key is a range of values in keys2 or keys3. A channel has one key for
// each of the model's key times, so the same morph can suit one model and fail for another.
bool cGSceneData::ValidateMorph(uint32_t i, const cModel& m, const sGSceneVertexData& vb)
{
    const sGSceneDescription& d = m_tables;
    const char* name = string(m.name);
    if (m.animation_data >= d.morphs.size())
        return Fail("model %u \"%s\": morph %u past the %zu morphs", i, name, m.animation_data, d.morphs.size());
    const sDataOffset& channels = d.morphs[m.animation_data];
    if (!InTable(channels, d.morph_channels.size()))
        return Fail("morph %u: channels [%d, %d) outside the %zu channels", m.animation_data, channels.first,
                    channels.end, d.morph_channels.size());
    const uint32_t keyCount = m.key_times.size();
    const uint32_t vertexCount = m.vertex_count();
    for (int32_t c = channels.first; c < channels.end; ++c) {
        const sMorphChannel& ch = d.morph_channels[c];
        if (ch.element > MORPH_ELEMENT_LAST)
            return Fail("morph channel %d: unknown vertex element %u", c, ch.element);
        if (ch.element == MORPH_ELEMENT_COLOR)
            continue;  // colours are not blended: their keys are never read
        // A texture set can be missing even though its element number is known, for example set 2
        // in a layout with one set.
        if (vb.element_offset(ch.element) < 0)
            return Fail("morph channel %d of model \"%s\": vertex element %u is not in the model's layout", c, name,
                        ch.element);
        // The keys of a channel are consecutive, one per key time. The sum is taken in 64 bits so
        // that a first_key near the 32-bit limit cannot wrap around and pass.
        if (uint64_t(ch.first_key) + keyCount > d.morph_keys.size())
            return Fail("morph channel %d: key ranges [%u, %llu) outside the %zu morph keys", c, ch.first_key,
                        static_cast<unsigned long long>(uint64_t(ch.first_key) + keyCount), d.morph_keys.size());
        // Texture coordinates have two floats and are kept in keys2; position and normal have
        // three and are kept in keys3. Colour was skipped above, so it does not get here.
        const bool twoFloats = ch.element >= MORPH_ELEMENT_TEXCOORD1;
        const size_t values = twoFloats ? d.keys2.size() : d.keys3.size();
        uint32_t length = 0;
        // The extra step charges a channel even when the model has no key times, so a long list of
        // empty channels still uses up budget.
        if (!Spend(keyCount + 1))
            return false;
        for (uint32_t k = 0; k < keyCount; ++k) {
            const sDataOffset& key = d.morph_keys[ch.first_key + k];
            if (!InTable(key, values))
                return Fail("morph channel %d key %u: values [%d, %d) outside the %zu %s", c, k, key.first, key.end,
                            values, twoFloats ? "2-float keys" : "3-float keys");
            // A key may cover fewer vertices than the model has, but not more, and the keys of a
            // channel must agree in length. For 50 vertices, keys [0, 40) and [40, 80) pass; a
            // third key [80, 110) has 30 values instead of 40 and is refused.
            if (key.size() > vertexCount)
                return Fail("morph channel %d key %u: %u values for a model of %u vertices", c, k, key.size(),
                            vertexCount);
            if (k > 0 && key.size() != length)
                return Fail("morph channel %d key %u: %u values where key 0 has %u", c, k, key.size(), length);
            length = key.size();
        }
    }
    return true;
}

// Proves that the frames under the roots form a tree of limited depth, so that code which follows
// the children recursively comes to an end. The walk keeps its own stack, and a deep file cannot
// exhaust the call stack here. The caller passes seen with one entry per frame, all 0.
bool cGSceneData::ValidateFrames(uint32_t model, const sDataOffset& roots, std::vector<uint8_t>& seen)
{
    const sGSceneDescription& d = m_tables;
    // Iterative walk: (range, depth) pairs.
    std::vector<std::pair<sDataOffset, uint32_t>> stack;
    // Remembers which marks this walk has set, so that undoing them costs as much as the frames
    // visited and not as much as the whole table.
    std::vector<int32_t> visited;
    stack.emplace_back(roots, 1);
    while (!stack.empty()) {
        const sDataOffset range = stack.back().first;
        const uint32_t level = stack.back().second;
        stack.pop_back();
        if (!InTable(range, d.frames.size()))
            return Fail("skeleton of model %u: frames [%d, %d) outside the %zu frames", model, range.first,
                        range.end, d.frames.size());
        // The roots are level 1. A leaf on level 256 still pushes its empty child range as level
        // 257, so empty ranges must not count; one frame on level 257 is refused.
        if (range.size() > 0 && level > kMaxFrameDepth)
            return Fail("skeleton of model %u: frame tree deeper than %u levels", model, kMaxFrameDepth);
        if (!Spend(range.size()))
            return false;
        for (int32_t f = range.first; f < range.end; ++f) {
            // Refusing a marked frame is also what ends the walk on a cycle, since a frame can
            // push its children once at most.
            if (seen[f])
                return Fail("skeleton of model %u: frame %d reached twice (a cycle or a shared frame)", model, f);
            seen[f] = 1;
            visited.push_back(f);
            stack.emplace_back(d.frames[f].children, level + 1);
        }
    }
    // Skeletons may share frames with one another: forget this walk's marks.
    for (int32_t f : visited)
        seen[f] = 0;
    return true;
}

// Checks the skeleton together with the model that uses it. The frame tree is the same for all its
// models and is walked once, whereas skin weights and track keys are compared with the model's
// vertex and key counts and have to be checked again for each model.
bool cGSceneData::ValidateSkeleton(uint32_t i, const cModel& m, const sGSceneVertexData& vb)
{
    const sGSceneDescription& d = m_tables;
    const char* name = string(m.name);
    if (m.animation_data >= d.skeletons.size())
        return Fail("model %u \"%s\": skeleton %u past the %zu skeletons", i, name, m.animation_data,
                    d.skeletons.size());
    // Position comes first in a vertex, so its offset is 0 when present and -1 when not; any other
    // result cannot occur.
    if (vb.element_offset(MORPH_ELEMENT_POSITION) != 0)
        return Fail("model %u \"%s\": a skinned model without vertex positions", i, name);
    const uint32_t s = m.animation_data;
    const sSkeleton& sk = d.skeletons[s];
    if (!InTable(sk.bones, d.bones.size()))
        return Fail("skeleton %u: bones [%u, %u) outside the %zu bones", s, sk.bones.first, sk.bones.end,
                    d.bones.size());
    if (!InTable(sk.tracks, d.bone_tracks.size()))
        return Fail("skeleton %u: tracks [%u, %u) outside the %zu bone tracks", s, sk.tracks.first, sk.tracks.end,
                    d.bone_tracks.size());
    // The frame tree does not depend on the model: it is checked once per
    // skeleton.
    if (m_skeletonChecked.size() != d.skeletons.size())
        m_skeletonChecked.assign(d.skeletons.size(), 0);
    if (!m_skeletonChecked[s]) {
        if (m_frameSeen.size() != d.frames.size())
            m_frameSeen.assign(d.frames.size(), 0);
        // An eighth of the frame table plus one is charged up front, 101 steps for 800 frames, and
        // ValidateFrames then charges for the frames it visits.
        if (!Spend(d.frames.size() / 8 + 1) || !ValidateFrames(i, sk.frames, m_frameSeen))
            return false;
        // Set after the walk has succeeded, so later models with this skeleton skip it.
        m_skeletonChecked[s] = 1;
    }
    if (!Spend(uint64_t(sk.bones.size()) + sk.tracks.size()))
        return false;
    // Like index values, the vertex numbers of skin weights count from the model's first vertex,
    // so the limit is the model's own count.
    const uint32_t vertexCount = m.vertex_count();
    for (uint32_t b = sk.bones.first; b < sk.bones.end; ++b) {
        const sBone& bone = d.bones[b];
        if (!InTable(bone.weights, d.skin_weights.size()))
            return Fail("bone %u: weights [%u, %u) outside the %zu skin weights", b, bone.weights.first,
                        bone.weights.end, d.skin_weights.size());
        if (!Spend(bone.weights.size()))
            return false;
        for (uint32_t w = bone.weights.first; w < bone.weights.end; ++w)
            if (d.skin_weights[w].vertex >= vertexCount)
                return Fail("skin weight %u of bone %u: vertex %u past the %u vertices of model \"%s\"", w, b,
                            d.skin_weights[w].vertex, vertexCount, name);
    }
    const uint32_t keyCount = m.key_times.size();
    for (uint32_t t = sk.tracks.first; t < sk.tracks.end; ++t) {
        const sBoneTrack& tr = d.bone_tracks[t];
        // The three arrays run in parallel, and entry p must mean the same part in each. Rotations
        // have four floats and are looked up in keys4, the other two in keys3.
        const sRange* ranges[3] = {&tr.scales, &tr.rotations, &tr.positions};
        const size_t sizes[3] = {d.keys3.size(), d.keys4.size(), d.keys3.size()};
        const char* parts[3] = {"scale", "rotation", "position"};
        for (int p = 0; p < 3; ++p) {
            if (!InTable(*ranges[p], sizes[p]))
                return Fail("bone track %u: %s keys [%u, %u) outside their %zu keys", t, parts[p], ranges[p]->first,
                            ranges[p]->end, sizes[p]);
            // A part may be left out altogether, but if present it needs a key for each key time.
            // With 10 key times, 0, 10 or 12 keys pass and 7 are refused. Readers can then index
            // the part by key-time number once they know it is not empty.
            if (!ranges[p]->empty() && ranges[p]->size() < keyCount)
                return Fail("bone track %u: %u %s keys for the %u key times of model \"%s\"", t, ranges[p]->size(),
                            parts[p], keyCount, name);
        }
    }
    return true;
}

bool cGSceneData::ValidateMotion(uint32_t i, const cMotion& m)
{
    const sGSceneDescription& d = m_tables;
    if (!CheckName("motion", i, m.name))
        return false;
    if (!InTable(m.key_times, d.key_times.size()))
        return Fail("motion %u: key times [%u, %u) outside the %zu key times", i, m.key_times.first, m.key_times.end,
                    d.key_times.size());
    if (!CheckKeyTimes("motion", i, m.key_times))
        return false;
    // Parallel arrays as in ValidateSkeleton, with colours as a fourth part in keys4. The rule is
    // the same too: no keys, or at least as many as there are key times.
    const sRange* ranges[4] = {&m.positions, &m.rotations, &m.scales, &m.colors};
    const size_t sizes[4] = {d.keys3.size(), d.keys4.size(), d.keys3.size(), d.keys4.size()};
    const char* parts[4] = {"position", "rotation", "scale", "colour"};
    for (int p = 0; p < 4; ++p) {
        if (!InTable(*ranges[p], sizes[p]))
            return Fail("motion %u: %s keys [%u, %u) outside their %zu keys", i, parts[p], ranges[p]->first,
                        ranges[p]->end, sizes[p]);
        if (!ranges[p]->empty() && ranges[p]->size() < m.key_times.size())
            return Fail("motion %u: %u %s keys for %u key times", i, ranges[p]->size(), parts[p],
                        m.key_times.size());
    }
    return true;
}

bool cGSceneData::ValidateCollision(uint32_t i, const cCollision& c)
{
    const sGSceneDescription& d = m_tables;
    if (!CheckName("collision", i, c.name))
        return false;
    if (!InTable(c.points, d.keys3.size()))
        return Fail("collision %u: points [%u, %u) outside the %zu 3-float keys", i, c.points.first, c.points.end,
                    d.keys3.size());
    if (!InTable(c.indices, d.collision_indices.size()))
        return Fail("collision %u: indices [%u, %u) outside the %zu collision indices", i, c.indices.first,
                    c.indices.end, d.collision_indices.size());
    if (!c.is_polygon() && !c.is_triangle_list()) {
        if (!Spend(c.indices.size()))
            return false;
        // Indices are taken in threes and a remainder of one or two is left unchecked: of 8
        // indices the first 6 are tested. Code using them must likewise stop at the last whole
        // triangle. The values count from the collision's first point.
        const uint32_t used = c.indices.first + 3 * (c.indices.size() / 3);
        for (uint32_t k = c.indices.first; k < used; ++k)
            if (d.collision_indices[k] >= c.points.size())
                return Fail("collision %u: triangle index %u (value %u) past its %u points", i, k,
                            d.collision_indices[k], c.points.size());
    }
    return true;
}

// The maps hold addresses of elements in m_tables, so those vectors must not grow or be reassigned
// while the maps are in use. If two records of a kind share a name, the later one replaces the
// earlier in the map; the earlier can still be reached through the table.
void cGSceneData::BuildMaps()
{
    for (const cModel& m : m_tables.models)
        m_modelMap[string(m.name)] = &m;
    for (const cMotion& m : m_tables.motions)
        m_motionMap[string(m.name)] = &m;
    for (const cCollision& c : m_tables.collisions)
        m_collisionMap[string(c.name)] = &c;
}

// ---------------------------------------------------------------------------
// Lookups

const char* cGSceneData::string(uint32_t n) const
{
    // A number without a string gives an empty text instead of null, so the result can go straight
    // into a message. That the text is terminated rests on ValidateStrings.
    if (n >= m_tables.strings.size() || m_tables.strings[n] >= m_tables.string_pool.size())
        return "";
    return m_tables.string_pool.data() + m_tables.strings[n];
}

const cModel* cGSceneData::FindModel(const std::string& name) const
{
    // The model found belongs to this object, and the pointer lasts until the next Read or Clear.
    // The two lookups below work the same way.
    auto it = m_modelMap.find(name);
    return it == m_modelMap.end() ? nullptr : it->second;
}

const cMotion* cGSceneData::FindMotion(const std::string& name) const
{
    auto it = m_motionMap.find(name);
    return it == m_motionMap.end() ? nullptr : it->second;
}

const cCollision* cGSceneData::FindCollision(const std::string& name) const
{
    auto it = m_collisionMap.find(name);
    return it == m_collisionMap.end() ? nullptr : it->second;
}

const sGSceneVertexData* cGSceneData::model_vertices(const cModel& model) const
{
    return model.vertex_buffer < m_vertices.size() ? &m_vertices[model.vertex_buffer] : nullptr;
}

const uint8_t* cGSceneData::model_vertex_data(const cModel& model) const
{
    const sGSceneVertexData* vb = model_vertices(model);
    // A model without vertices can start exactly at the end of its buffer, where there is nothing
    // to point at; null covers that case as well as a missing buffer.
    if (vb == nullptr || model.vertices.first >= vb->count)
        return nullptr;
    return vb->bytes.data() + size_t(model.vertices.first) * vb->stride;
}

const uint16_t* cGSceneData::model_index_data(const cModel& model) const
{
    // The pointer is at the model's first index, and the values there count from the model's first
    // vertex. They belong with model_vertex_data, not with the start of the vertex buffer.
    if (model.index_buffer >= m_indices.size() || model.indices.first >= m_indices[model.index_buffer].size())
        return nullptr;
    return m_indices[model.index_buffer].data() + model.indices.first;
}

const float* cGSceneData::key_times(const sRange& range) const
{
    // Only the end is compared with the table, so the range must not run backwards. Those of
    // loaded models and motions have passed InTable. An empty range gives null.
    if (range.empty() || range.end > m_tables.key_times.size())
        return nullptr;
    return m_tables.key_times.data() + range.first;
}

// Has to follow a successful Read, because it sets the pointer in the records present at that
// moment; another Read replaces them and needs another call. The pointer is stored as it is, so
// the owner must outlive the use of these records.
void cGSceneData::SetOwner(cGScene* owner)
{
    for (cModel& m : m_tables.models)
        m.owner = owner;
    for (cMotion& m : m_tables.motions)
        m.owner = owner;
    for (cCollision& c : m_tables.collisions)
        c.owner = owner;
}
