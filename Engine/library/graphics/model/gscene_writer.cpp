// Writing gscene files from plain scene descriptions.
#include "gscene_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "graphics_types.h"
#include "log.h"

namespace {

// Turns a plain description of models, motions and collisions into the bytes of a gscene file, in
// two stages. The build stage checks the source and flattens it into shared tables, where records
// refer to one another by index or by first/end range instead of by pointer. The serialize stage
// then lays those tables out behind a header and patches their offsets and counts into it. Since
// ranges are taken from the current table sizes, the order in which the build appends records is
// part of the result. A broken rule goes through one helper that logs it, fills the caller's error
// string and yields false, and the build then stops with its output half filled.
bool WriterFail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool WriterFail(std::string* error, const char* format, ...)
{
    // vsnprintf cuts a longer message to 511 characters plus the terminator, so long names shorten
    // the text but cannot overrun the buffer.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LOG_ERROR("gscene writer: %s", buffer);
    if (error)
        *error = buffer;
    // The constant false lets a caller report and leave in one statement, return WriterFail(...).
    return false;
}

// Appends values to a vector it does not own, low byte first whatever the byte order of the host.
// Positions and alignment count from the start of that vector, so they are file positions only
// when the vector holds the file from its first byte.
class cByteWriter {
public:
    explicit cByteWriter(std::vector<uint8_t>& out) : m_out(out) { }
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v)
    {
        m_out.push_back(static_cast<uint8_t>(v));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float f)
    {
        uint32_t u;
        // Copies the bit pattern of the float; a cast through a pointer would break the aliasing
        // rules, and a value conversion would drop the fraction.
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    void range(const sRange& r) { u32(r.first); u32(r.end); }
    void offset(const sDataOffset& r) { i32(r.first); i32(r.end); }
    void vec2(const cVector2d& v) { f32(v.x); f32(v.y); }
    void vec3(const cVector3d& v) { f32(v.x); f32(v.y); f32(v.z); }
    void vec4(const cVector4d& v) { f32(v.x); f32(v.y); f32(v.z); f32(v.w); }
    void box(const cBoundingBox& b) { vec3(b.min); vec3(b.max); }
    void bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    void align4()
    {
        while (m_out.size() % 4 != 0)
            m_out.push_back(0);
    }
    uint32_t pos() const { return static_cast<uint32_t>(m_out.size()); }
    // Overwrites four bytes that must already exist and never grows the vector. It serves header
    // fields whose values become known only after later data has been placed.
    void put32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    std::vector<uint8_t>& m_out;
};

// Gives the number of entries that goes into the table directory, which for the string pool is a
// number of bytes. A zero makes the serializer skip the table, so a table added to WriteTable
// needs its case here as well.
size_t TableCount(const sGSceneDescription& d, uint32_t t)
{
    switch (t) {
    case GSCENE_STRING_POOL: return d.string_pool.size();
    case GSCENE_STRING_TABLE: return d.strings.size();
    case GSCENE_TEXTURE_NAMES: return d.texture_names.size();
    case GSCENE_MODELS: return d.models.size();
    case GSCENE_MOTIONS: return d.motions.size();
    case GSCENE_COLLISIONS: return d.collisions.size();
    case GSCENE_COLLISION_INDICES: return d.collision_indices.size();
    case GSCENE_KEY_TIMES: return d.key_times.size();
    case GSCENE_MATERIALS: return d.materials.size();
    case GSCENE_TEXTURE_ADDRESS: return d.texture_addresses.size();
    case GSCENE_KEYS2: return d.keys2.size();
    case GSCENE_KEYS3: return d.keys3.size();
    case GSCENE_KEYS4: return d.keys4.size();
    case GSCENE_ANIMATION_SETS: return d.animation_sets.size();
    case GSCENE_FRAME_GRIDS: return d.frame_grids.size();
    case GSCENE_MORPHS: return d.morphs.size();
    case GSCENE_SKELETONS: return d.skeletons.size();
    case GSCENE_MORPH_KEYS: return d.morph_keys.size();
    case GSCENE_MORPH_CHANNELS: return d.morph_channels.size();
    case GSCENE_BONE_TRACKS: return d.bone_tracks.size();
    case GSCENE_FRAMES: return d.frames.size();
    case GSCENE_BONES: return d.bones.size();
    case GSCENE_SKIN_WEIGHTS: return d.skin_weights.size();
    default: return 0;
    }
}

// Writes the records of one table field by field, so the order of the calls is the file layout and
// padding in the structs never reaches the file. The caller aligns the start beforehand.
void WriteTable(cByteWriter& w, const sGSceneDescription& d, uint32_t t)
{
    switch (t) {
    case GSCENE_STRING_POOL:
        w.bytes(d.string_pool.data(), d.string_pool.size());
        break;
    case GSCENE_STRING_TABLE:
        for (uint32_t v : d.strings)
            w.u32(v);
        break;
    case GSCENE_TEXTURE_NAMES:
        for (uint32_t v : d.texture_names)
            w.u32(v);
        break;
    case GSCENE_MODELS:
        for (const cModel& m : d.models) {
            // Each record opens with a zero word that has no source in cModel. With it a model
            // takes 88 bytes: 16 single words or range halves after a 24-byte box, a name and this
            // word would not fit otherwise, so keep the word when changing fields.
            w.u32(0);
            w.u32(m.name);
            w.box(m.bbox);
            w.range(m.materials);
            w.u32(m.animation_kind);
            w.u32(m.animation_data);
            w.range(m.animation_sets);
            w.range(m.key_times);
            w.u32(m.vertex_buffer);
            w.range(m.vertices);
            w.u32(m.index_buffer);
            w.range(m.indices);
        }
        break;
    case GSCENE_MOTIONS:
        for (const cMotion& m : d.motions) {
            w.u32(0);
            w.u32(m.name);
            w.range(m.key_times);
            w.range(m.positions);
            w.range(m.rotations);
            w.range(m.scales);
            w.range(m.colors);
        }
        break;
    case GSCENE_COLLISIONS:
        for (const cCollision& c : d.collisions) {
            w.u32(0);
            w.u32(0);
            w.u32(c.name);
            w.u32(c.kind);
            w.box(c.bbox);
            w.range(c.points);
            w.range(c.indices);
        }
        break;
    case GSCENE_COLLISION_INDICES:
        // At two bytes each, an odd number of indices leaves the position off a 4-byte boundary;
        // the alignment before the next table makes up for it.
        for (uint16_t v : d.collision_indices)
            w.u16(v);
        break;
    case GSCENE_KEY_TIMES:
        for (float v : d.key_times)
            w.f32(v);
        break;
    case GSCENE_MATERIALS:
        for (const sModelMaterial& m : d.materials) {
            w.u32(m.start_index);
            w.u32(m.primitive_count);
            w.range(m.addresses);
            w.range(m.textures);
        }
        break;
    case GSCENE_TEXTURE_ADDRESS:
        for (const sTextureAddress& a : d.texture_addresses) {
            w.u32(a.u);
            w.u32(a.v);
        }
        break;
    case GSCENE_KEYS2:
        for (const cVector2d& v : d.keys2)
            w.vec2(v);
        break;
    case GSCENE_KEYS3:
        for (const cVector3d& v : d.keys3)
            w.vec3(v);
        break;
    case GSCENE_KEYS4:
        for (const cVector4d& v : d.keys4)
            w.vec4(v);
        break;
    case GSCENE_ANIMATION_SETS:
        for (const sAnimationSet& s : d.animation_sets) {
            w.u32(s.name);
            w.f32(s.start);
            w.f32(s.end);
            w.f32(s.length);
            w.u32(s.flags);
        }
        break;
    case GSCENE_FRAME_GRIDS:
        for (const sTextureFrameGrid& g : d.frame_grids) {
            w.f32(g.u_step);
            w.f32(g.v_step);
            w.u32(g.frame_count);
            w.u32(g.columns);
        }
        break;
    case GSCENE_MORPHS:
        for (const sDataOffset& o : d.morphs)
            w.offset(o);
        break;
    case GSCENE_SKELETONS:
        for (const sSkeleton& s : d.skeletons) {
            // Two zero words come before the ranges, again without a counterpart in the struct
            // being written.
            w.u32(0);
            w.u32(0);
            w.range(s.bones);
            w.offset(s.frames);
            w.range(s.tracks);
        }
        break;
    case GSCENE_MORPH_KEYS:
        for (const sDataOffset& o : d.morph_keys)
            w.offset(o);
        break;
    case GSCENE_MORPH_CHANNELS:
        for (const sMorphChannel& c : d.morph_channels) {
            w.u32(c.element);
            w.u32(c.first_key);
            w.u32(c.reserved);
        }
        break;
    case GSCENE_BONE_TRACKS:
        for (const sBoneTrack& b : d.bone_tracks) {
            w.u32(b.frame_id);
            w.range(b.scales);
            w.range(b.rotations);
            w.range(b.positions);
        }
        break;
    case GSCENE_FRAMES:
        for (const sFrame& f : d.frames) {
            w.u32(f.frame_id);
            w.u32(f.bone);
            w.vec3(f.scale);
            w.vec3(f.position);
            w.vec4(f.rotation);
            w.offset(f.children);
        }
        break;
    case GSCENE_BONES:
        for (const sBone& b : d.bones) {
            w.u32(b.name);
            w.range(b.weights);
            for (float v : b.offset.m)
                w.f32(v);
        }
        break;
    case GSCENE_SKIN_WEIGHTS:
        for (const sSkinWeight& s : d.skin_weights) {
            w.u32(s.vertex);
            w.f32(s.weight);
        }
        break;
    default:
        break;
    }
}

// Pooled, NUL-terminated names.
class cStringPool {
public:
    // Keeps a reference to the description, which has to outlive the pool. Names already in the
    // description are not indexed, so one pool should serve a whole build.
    explicit cStringPool(sGSceneDescription& d) : m_d(d) { }
    // Returns an index into the string table, not a byte offset into the pool. Adding "a" and then
    // "bc" to an empty description gives indices 0 and 1 with offsets 0 and 2; adding "a" again
    // returns 0 and stores nothing.
    uint32_t Add(const std::string& name)
    {
        auto it = m_index.find(name);
        if (it != m_index.end())
            return it->second;
        // Both the index and the byte offset are sizes read before the append, which makes them
        // point at the entry about to be added.
        const uint32_t n = static_cast<uint32_t>(m_d.strings.size());
        m_d.strings.push_back(static_cast<uint32_t>(m_d.string_pool.size()));
        m_d.string_pool.insert(m_d.string_pool.end(), name.begin(), name.end());
        m_d.string_pool.push_back('\0');
        m_index[name] = n;
        return n;
    }

private:
    sGSceneDescription& m_d;
    std::map<std::string, uint32_t> m_index;
};

uint32_t U32(size_t n) { return static_cast<uint32_t>(n); }

// Appends one skeleton record along with its bones, weights, frames, tracks and keys. The caller
// has already stored the index this record will get, so success must push exactly one skeleton. On
// failure, records appended so far stay in the description.
bool BuildSkeleton(const sSourceModel& src, uint32_t vertexCount, uint32_t keyCount, cStringPool& strings,
                   sGSceneDescription& d, std::string* error)
{
    const sSourceSkeleton& sk = src.skeleton;
    const char* name = src.name.c_str();
    sSkeleton rec;

    // Bones and their weights.
    rec.bones.first = U32(d.bones.size());
    for (const sSourceBone& b : sk.bones) {
        sBone bone;
        bone.name = strings.Add(b.name);
        bone.offset = b.offset;
        bone.weights.first = U32(d.skin_weights.size());
        for (const sSkinWeight& w : b.weights) {
            // Weights name vertices counted from the model's own first vertex, so the limit is
            // this model's vertex count and not the size of the shared buffer.
            if (w.vertex >= vertexCount)
                return WriterFail(error, "model %s: bone %s weighs vertex %u of %u", name, b.name.c_str(), w.vertex,
                                  vertexCount);
            d.skin_weights.push_back(w);
        }
        bone.weights.end = U32(d.skin_weights.size());
        d.bones.push_back(bone);
    }
    rec.bones.end = U32(d.bones.size());

    // Frames breadth first: roots, then the children of each frame in turn,
    // so every child list is one consecutive range.
    const size_t n = sk.frames.size();
    std::vector<std::vector<int>> children(n);
    std::vector<int> order;
    for (size_t f = 0; f < n; ++f) {
        const sSourceFrame& fr = sk.frames[f];
        // A negative parent marks a root and passes. This catches an index past the end and a
        // frame that is its own parent; longer cycles show up only once the walk below is
        // finished.
        if (fr.parent >= static_cast<int>(n) || fr.parent == static_cast<int>(f))
            return WriterFail(error, "model %s: frame %s has no valid parent", name, fr.name.c_str());
        if (fr.bone >= static_cast<int>(sk.bones.size()))
            return WriterFail(error, "model %s: frame %s names bone %d of %zu", name, fr.name.c_str(), fr.bone,
                              sk.bones.size());
        if (fr.parent < 0)
            order.push_back(static_cast<int>(f));
        else
            children[fr.parent].push_back(static_cast<int>(f));
    }
    // Position i in the order becomes entry base + i of the frame table. That holds because
    // nothing else is appended to the table before the frames are pushed in this same order.
    const uint32_t base = U32(d.frames.size());
    const uint32_t rootCount = U32(order.size());
    std::vector<sDataOffset> childRange(n);
    // The list grows while it is walked, hence the index instead of iterators, which a
    // reallocation would invalidate. With base 10, root 0, children 1 and 2 of it, and 3 below 1,
    // the order is 0, 1, 2, 3 and the child ranges are 11..13 for frame 0, 13..14 for frame 1 and
    // the empty 14..14 for frame 2.
    for (size_t i = 0; i < order.size(); ++i) {
        const int f = order[i];
        childRange[f].first = static_cast<int32_t>(base + order.size());
        for (int c : children[f])
            order.push_back(c);
        childRange[f].end = static_cast<int32_t>(base + order.size());
    }
    // Frames in a cycle all have a parent, so none of them is a root and the walk never gets to
    // them. Each frame sits in one child list at most, so the order can fall short of n but not
    // exceed it.
    if (order.size() != n)
        return WriterFail(error, "model %s: %zu frames are not reachable from a root frame (a parent cycle)", name,
                          n - order.size());
    std::map<std::string, uint32_t> frameIds;
    for (int f : order) {
        const sSourceFrame& fr = sk.frames[f];
        sFrame rec2;
        rec2.frame_id = strings.Add(fr.name);
        // All bits set stands for a frame without a bone. Other values stay relative to this
        // model's bone list; unlike the ranges, they do not have the start of the bones in the
        // shared table added.
        rec2.bone = fr.bone < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(fr.bone);
        rec2.scale = fr.scale;
        rec2.position = fr.position;
        rec2.rotation = fr.rotation;
        rec2.children = childRange[f];
        // Tracks find their frame by name here. Frames with equal names get the same string index,
        // so overwriting an entry changes nothing.
        frameIds[fr.name] = rec2.frame_id;
        d.frames.push_back(rec2);
    }
    // The range covers the root frames alone, which come first in the order; the deeper frames are
    // reached through the child ranges.
    rec.frames = sDataOffset(static_cast<int32_t>(base), static_cast<int32_t>(base + rootCount));

    // Tracks.
    rec.tracks.first = U32(d.bone_tracks.size());
    for (const sSourceTrack& t : sk.tracks) {
        auto it = frameIds.find(t.frame);
        if (it == frameIds.end())
            return WriterFail(error, "model %s: track of unknown frame %s", name, t.frame.c_str());
        const size_t sizes[3] = {t.scales.size(), t.rotations.size(), t.positions.size()};
        // A component is either absent or has one key for each key time of the model, since the
        // track record stores no times of its own.
        for (size_t s : sizes)
            if (s != 0 && s != keyCount)
                return WriterFail(error, "model %s: track of frame %s has %zu keys for %u key times", name,
                                  t.frame.c_str(), s, keyCount);
        sBoneTrack tr;
        tr.frame_id = it->second;
        // Scales and positions go into the same vec3 table, so each range must be closed before
        // the next component is appended. With 100 entries present and 5 keys each, scales get
        // 100..105 and positions 105..110.
        tr.scales.first = U32(d.keys3.size());
        d.keys3.insert(d.keys3.end(), t.scales.begin(), t.scales.end());
        tr.scales.end = U32(d.keys3.size());
        tr.rotations.first = U32(d.keys4.size());
        d.keys4.insert(d.keys4.end(), t.rotations.begin(), t.rotations.end());
        tr.rotations.end = U32(d.keys4.size());
        tr.positions.first = U32(d.keys3.size());
        d.keys3.insert(d.keys3.end(), t.positions.begin(), t.positions.end());
        tr.positions.end = U32(d.keys3.size());
        // An absent component would otherwise keep the current table size as both of its ends; the
        // default range makes absent components look the same in each record.
        if (tr.scales.empty())
            tr.scales = sRange();
        if (tr.rotations.empty())
            tr.rotations = sRange();
        if (tr.positions.empty())
            tr.positions = sRange();
        d.bone_tracks.push_back(tr);
    }
    rec.tracks.end = U32(d.bone_tracks.size());
    d.skeletons.push_back(rec);
    return true;
}

// Builds a chain of ranges: the morph covers channels, a channel points at its first key, and a
// key covers values in the vec2 or vec3 table. The caller relies on success adding exactly one
// morph record.
bool BuildMorph(const sSourceModel& src, uint32_t vertexCount, uint32_t keyCount, sGSceneDescription& d,
                std::string* error)
{
    const char* name = src.name.c_str();
    // Holds no vertices; it carries the layout's format bits so that element_offset can tell
    // whether the layout has the element a channel wants to change.
    sGSceneVertexData probe;
    probe.fvf = src.layout.fvf();
    // The end is unknown until the channels have been added, so it is filled in after the loop.
    sDataOffset channels(static_cast<int32_t>(d.morph_channels.size()), 0);
    for (const sSourceMorphChannel& ch : src.morph_channels) {
        if (ch.element == MORPH_ELEMENT_COLOR || ch.element > MORPH_ELEMENT_LAST)
            return WriterFail(error, "model %s: morph element %u cannot be written", name, ch.element);
        if (probe.element_offset(ch.element) < 0)
            return WriterFail(error, "model %s: morph element %u is not in the layout", name, ch.element);
        // The channel record stores its first key but no count. The number of keys is implied by
        // the model's key times, so the two must agree.
        if (ch.keys.size() != keyCount)
            return WriterFail(error, "model %s: morph channel has %zu keys for %u key times", name, ch.keys.size(),
                              keyCount);
        // Texture coordinates take two floats per value, and the other elements let through above
        // take three.
        const size_t per = ch.element >= MORPH_ELEMENT_TEXCOORD1 ? 2 : 3;
        sMorphChannel rec;
        rec.element = ch.element;
        // Key k of this channel is entry first_key + k, which requires the keys of one channel to
        // be appended without others in between.
        rec.first_key = U32(d.morph_keys.size());
        size_t length = 0;
        for (size_t k = 0; k < ch.keys.size(); ++k) {
            const std::vector<float>& key = ch.keys[k];
            if (key.size() % per != 0)
                return WriterFail(error, "model %s: morph key %zu holds %zu floats, not a multiple of %zu", name, k,
                                  key.size(), per);
            const size_t count = key.size() / per;
            // A key may cover fewer vertices than the model has, but not more.
            if (count > vertexCount)
                return WriterFail(error, "model %s: morph key %zu has values for %zu of %u vertices", name, k,
                                  count, vertexCount);
            // Key 0 sets the length, and later keys must match it so that values at the same place
            // in two keys belong together.
            if (k > 0 && count != length)
                return WriterFail(error, "model %s: morph key %zu has %zu values where key 0 has %zu", name, k,
                                  count, length);
            length = count;
            sDataOffset range;
            if (per == 3) {
                // Six floats make two values here; with 40 entries already in the vec3 table the
                // key covers 40..42.
                range.first = static_cast<int32_t>(d.keys3.size());
                for (size_t v = 0; v < count; ++v)
                    d.keys3.emplace_back(key[3 * v], key[3 * v + 1], key[3 * v + 2]);
                range.end = static_cast<int32_t>(d.keys3.size());
            } else {
                range.first = static_cast<int32_t>(d.keys2.size());
                for (size_t v = 0; v < count; ++v)
                    d.keys2.emplace_back(key[2 * v], key[2 * v + 1]);
                range.end = static_cast<int32_t>(d.keys2.size());
            }
            d.morph_keys.push_back(range);
        }
        d.morph_channels.push_back(rec);
    }
    channels.end = static_cast<int32_t>(d.morph_channels.size());
    d.morphs.push_back(channels);
    return true;
}

// Appends one vertex without padding. The order and sizes have to agree with fvf(), stride() and
// declaration(); a position, normal, colour and one coordinate set give 12 + 12 + 4 + 8 = 36
// bytes.
void PutVertex(std::vector<uint8_t>& out, const sModelLayout& layout, const sSourceVertex& v)
{
    cByteWriter w(out);
    w.vec3(v.position);
    if (layout.normal)
        w.vec3(v.normal);
    if (layout.color)
        for (int i = 0; i < 4; ++i)
            w.u8(v.color[i]);
    for (uint32_t s = 0; s < layout.texcoord_sets && s < 8; ++s)
        w.vec2(v.uv[s]);
}

}  // namespace

// ---------------------------------------------------------------------------

uint32_t sModelLayout::fvf() const
{
    uint32_t f = FVF_XYZ;
    if (normal)
        f |= FVF_NORMAL;
    if (color)
        f |= FVF_DIFFUSE;
    // The count of coordinate sets is a number stored in a bit field, not one flag per set.
    // Capping it at 8 matches the limit used for the stride and for writing vertices.
    f |= (std::min<uint32_t>(texcoord_sets, 8) << FVF_TEXCOUNT_SHIFT) & FVF_TEXCOUNT_MASK;
    return f;
}

// Sums the bytes PutVertex writes: 12 for the position, 12 for a normal, 4 for a colour and 8 per
// coordinate set.
uint32_t sModelLayout::stride() const
{
    return 12 + (normal ? 12 : 0) + (color ? 4 : 0) + 8 * std::min<uint32_t>(texcoord_sets, 8);
}

// Lists the elements in the order PutVertex writes them. The set number goes in as the usage
// index, which tells several coordinate sets apart.
std::vector<sVertexDeclaration> sModelLayout::declaration() const
{
    std::vector<sVertexDeclaration> d;
    d.emplace_back(VDECLTYPE_FLOAT3, VDECLUSAGE_POSITION);
    if (normal)
        d.emplace_back(VDECLTYPE_FLOAT3, VDECLUSAGE_NORMAL);
    if (color)
        d.emplace_back(VDECLTYPE_COLOR, VDECLUSAGE_COLOR);
    for (uint32_t s = 0; s < texcoord_sets && s < 8; ++s)
        d.emplace_back(VDECLTYPE_FLOAT2, VDECLUSAGE_TEXCOORD, static_cast<uint8_t>(s));
    return d;
}

// Picks the first kind present, with morphing ahead of texture frames and those ahead of a
// skeleton. The build refuses models with more than one kind, so there the order never decides
// anything.
uint32_t sSourceModel::animation_kind() const
{
    if (!morph_channels.empty())
        return MODEL_ANIMATION_MORPHING;
    if (has_frame_grid)
        return MODEL_ANIMATION_TEXTURE;
    if (!skeleton.empty())
        return MODEL_ANIMATION_SKELETAL;
    return MODEL_ANIMATION_NONE;
}

// Clears the image, then adds models, motions and collisions in that order to the shared tables.
// After a false return the image holds whatever was built up to the error and should not be
// serialized.
bool BuildGSceneImage(const sGSceneSource& source, sGSceneImage& image, std::string* error)
{
    image = sGSceneImage();
    sGSceneDescription& d = image.tables;
    // One pool serves all three kinds of object, so a name used by a model and a motion is stored
    // once.
    cStringPool strings(d);
    std::vector<sModelLayout> layouts;  // per vertex buffer

    // All models share a single index buffer. Without models none is created, and the index
    // section then stays out of the file.
    if (!source.models.empty())
        image.indices.emplace_back();

    for (const sSourceModel& src : source.models) {
        const char* name = src.name.c_str();
        // The three conditions count as 0 or 1 each. A model has just one kind field and one data
        // index, so it cannot describe two animations.
        const int kinds = (!src.morph_channels.empty()) + src.has_frame_grid + (!src.skeleton.empty());
        if (kinds > 1)
            return WriterFail(error, "model %s: more than one kind of animation", name);
        if (src.layout.texcoord_sets > 8)
            return WriterFail(error, "model %s: %u texture-coordinate sets (at most 8)", name,
                              src.layout.texcoord_sets);
        // 65536 vertices are still fine because the highest index is then 65535, the largest
        // 16-bit value.
        if (src.vertices.size() > 65536)
            return WriterFail(error, "model %s: %zu vertices, more than 16-bit indices reach", name,
                              src.vertices.size());
        cModel m;
        m.name = strings.Add(src.name);

        // Vertex buffer of this layout.
        size_t vbi = 0;
        // Models with equal layouts share a vertex buffer. The position in this list is also the
        // position in the vertex descriptions and vertex data, so the three must grow together.
        while (vbi < layouts.size() && !(layouts[vbi] == src.layout))
            ++vbi;
        if (vbi == layouts.size()) {
            layouts.push_back(src.layout);
            sVertexBufferDesc desc;
            // A declared layout stores all bits set in place of format bits and points to its
            // elements in the shared declaration list; other layouts are described by the format
            // bits alone.
            if (src.layout.declared) {
                desc.fvf = 0xFFFFFFFFu;
                desc.decl_first = U32(image.declarations.size());
                for (const sVertexDeclaration& e : src.layout.declaration())
                    image.declarations.push_back(e);
                desc.decl_end = U32(image.declarations.size());
            } else {
                desc.fvf = src.layout.fvf();
            }
            image.vertex_descs.push_back(desc);
            image.vertices.emplace_back();
        }
        m.vertex_buffer = U32(vbi);
        // The running count is both the start of this model and, once raised below, its end. After
        // a model of 100 vertices, one of 50 with the same layout gets 100..150.
        m.vertices.first = image.vertex_descs[vbi].vertex_count;
        for (const sSourceVertex& v : src.vertices) {
            PutVertex(image.vertices[vbi], src.layout, v);
            m.bbox.Update(v.position);
        }
        image.vertex_descs[vbi].vertex_count += U32(src.vertices.size());
        m.vertices.end = image.vertex_descs[vbi].vertex_count;
        const uint32_t vertexCount = m.vertices.size();

        // Materials and their triangles.
        std::vector<uint16_t>& ib = image.indices[0];
        m.index_buffer = 0;
        m.indices.first = U32(ib.size());
        m.materials.first = U32(d.materials.size());
        for (const sSourceMaterial& mat : src.materials) {
            if (mat.textures.size() > static_cast<size_t>(kTextureUnitCount))
                return WriterFail(error, "model %s: a material with %zu textures (at most %d)", name,
                                  mat.textures.size(), kTextureUnitCount);
            if (mat.triangles.size() % 3 != 0)
                return WriterFail(error, "model %s: %zu triangle indices, not a multiple of 3", name,
                                  mat.triangles.size());
            sModelMaterial rec;
            // The start is a position in the shared index buffer, so it includes the triangles of
            // earlier materials and models.
            rec.start_index = U32(ib.size());
            rec.primitive_count = U32(mat.triangles.size() / 3);
            for (uint16_t i : mat.triangles) {
                // Indices count from the model's own first vertex and are stored that way, without
                // m.vertices.first added. This is why the vertex limit applies per model and not
                // per buffer.
                if (i >= vertexCount)
                    return WriterFail(error, "model %s: triangle vertex %u of %u", name, i, vertexCount);
                ib.push_back(i);
            }
            rec.textures.first = U32(d.texture_names.size());
            rec.addresses.first = U32(d.texture_addresses.size());
            for (const sSourceTexture& t : mat.textures) {
                // One name and one address entry are added per texture, so entries at the same
                // place in the two ranges describe the same texture.
                d.texture_names.push_back(strings.Add(t.name));
                sTextureAddress a;
                a.u = t.address_u;
                a.v = t.address_v;
                d.texture_addresses.push_back(a);
            }
            rec.textures.end = U32(d.texture_names.size());
            rec.addresses.end = U32(d.texture_addresses.size());
            d.materials.push_back(rec);
        }
        m.materials.end = U32(d.materials.size());
        m.indices.end = U32(ib.size());

        // Animation data.
        m.key_times.first = U32(d.key_times.size());
        d.key_times.insert(d.key_times.end(), src.key_times.begin(), src.key_times.end());
        m.key_times.end = U32(d.key_times.size());
        // A model without key times gets the default range instead of an empty one at the current
        // table size.
        if (m.key_times.empty())
            m.key_times = sRange();
        m.animation_sets.first = U32(d.animation_sets.size());
        for (const sSourceAnimationSet& s : src.animation_sets) {
            sAnimationSet rec;
            rec.name = strings.Add(s.name);
            rec.start = s.start;
            rec.end = s.end;
            rec.length = s.length;
            rec.flags = s.flags;
            d.animation_sets.push_back(rec);
        }
        m.animation_sets.end = U32(d.animation_sets.size());
        m.animation_kind = src.animation_kind();
        const uint32_t keyCount = U32(src.key_times.size());
        switch (m.animation_kind) {
        case MODEL_ANIMATION_MORPHING:
            // The index is read before the call because BuildMorph appends the record at just this
            // place; reading it afterwards would give one too many.
            m.animation_data = U32(d.morphs.size());
            if (!BuildMorph(src, vertexCount, keyCount, d, error))
                return false;
            break;
        case MODEL_ANIMATION_TEXTURE:
            // Zero columns or zero frames describe no usable grid, so the model is refused before
            // the record is stored.
            if (src.frame_grid.columns == 0 || src.frame_grid.frame_count == 0)
                return WriterFail(error, "model %s: a texture-frame grid needs columns and frames", name);
            m.animation_data = U32(d.frame_grids.size());
            d.frame_grids.push_back(src.frame_grid);
            break;
        case MODEL_ANIMATION_SKELETAL:
            m.animation_data = U32(d.skeletons.size());
            if (!BuildSkeleton(src, vertexCount, keyCount, strings, d, error))
                return false;
            break;
        default:
            break;
        }
        d.models.push_back(m);
    }

    for (const sSourceMotion& src : source.motions) {
        cMotion m;
        m.name = strings.Add(src.name);
        const size_t keys = src.key_times.size();
        const size_t sizes[4] = {src.positions.size(), src.rotations.size(), src.scales.size(), src.colors.size()};
        // Like the skeleton tracks, a motion track is empty or has as many keys as there are key
        // times.
        for (size_t s : sizes)
            if (s != 0 && s != keys)
                return WriterFail(error, "motion %s: a track of %zu keys for %zu key times", src.name.c_str(), s,
                                  keys);
        auto put3 = [&d](const std::vector<cVector3d>& v) {
            if (v.empty())
                return sRange();
            // The start is read before the insertion and the end is set after it. Empty lists
            // returned earlier, so they keep the default range.
            sRange r(U32(d.keys3.size()), 0);
            d.keys3.insert(d.keys3.end(), v.begin(), v.end());
            r.end = U32(d.keys3.size());
            return r;
        };
        auto put4 = [&d](const std::vector<cVector4d>& v) {
            if (v.empty())
                return sRange();
            sRange r(U32(d.keys4.size()), 0);
            d.keys4.insert(d.keys4.end(), v.begin(), v.end());
            r.end = U32(d.keys4.size());
            return r;
        };
        if (keys > 0) {
            m.key_times.first = U32(d.key_times.size());
            d.key_times.insert(d.key_times.end(), src.key_times.begin(), src.key_times.end());
            m.key_times.end = U32(d.key_times.size());
        }
        // Positions and scales share the vec3 table while rotations and colours share the vec4
        // table. Each call closes its range before the next one appends.
        m.positions = put3(src.positions);
        m.rotations = put4(src.rotations);
        m.scales = put3(src.scales);
        m.colors = put4(src.colors);
        d.motions.push_back(m);
    }

    for (const sSourceCollision& src : source.collisions) {
        cCollision c;
        c.name = strings.Add(src.name);
        c.kind = src.polygon ? kCollisionPolygon : 0;
        // Indices count from the collision's own first point and are not shifted when stored, so
        // they are checked against its own points.
        for (uint16_t i : src.indices)
            if (i >= src.points.size())
                return WriterFail(error, "collision %s: triangle point %u of %zu", src.name.c_str(), i,
                                  src.points.size());
        // Only triangle collisions need groups of three; a polygon may have any number of indices.
        if (!src.polygon && src.indices.size() % 3 != 0)
            return WriterFail(error, "collision %s: %zu triangle indices, not a multiple of 3", src.name.c_str(),
                              src.indices.size());
        // Without indices, each three points in a row form a triangle, so the number of points
        // itself must divide by 3.
        if (!src.polygon && src.indices.empty() && src.points.size() % 3 != 0)
            return WriterFail(error, "collision %s: %zu points do not form whole triangles", src.name.c_str(),
                              src.points.size());
        // Skipping empty lists leaves the default range, and also the default box, in the record.
        if (!src.points.empty()) {
            c.points.first = U32(d.keys3.size());
            for (const cVector3d& p : src.points) {
                d.keys3.push_back(p);
                c.bbox.Update(p);
            }
            c.points.end = U32(d.keys3.size());
        }
        if (!src.indices.empty()) {
            c.indices.first = U32(d.collision_indices.size());
            d.collision_indices.insert(d.collision_indices.end(), src.indices.begin(), src.indices.end());
            c.indices.end = U32(d.collision_indices.size());
        }
        d.collisions.push_back(c);
    }
    return true;
}

// Replaces the contents of out with header, tables, buffer sections, vertex data and index data,
// in that order. The image is taken as consistent and is not checked again. If layout is given, it
// receives the absolute start positions in the file.
void SerializeGSceneImage(const sGSceneImage& image, std::vector<uint8_t>& out, sGSceneFileLayout* layout)
{
    sGSceneFileLayout local;
    sGSceneFileLayout& lay = layout ? *layout : local;
    lay = sGSceneFileLayout();
    // The zeroed header reserves room for the directories, and an empty table or section keeps
    // zeros as its offset and count.
    out.assign(kGSceneHeaderSize, 0);
    cByteWriter w(out);
    w.put32(0, image.header_word);

    // Tables, each on a 4-byte boundary; the buffer sections count from the
    // end of the last non-empty one.
    uint32_t lastEnd = kGSceneHeaderSize;
    for (uint32_t t = 0; t < GSCENE_TABLE_COUNT; ++t) {
        const size_t count = TableCount(image.tables, t);
        if (count == 0)
            continue;
        w.align4();
        const uint32_t start = w.pos();
        lay.table_start[t] = start;
        // Offsets count from the end of the header, so a table directly behind it is stored as 0.
        // The layout record keeps the absolute position instead.
        w.put32(kGSceneTableDirOffset + 8 * t, start - kGSceneHeaderSize);
        w.put32(kGSceneTableDirOffset + 8 * t + 4, U32(count));
        WriteTable(w, image.tables, t);
        // Taken before any padding, since alignment happens only when another non-empty table
        // follows. The first section therefore starts right here, aligned or not.
        lastEnd = w.pos();
    }
    const uint32_t p2 = lastEnd;
    // Indexed by section number, so the order of these counts has to match the section constants.
    const size_t sectionCount[GSCENE_SECTION_COUNT] = {image.vertex_descs.size(), image.indices.size(),
                                                       image.declarations.size()};
    for (uint32_t s = 0; s < GSCENE_SECTION_COUNT; ++s) {
        if (sectionCount[s] == 0)
            continue;
        const uint32_t start = w.pos();
        lay.section_start[s] = start;
        // Relative to the end of the tables: the first non-empty section gets 0. With two vertex
        // descriptions of 16 bytes each, the section after them gets 32.
        w.put32(kGSceneBufferDirOffset + 8 * s, start - p2);
        w.put32(kGSceneBufferDirOffset + 8 * s + 4, U32(sectionCount[s]));
        if (s == GSCENE_VERTEX_DESCS) {
            for (const sVertexBufferDesc& d : image.vertex_descs) {
                w.u32(d.fvf);
                w.u32(d.decl_first);
                w.u32(d.decl_end);
                w.u32(d.vertex_count);
            }
        } else if (s == GSCENE_INDEX_SIZES) {
            // Sizes are numbers of indices, not bytes; the data takes twice as many bytes.
            for (const std::vector<uint16_t>& ib : image.indices)
                w.u32(U32(ib.size()));
        } else {
            // An element takes 8 bytes, two 16-bit values followed by four single bytes.
            for (const sVertexDeclaration& e : image.declarations) {
                w.u16(e.stream);
                w.u16(e.offset);
                w.u8(e.type);
                w.u8(e.method);
                w.u8(e.usage);
                w.u8(e.usageIndex);
            }
        }
    }
    // Vertex and index data get no directory entry; their starts are recorded only in the layout.
    // They follow each other without padding, so a position in the file depends on the sizes of
    // the buffers before it.
    for (const std::vector<uint8_t>& vb : image.vertices) {
        lay.vertex_start.push_back(w.pos());
        w.bytes(vb.data(), vb.size());
    }
    for (const std::vector<uint16_t>& ib : image.indices) {
        lay.index_start.push_back(w.pos());
        for (uint16_t i : ib)
            w.u16(i);
    }
    lay.file_size = w.pos();
}

// Runs both stages. The output is cleared first and filled only after a successful build, so a
// failure leaves it empty instead of holding part of a file.
bool WriteGScene(const sGSceneSource& source, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    sGSceneImage image;
    if (!BuildGSceneImage(source, image, error))
        return false;
    SerializeGSceneImage(image, out);
    return true;
}
