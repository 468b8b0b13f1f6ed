// gscene model files: a scene with every kind of record written by the
// writer and read back field by field, damaged files refused with a logged
// error, the text descriptions of the modelwriter tool, and the GL buffers of
// a loaded scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gscene.h"
#include "gscene_data.h"
#include "gscene_writer.h"
#include "index_buffer.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_device.h"
#include "vertex_buffer.h"

namespace {

// ---------------------------------------------------------------------------
// A scene with every section.

cMatrix4x4 Translation(float x, float y, float z) { return cMatrix4x4(cVector3d(x, y, z)); }

// The uv and colour fields keep whatever sSourceVertex starts them with, so a model whose layout
// has those components sets them itself, as board and sparkle do. The normal is set for every
// vertex, yet it is only compared when the layout asks for normals.
sSourceVertex Vertex(float x, float y, float z)
{
    sSourceVertex v;
    v.position = cVector3d(x, y, z);
    v.normal = cVector3d(0.f, 0.f, -1.f);
    return v;
}

// Models: board (plain, two materials), wobble (morphing), sparkle (texture
// frames, declared layout), arm (skinned); a motion; three collisions.
sGSceneSource FullScene()
{
    // The order in which models, materials, bones and collisions are added matters beyond this
    // function. The damage tests address the built tables by position, for example models[ARM],
    // materials[0], skin_weights[3] and collision_indices[1]. Inserting a record in the middle
    // shifts those numbers, so add new ones with care.
    sGSceneSource s;

    sSourceModel board;
    board.name = "board";
    board.layout.normal = true;
    board.layout.texcoord_sets = 1;
    // Position, normal and uv all change with i, so a vertex read from the wrong place or with the
    // wrong stride shows up as a mismatch. Vertex 2, for instance, is at (2, -2, 1) with normal
    // (0, 0.2, -1) and uv (0.5, 0.5).
    for (int i = 0; i < 4; ++i) {
        sSourceVertex v = Vertex(float(i), -float(i), 0.5f * i);
        v.normal = cVector3d(0.f, float(i) * 0.1f, -1.f);
        v.uv[0] = cVector2d(0.25f * i, 1.f - 0.25f * i);
        board.vertices.push_back(v);
    }
    sSourceMaterial wood;
    wood.textures.push_back({"wood", kTextureAddressClamp, kTextureAddressRepeat});
    // The addressing is given as raw numbers that differ between u and v, so the round trip shows
    // both values kept as they are and not swapped.
    wood.textures.push_back({"mask", 0, 3});
    wood.triangles = {0, 1, 2};
    // This material has no textures, which covers empty texture and address ranges. Its two
    // triangles follow the one of wood, so board owns nine indices and plain starts at the fourth
    // of them.
    sSourceMaterial plain;
    plain.triangles = {2, 3, 0, 0, 2, 3};
    board.materials = {wood, plain};
    s.models.push_back(board);

    sSourceModel wobble;
    wobble.name = "wobble";
    // There are no normals in this layout. That puts wobble in a different vertex buffer from
    // board, and the damage case that retargets a morph channel to MORPH_ELEMENT_NORMAL depends on
    // it.
    wobble.layout.texcoord_sets = 1;
    for (int i = 0; i < 3; ++i)
        wobble.vertices.push_back(Vertex(float(i), 1.f, 2.f));
    sSourceMaterial water;
    water.textures.push_back({"water", kTextureAddressRepeat, kTextureAddressRepeat});
    water.triangles = {0, 1, 2};
    wobble.materials = {water};
    // Three key times mean that each morph channel below must bring exactly three keys, because a
    // channel does not store a key count of its own.
    wobble.key_times = {0.f, 0.5f, 1.f};
    wobble.animation_sets.push_back({"wave", 0.f, 1.f, 2.f, ANIMATION_SET_LOOPED});
    wobble.animation_sets.push_back({"snap", 0.5f, 1.f, 1.f, ANIMATION_SET_STEPPED});
    sSourceMorphChannel pos;
    pos.element = MORPH_ELEMENT_POSITION;
    // Key k gives vertex v the position (v, k, 10k + v), so key 2 of vertex 1 is (1, 2, 21). No
    // two entries are alike, and a mix-up of keys or of vertices cannot pass unnoticed.
    for (int k = 0; k < 3; ++k) {
        std::vector<float> key;
        for (int v = 0; v < 3; ++v)
            key.insert(key.end(), {float(v), float(k), float(10 * k + v)});
        pos.keys.push_back(key);
    }
    sSourceMorphChannel uv;
    uv.element = MORPH_ELEMENT_TEXCOORD1;
    // Each key holds four floats, that is two uv pairs for a model of three vertices. A channel
    // may cover fewer vertices than the model has, but its keys must agree with one another in
    // length.
    for (int k = 0; k < 3; ++k)  // two of the three vertices
        uv.keys.push_back({0.1f * k, 0.2f, 0.3f, 0.4f * k});
    wobble.morph_channels = {pos, uv};
    s.models.push_back(wobble);

    sSourceModel sparkle;
    sparkle.name = "sparkle";
    // A declared layout is stored as a list of vertex elements instead of an fvf code. This is the
    // one model that uses it, so the whole declaration section of the file, three elements,
    // belongs to sparkle.
    sparkle.layout.declared = true;
    sparkle.layout.color = true;
    sparkle.layout.texcoord_sets = 1;
    // Integer division and remainder place the four vertices on a 2 by 2 square: i = 3 gives x =
    // 1, y = 1 and uv (0.25, 0.5). The colour bytes differ too, with vertex 1 holding 10, 200,
    // 254, 128, so swapped channels are noticed.
    for (int i = 0; i < 4; ++i) {
        sSourceVertex v = Vertex(float(i % 2), float(i / 2), 0.f);
        v.color[0] = uint8_t(10 * i);
        v.color[1] = 200;
        v.color[2] = uint8_t(255 - i);
        v.color[3] = 128;
        v.uv[0] = cVector2d(0.25f * (i % 2), 0.5f * (i / 2));
        sparkle.vertices.push_back(v);
    }
    sSourceMaterial sparks;
    sparks.textures.push_back({"sparks", kTextureAddressRepeat, kTextureAddressClamp});
    sparks.triangles = {0, 1, 2, 0, 2, 3};
    sparkle.materials = {sparks};
    sparkle.has_frame_grid = true;
    // The values are u step, v step, frame count and columns. Four columns of 0.25 span the
    // texture, and six frames fill one row of four and half of a second, so the frame count is
    // deliberately not a multiple of the columns.
    sparkle.frame_grid = {0.25f, 0.5f, 6, 4};
    sparkle.animation_sets.push_back({"blink", 0.f, 5.f, 1.5f, ANIMATION_SET_LOOPED});
    s.models.push_back(sparkle);

    sSourceModel arm;
    arm.name = "arm";
    arm.layout.normal = true;
    for (int i = 0; i < 4; ++i)
        arm.vertices.push_back(Vertex(0.f, float(i), 0.f));
    sSourceMaterial skin;
    skin.textures.push_back({"skin", kTextureAddressRepeat, kTextureAddressRepeat});
    skin.triangles = {0, 1, 2, 1, 2, 3};
    arm.materials = {skin};
    arm.key_times = {0.f, 1.f};
    arm.animation_sets.push_back({"swing", 0.f, 1.f, 2.f, ANIMATION_SET_LOOPED});
    sSourceBone upper;
    upper.name = "upper";
    upper.offset = Translation(0.f, -1.f, 0.f);
    // Each pair is a vertex number and its weight. Vertex 1 is shared half and half with the lower
    // bone, and the weights of each vertex add up to 1 over both bones. The two bones have lists
    // of different length, two and three, so a wrong range start is visible.
    upper.weights = {{0, 1.f}, {1, 0.5f}};
    sSourceBone lower;
    lower.name = "lower";
    lower.offset = Translation(0.f, -2.f, 0.f);
    lower.weights = {{1, 0.5f}, {2, 1.f}, {3, 1.f}};
    arm.skeleton.bones = {upper, lower};
    // A parent is an index into the frames list below: shoulder and tip hang from root, elbow from
    // shoulder, hand from elbow. The children of root are entries 1 and 3, not neighbours, while
    // the file stores the children of a frame as one unbroken range. The writer therefore has to
    // reorder them, which is why the test compares frames by name and not by position.
    sSourceFrame root;
    root.name = "root";
    sSourceFrame shoulder;
    shoulder.name = "shoulder";
    shoulder.parent = 0;
    shoulder.bone = 0;
    shoulder.scale = cVector3d(1.f, 2.f, 1.f);
    sSourceFrame elbow;
    elbow.name = "elbow";
    elbow.parent = 1;
    elbow.bone = 1;
    elbow.position = cVector3d(0.f, 1.f, 0.f);
    elbow.rotation = cVector4d(0.f, 0.f, 0.7071f, 0.7071f);
    sSourceFrame tip;
    tip.name = "tip";
    tip.parent = 0;
    sSourceFrame hand;
    hand.name = "hand";
    hand.parent = 2;
    arm.skeleton.frames = {root, shoulder, elbow, tip, hand};
    // Each track leaves out some kinds of key: this one has rotations alone, the elbow track has
    // positions and scales. An absent kind is an empty range, while a kind that is present needs
    // one key per key time, here two.
    sSourceTrack swingShoulder;
    swingShoulder.frame = "shoulder";
    swingShoulder.rotations = {cVector4d(0.f, 0.f, 0.f, 1.f), cVector4d(0.f, 0.f, 1.f, 0.f)};
    sSourceTrack swingElbow;
    swingElbow.frame = "elbow";
    swingElbow.positions = {cVector3d(0.f, 1.f, 0.f), cVector3d(0.f, 1.5f, 0.f)};
    swingElbow.scales = {cVector3d(1.f, 1.f, 1.f), cVector3d(2.f, 2.f, 2.f)};
    arm.skeleton.tracks = {swingShoulder, swingElbow};
    s.models.push_back(arm);

    sSourceMotion fly;
    // The motion carries no scales, so the reader must hand back an empty range for them while
    // positions, rotations and colours each have three keys.
    fly.name = "fly";
    fly.key_times = {0.f, 1.f, 2.f};
    fly.positions = {cVector3d(0, 0, 0), cVector3d(1, 2, 3), cVector3d(4, 5, 6)};
    fly.rotations = {cVector4d(0, 0, 0, 1), cVector4d(0, 1, 0, 0), cVector4d(1, 0, 0, 0)};
    fly.colors = {cVector4d(1, 1, 1, 1), cVector4d(1, 0, 0, 0.5f), cVector4d(0, 0, 1, 0)};
    s.motions.push_back(fly);

    sSourceCollision hit;
    hit.name = "hit";
    hit.points = {cVector3d(-1, -1, 0), cVector3d(1, -1, 0), cVector3d(1, 1, 0), cVector3d(-1, 1, 0)};
    hit.indices = {0, 1, 2, 2, 3, 0};
    // With no indices and no polygon flag, the points themselves are taken three at a time, so six
    // points make two triangles.
    sSourceCollision list;
    list.name = "list";
    list.points = {cVector3d(0, 0, 0), cVector3d(1, 0, 0), cVector3d(0, 1, 0),
                   cVector3d(0, 0, 5), cVector3d(1, 0, 5), cVector3d(0, 1, 5)};
    sSourceCollision outline;
    outline.name = "outline";
    // The polygon flag makes the points one outline, for which the triangle count is zero even
    // though four points are present.
    outline.polygon = true;
    outline.points = {cVector3d(0, 0, 1), cVector3d(2, 0, 1), cVector3d(2, 2, 1), cVector3d(0, 3, 1)};
    s.collisions = {hit, list, outline};
    return s;
}

// Builds the image and then lays it out as bytes. The check is an EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value; if building fails, the test is marked failed
// and the bytes of whatever the image holds are still returned. When given, layout receives the
// file offsets that the truncation and directory tests aim at.
std::vector<uint8_t> Write(const sGSceneSource& source, sGSceneFileLayout* layout = nullptr)
{
    sGSceneImage image;
    std::string error;
    EXPECT_TRUE(BuildGSceneImage(source, image, &error)) << error;
    std::vector<uint8_t> bytes;
    SerializeGSceneImage(image, bytes, layout);
    return bytes;
}

// Vertex decoding helpers.
cVector3d Vec3At(const uint8_t* p)
{
    // The bytes are copied instead of cast to a float pointer, since a pointer into a byte buffer
    // carries no promise of float alignment and such a cast would break the aliasing rules.
    float f[3];
    std::memcpy(f, p, sizeof(f));
    return cVector3d(f[0], f[1], f[2]);
}
cVector2d Vec2At(const uint8_t* p)
{
    float f[2];
    std::memcpy(f, p, sizeof(f));
    return cVector2d(f[0], f[1]);
}

// Wrapping the result in a std::string makes the comparisons in the tests compare text, where two
// plain character pointers would be compared by address.
std::string Name(const cGSceneData& d, uint32_t n) { return d.string(n); }

// ---------------------------------------------------------------------------
// Round trip

class GSceneRoundTrip : public ::testing::Test {
protected:
    // The scene is written and read again for each test, and the source is kept as the expected
    // side of the comparisons. A fatal failure here makes gtest skip the test body, so the tests
    // can rely on data being loaded.
    void SetUp() override
    {
        source = FullScene();
        bytes = Write(source);
        ASSERT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();
    }

    const sSourceModel& SourceModel(const std::string& name)
    {
        for (const sSourceModel& m : source.models)
            if (m.name == name)
                return m;
        // The function returns a reference, so an unknown name needs an object that outlives the
        // call. The failure is recorded, and the empty model lets the caller carry on without a
        // dangling reference.
        static sSourceModel none;
        ADD_FAILURE() << "no source model " << name;
        return none;
    }

    // The model, its vertices and triangles against the source.
    void CheckGeometry(const std::string& name)
    {
        SCOPED_TRACE(name);
        const sSourceModel& src = SourceModel(name);
        const cModel* m = data.FindModel(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Name(data, m->name), name);
        EXPECT_EQ(m->animation_kind, src.animation_kind());
        EXPECT_EQ(m->owner, nullptr);  // read without GL: no owning scene
        ASSERT_EQ(m->vertex_count(), src.vertices.size());
        const sGSceneVertexData* vb = data.model_vertices(*m);
        ASSERT_NE(vb, nullptr);
        EXPECT_EQ(vb->stride, src.layout.stride());
        // A declared layout is recognised by the fvf value 0xFFFFFFFF and described element by
        // element. Any other layout has a real fvf code and an empty declaration, so exactly one
        // of the two descriptions applies.
        if (src.layout.declared) {
            EXPECT_EQ(vb->fvf, 0xFFFFFFFFu);
            ASSERT_EQ(vb->declaration.size(), src.layout.declaration().size());
            for (size_t i = 0; i < vb->declaration.size(); ++i) {
                EXPECT_EQ(vb->declaration[i].type, src.layout.declaration()[i].type);
                EXPECT_EQ(vb->declaration[i].usage, src.layout.declaration()[i].usage);
                EXPECT_EQ(vb->declaration[i].usageIndex, src.layout.declaration()[i].usageIndex);
            }
        } else {
            EXPECT_EQ(vb->fvf, src.layout.fvf());
            EXPECT_TRUE(vb->declaration.empty());
        }
        // The pointer is to the first vertex of this model, not of the buffer, which models of one
        // layout share. Vertex i of the source is therefore at i strides from it, and each
        // component at the offset that the buffer reports for its element.
        const uint8_t* base = data.model_vertex_data(*m);
        ASSERT_NE(base, nullptr);
        // The expected box is grown from the source positions, independently of the one stored
        // with the model. For board it runs from (0, -3, 0) to (3, 0, 1.5).
        cBoundingBox box;
        for (size_t i = 0; i < src.vertices.size(); ++i) {
            const uint8_t* v = base + i * vb->stride;
            const sSourceVertex& sv = src.vertices[i];
            box.Update(sv.position);
            EXPECT_EQ(Vec3At(v + vb->element_offset(MORPH_ELEMENT_POSITION)), sv.position) << "vertex " << i;
            if (src.layout.normal) {
                EXPECT_EQ(Vec3At(v + vb->element_offset(MORPH_ELEMENT_NORMAL)), sv.normal) << "vertex " << i;
            }
            if (src.layout.color) {
                EXPECT_EQ(std::memcmp(v + vb->element_offset(MORPH_ELEMENT_COLOR), sv.color, 4), 0);
            }
            // Adding s to the first texture coordinate element relies on the elements of further
            // sets being numbered consecutively.
            for (uint32_t s = 0; s < src.layout.texcoord_sets; ++s) {
                EXPECT_EQ(Vec2At(v + vb->element_offset(MORPH_ELEMENT_TEXCOORD1 + s)), sv.uv[s]);
            }
        }
        EXPECT_EQ(m->bbox.min, box.min);
        EXPECT_EQ(m->bbox.max, box.max);

        // Materials: triangles in order, absolute start indices within the
        // model's index range, texture names with their addressing.
        const sGSceneDescription& d = data.description();
        ASSERT_EQ(m->materials.size(), src.materials.size());
        // This pointer starts at the model's own range, whereas start_index counts from the start
        // of the whole index buffer, so m->indices.first is subtracted below. For the second
        // material of board the difference is 3, and its first index is read from indices[3]. The
        // index values count from the model's first vertex, which is why they equal the source
        // triangles unchanged.
        const uint16_t* indices = data.model_index_data(*m);
        uint32_t next = m->indices.first;
        for (uint32_t k = 0; k < src.materials.size(); ++k) {
            const sModelMaterial& mat = d.materials[m->materials.first + k];
            const sSourceMaterial& smat = src.materials[k];
            EXPECT_EQ(mat.start_index, next);
            EXPECT_EQ(mat.primitive_count * 3, smat.triangles.size());
            for (size_t t = 0; t < smat.triangles.size(); ++t)
                EXPECT_EQ(indices[mat.start_index - m->indices.first + t], smat.triangles[t]);
            next += mat.primitive_count * 3;
            ASSERT_EQ(mat.textures.size(), smat.textures.size());
            ASSERT_EQ(mat.addresses.size(), smat.textures.size());
            for (uint32_t t = 0; t < smat.textures.size(); ++t) {
                EXPECT_EQ(Name(data, d.texture_names[mat.textures.first + t]), smat.textures[t].name);
                EXPECT_EQ(d.texture_addresses[mat.addresses.first + t].u, smat.textures[t].address_u);
                EXPECT_EQ(d.texture_addresses[mat.addresses.first + t].v, smat.textures[t].address_v);
            }
        }
        // Each material had to start where the one before it stopped. Ending exactly at the end of
        // the range shows that the materials cover the model's indices without gap or overlap.
        EXPECT_EQ(next, m->indices.end);

        // Key times and animation sets.
        ASSERT_EQ(m->key_times.size(), src.key_times.size());
        for (size_t k = 0; k < src.key_times.size(); ++k)
            EXPECT_EQ(d.key_times[m->key_times.first + k], src.key_times[k]);
        ASSERT_EQ(m->animation_sets.size(), src.animation_sets.size());
        for (size_t k = 0; k < src.animation_sets.size(); ++k) {
            const sAnimationSet& a = d.animation_sets[m->animation_sets.first + k];
            const sSourceAnimationSet& sa = src.animation_sets[k];
            EXPECT_EQ(Name(data, a.name), sa.name);
            EXPECT_EQ(a.start, sa.start);
            EXPECT_EQ(a.end, sa.end);
            EXPECT_EQ(a.length, sa.length);
            EXPECT_EQ(a.flags, sa.flags);
        }
    }

    sGSceneSource source;
    std::vector<uint8_t> bytes;
    cGSceneData data;
};

// The number of models is checked first, then each one is compared with its source in full.
// CheckGeometry uses fatal assertions, but these leave that helper alone, so the remaining models
// are still checked after a failure.
TEST_F(GSceneRoundTrip, ModelsKeepTheirGeometryMaterialsAndAnimationSets)
{
    EXPECT_EQ(data.model_map().size(), 4u);
    for (const char* name : {"board", "wobble", "sparkle", "arm"})
        CheckGeometry(name);
    // Models of one layout share a buffer; the declared layout has its own.
    EXPECT_NE(data.FindModel("board")->vertex_buffer, data.FindModel("sparkle")->vertex_buffer);
    EXPECT_NE(data.FindModel("board")->vertex_buffer, data.FindModel("wobble")->vertex_buffer);
}

// The field animation_data is an index whose table depends on animation_kind: morphs for morphing,
// frame_grids for texture frames, skeletons for skinned models. Each part below asserts the kind
// before it uses the index, since the same number would otherwise be looked up in the wrong table.
TEST_F(GSceneRoundTrip, MorphKeysTextureGridAndSkeleton)
{
    const sGSceneDescription& d = data.description();

    // Morph channels: element and per-key values.
    const cModel* wobble = data.FindModel("wobble");
    ASSERT_NE(wobble, nullptr);
    ASSERT_EQ(wobble->animation_kind, MODEL_ANIMATION_MORPHING);
    const sDataOffset channels = d.morphs[wobble->animation_data];
    const sSourceModel& ws = SourceModel("wobble");
    ASSERT_EQ(channels.size(), ws.morph_channels.size());
    for (uint32_t c = 0; c < channels.size(); ++c) {
        const sMorphChannel& ch = d.morph_channels[channels.first + c];
        const sSourceMorphChannel& sch = ws.morph_channels[c];
        EXPECT_EQ(ch.element, sch.element);
        for (uint32_t k = 0; k < ws.key_times.size(); ++k) {
            // A channel stores the position of its first key range, and the ranges of the later
            // keys follow directly. Key k is at first_key + k, and how many there are comes from
            // the model's key times.
            const sDataOffset r = d.morph_keys[ch.first_key + k];
            std::vector<float> values;
            // The range counts vectors, not floats. A position key of three entries is taken from
            // keys3 and unfolds to nine floats, and a uv key of two entries from keys2 unfolds to
            // four, to match the flat lists of the source.
            for (int32_t v = r.first; v < r.end; ++v) {
                if (ch.element == MORPH_ELEMENT_POSITION)
                    values.insert(values.end(), {d.keys3[v].x, d.keys3[v].y, d.keys3[v].z});
                else
                    values.insert(values.end(), {d.keys2[v].x, d.keys2[v].y});
            }
            EXPECT_EQ(values, sch.keys[k]) << "channel " << c << " key " << k;
        }
    }

    // Texture-frame grid.
    const cModel* sparkle = data.FindModel("sparkle");
    ASSERT_EQ(sparkle->animation_kind, MODEL_ANIMATION_TEXTURE);
    const sTextureFrameGrid& g = d.frame_grids[sparkle->animation_data];
    EXPECT_EQ(g.u_step, 0.25f);
    EXPECT_EQ(g.v_step, 0.5f);
    EXPECT_EQ(g.frame_count, 6u);
    EXPECT_EQ(g.columns, 4u);

    // Skeleton: bones with offsets and weights.
    const cModel* arm = data.FindModel("arm");
    ASSERT_EQ(arm->animation_kind, MODEL_ANIMATION_SKELETAL);
    const sSkeleton& sk = d.skeletons[arm->animation_data];
    const sSourceSkeleton& ss = SourceModel("arm").skeleton;
    ASSERT_EQ(sk.bones.size(), ss.bones.size());
    for (uint32_t b = 0; b < ss.bones.size(); ++b) {
        const sBone& bone = d.bones[sk.bones.first + b];
        EXPECT_EQ(Name(data, bone.name), ss.bones[b].name);
        EXPECT_EQ(bone.offset, ss.bones[b].offset);
        ASSERT_EQ(bone.weights.size(), ss.bones[b].weights.size());
        for (uint32_t w = 0; w < bone.weights.size(); ++w) {
            EXPECT_EQ(d.skin_weights[bone.weights.first + w].vertex, ss.bones[b].weights[w].vertex);
            EXPECT_EQ(d.skin_weights[bone.weights.first + w].weight, ss.bones[b].weights[w].weight);
        }
    }

    // Frames: walk the tree and rebuild (name -> parent name), checking each
    // frame's data.
    std::map<std::string, std::string> parentOf;
    std::map<std::string, uint32_t> idOf;
    // A frame holds the range of its children in the frame table, so the tree is followed
    // downwards and the parent's name is handed along. A std::function is used because the lambda
    // has to call itself. For arm this gives root under "-", shoulder and tip under root, elbow
    // under shoulder and hand under elbow.
    std::function<void(sDataOffset, const std::string&)> walk = [&](sDataOffset range, const std::string& parent) {
        for (int32_t f = range.first; f < range.end; ++f) {
            const sFrame& fr = d.frames[f];
            const std::string name = Name(data, fr.frame_id);
            parentOf[name] = parent;
            // The frame id is also the number of the frame's name string. It is kept here because
            // tracks name their frame by this id and not by its place in the frame table.
            idOf[name] = fr.frame_id;
            walk(fr.children, name);
        }
    };
    walk(sk.frames, "-");
    // Both maps are keyed by name, so equal sizes mean that each source frame was reached, as long
    // as the frame names of the skeleton are unique. Keep them so when extending the scene.
    ASSERT_EQ(parentOf.size(), ss.frames.size());
    for (const sSourceFrame& sf : ss.frames) {
        SCOPED_TRACE(sf.name);
        EXPECT_EQ(parentOf[sf.name], sf.parent < 0 ? std::string("-") : ss.frames[sf.parent].name);
        // The search runs over the frame table of the whole file, not just this skeleton's. That
        // works because arm is the only model with frames; a second skeleton with the same frame
        // names could be matched by mistake.
        const sFrame* fr = nullptr;
        for (const sFrame& f : d.frames)
            if (f.frame_id == idOf[sf.name])
                fr = &f;
        ASSERT_NE(fr, nullptr);
        // A frame without a bone has a negative number in the source and 0xFFFFFFFF in the file.
        EXPECT_EQ(fr->bone, sf.bone < 0 ? 0xFFFFFFFFu : uint32_t(sf.bone));
        EXPECT_EQ(fr->scale, sf.scale);
        EXPECT_EQ(fr->position, sf.position);
        EXPECT_EQ(fr->rotation, sf.rotation);
    }

    // Tracks: by frame id, with their keys.
    ASSERT_EQ(sk.tracks.size(), ss.tracks.size());
    for (uint32_t t = 0; t < ss.tracks.size(); ++t) {
        const sBoneTrack& tr = d.bone_tracks[sk.tracks.first + t];
        const sSourceTrack& st = ss.tracks[t];
        // The writer has turned the frame name of the source track into an id, which must be the
        // one met on the walk above. The key ranges are compared by size before the values, so
        // that a missing kind, such as the scales of the shoulder track, has to be empty on both
        // sides.
        EXPECT_EQ(tr.frame_id, idOf[st.frame]);
        ASSERT_EQ(tr.rotations.size(), st.rotations.size());
        ASSERT_EQ(tr.positions.size(), st.positions.size());
        ASSERT_EQ(tr.scales.size(), st.scales.size());
        for (uint32_t k = 0; k < st.rotations.size(); ++k)
            EXPECT_EQ(d.keys4[tr.rotations.first + k], st.rotations[k]);
        for (uint32_t k = 0; k < st.positions.size(); ++k)
            EXPECT_EQ(d.keys3[tr.positions.first + k], st.positions[k]);
        for (uint32_t k = 0; k < st.scales.size(); ++k)
            EXPECT_EQ(d.keys3[tr.scales.first + k], st.scales[k]);
    }
}

TEST_F(GSceneRoundTrip, MotionsAndCollisions)
{
    const sGSceneDescription& d = data.description();
    const cMotion* fly = data.FindMotion("fly");
    ASSERT_NE(fly, nullptr);
    // The motion's ranges point into tables that other records use as well: its positions share
    // keys3 with morph keys, bone tracks and collision points. Key k is therefore always read
    // relative to the start of its range.
    const sSourceMotion& sf = source.motions[0];
    ASSERT_EQ(fly->key_times.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.key_times[fly->key_times.first + k], sf.key_times[k]);
        EXPECT_EQ(d.keys3[fly->positions.first + k], sf.positions[k]);
        EXPECT_EQ(d.keys4[fly->rotations.first + k], sf.rotations[k]);
        EXPECT_EQ(d.keys4[fly->colors.first + k], sf.colors[k]);
    }
    EXPECT_TRUE(fly->scales.empty());
    EXPECT_EQ(data.FindMotion("nothing"), nullptr);

    struct Case {
        const char* name;
        bool polygon;
        bool list;
        uint32_t triangles;
    };
    // One case for each form of collision. The triangle count comes from the indices for hit (6 /
    // 3 = 2), from the points for list (6 / 3 = 2), and is zero for the outline.
    const Case cases[] = {{"hit", false, false, 2}, {"list", false, true, 2}, {"outline", true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cCollision* col = data.FindCollision(c.name);
        ASSERT_NE(col, nullptr);
        const sSourceCollision* sc = nullptr;
        for (const sSourceCollision& s : source.collisions)
            if (s.name == c.name)
                sc = &s;
        ASSERT_NE(sc, nullptr);
        EXPECT_EQ(col->is_polygon(), c.polygon);
        EXPECT_EQ(col->is_triangle_list(), c.list);
        EXPECT_EQ(col->triangle_count(), c.triangles);
        ASSERT_EQ(col->points.size(), sc->points.size());
        cBoundingBox box;
        for (uint32_t p = 0; p < sc->points.size(); ++p) {
            EXPECT_EQ(d.keys3[col->points.first + p], sc->points[p]);
            box.Update(sc->points[p]);
        }
        EXPECT_EQ(col->bbox.min, box.min);
        EXPECT_EQ(col->bbox.max, box.max);
        // The list and outline collisions have no indices, so for them this compares zero with
        // zero and the loop below does not run.
        ASSERT_EQ(col->indices.size(), sc->indices.size());
        for (uint32_t i = 0; i < sc->indices.size(); ++i)
            EXPECT_EQ(d.collision_indices[col->indices.first + i], sc->indices[i]);
    }
}

// An empty file, a file whose last tables are empty (the buffer section then
// counts from the end of the last table present), two models of one name.
TEST(GSceneRead, EmptyFileSparseTablesAndRepeatedNames)
{
    // With no records to store, the file is the header alone, and reading it succeeds with empty
    // tables. A file of that size is thus valid, while one byte less is refused in the truncation
    // test.
    std::vector<uint8_t> empty = Write(sGSceneSource());
    ASSERT_EQ(empty.size(), kGSceneHeaderSize);
    cGSceneData data;
    ASSERT_TRUE(data.Read(empty.data(), empty.size()));
    EXPECT_TRUE(data.model_map().empty());
    EXPECT_TRUE(data.vertex_buffers().empty());
    EXPECT_TRUE(data.index_buffers().empty());

    sGSceneSource two;
    // The twins differ in a single coordinate. The first model has x = 0 throughout, and the
    // second has a vertex at x = 1, so the bounding box tells which of them the name lookup
    // returns.
    for (int i = 0; i < 2; ++i) {
        sSourceModel m;
        m.name = "twin";
        m.vertices = {Vertex(float(i), 0, 0), Vertex(0, 1, 0), Vertex(0, 0, 1)};
        sSourceMaterial mat;
        mat.triangles = {0, 1, 2};
        m.materials = {mat};
        two.models.push_back(m);
    }
    // A table start of 0 stands for an empty table. The offset cannot belong to a real one, since
    // the header occupies the start of the file.
    sGSceneFileLayout layout;
    std::vector<uint8_t> bytes = Write(two, &layout);
    // Tables past the materials are empty: the sections follow the materials.
    for (uint32_t t = GSCENE_MATERIALS + 1; t < GSCENE_TABLE_COUNT; ++t)
        EXPECT_EQ(layout.table_start[t], 0u) << "table " << t;
    // The same reader object is used again, so this read must replace the empty result of the one
    // before.
    ASSERT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();
    // Both models stay in the table, but the name map has one entry and the later model wins it.
    ASSERT_EQ(data.description().models.size(), 2u);
    ASSERT_EQ(data.model_map().size(), 1u);
    EXPECT_EQ(data.FindModel("twin"), &data.description().models[1]);
    EXPECT_EQ(data.FindModel("twin")->bbox.max.x, 1.f);
    ASSERT_EQ(data.index_buffers().size(), 1u);
    // The indices of both models are placed one after the other in one buffer. The second triangle
    // is again 0, 1, 2 and not 3, 4, 5, because indices count from each model's own first vertex.
    EXPECT_EQ(data.index_buffers()[0], (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
}

// ---------------------------------------------------------------------------
// Damaged files

// Refuses the file: false, nothing kept, an error in the log naming the fault.
void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& message)
{
    cGSceneData data;
    // The capture has to exist before Read is called, since the error is logged during the read.
    // The text is fetched straight afterwards, so what it holds comes from that call.
    StderrCapture capture;
    const bool ok = data.Read(bytes.data(), bytes.size());
    const std::string log = capture.Text();
    // These are EXPECTs so that a loop over many damaged files goes on to the next one after a
    // failure. The log is only searched for the general refusal text; the particular fault is
    // looked for in error(), which shows that the intended check fired and not some other one.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(data.is_loaded());
    EXPECT_TRUE(data.model_map().empty());
    EXPECT_TRUE(data.collision_map().empty());
    EXPECT_TRUE(data.description().models.empty());
    EXPECT_TRUE(data.vertex_buffers().empty());
    EXPECT_NE(log.find("Error: gscene refused"), std::string::npos) << log;
    EXPECT_NE(data.error().find(message), std::string::npos) << "error: " << data.error();
}

TEST(GSceneDamage, TruncatedAtEverySectionBoundary)
{
    sGSceneFileLayout layout;
    const std::vector<uint8_t> bytes = Write(FullScene(), &layout);
    // The fixed cuts are an empty file, two that end inside the header, and a file that lacks its
    // last byte alone. The starts of all tables, sections and single buffers are added below.
    std::vector<uint32_t> cuts = {0, 100, kGSceneHeaderSize - 1, layout.file_size - 1};
    // A start of 0 means that the table is empty and has no boundary to cut at.
    for (uint32_t s : layout.table_start)
        if (s != 0)
            cuts.push_back(s);
    for (uint32_t s : layout.section_start)
        if (s != 0)
            cuts.push_back(s);
    cuts.insert(cuts.end(), layout.vertex_start.begin(), layout.vertex_start.end());
    cuts.insert(cuts.end(), layout.index_start.begin(), layout.index_start.end());
    EXPECT_GE(cuts.size(), 4u + GSCENE_TABLE_COUNT);  // every table holds records
    for (uint32_t cut : cuts) {
        SCOPED_TRACE(cut);
        // A copy of exactly `cut` bytes, so reading past it is caught by ASan.
        std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + cut);
        // A cut inside the header leaves no complete directory to read. From the header size on,
        // the directory is intact and names data that the shortened file no longer has, which
        // gives the other message.
        ExpectRefused(shortFile, cut < kGSceneHeaderSize ? "header" : "past the end of the file");
    }
}

// One way to break a good file: damage edits the image in place, and message is the part of the
// reader's error that identifies the expected check.
struct sDamage {
    const char* name;
    std::function<void(sGSceneImage&)> damage;
    const char* message;
};

// Model numbers of FullScene, and the vertex buffer of its declared layout.
enum { BOARD = 0, WOBBLE = 1, SPARKLE = 2, ARM = 3 };
// Board, wobble and sparkle each have a layout not seen before, and so get buffers 0, 1 and 2 in
// that order. The test asserts this number before it uses the cases.
const uint32_t kDeclaredBuffer = 2;

// Follows the chain from the model through its morph and first channel to the range of key 0,
// which is the position channel of wobble with three values. The reference is const, and callers
// cast that away to change the range, which is allowed because the image itself is not const.
const sDataOffset& Channel0Key0(sGSceneImage& im)
{
    const cModel& m = im.tables.models[WOBBLE];
    const sMorphChannel& ch = im.tables.morph_channels[im.tables.morphs[m.animation_data].first];
    return im.tables.morph_keys[ch.first_key];
}

TEST(GSceneDamage, RecordsThatDoNotHoldTogether)
{
    // Each case changes one thing and leaves the rest of the image consistent, so that one
    // particular check has to catch it. Ranges are half open, and an end of the table size plus 1
    // is the smallest overrun. Likewise a triangle index of 4 is the first bad one for a model of
    // 4 vertices. Where a field could break two rules, the message fixes which check comes first.
    const sDamage cases[] = {
        {"model past the vertex buffers", [](sGSceneImage& im) { im.tables.models[BOARD].vertex_buffer = 7; },
         "vertex buffer 7 past"},
        {"model vertices past its buffer",
         [](sGSceneImage& im) { im.tables.models[BOARD].vertices.end = im.vertex_descs[0].vertex_count + 1; },
         "vertices ["},
        {"model past the index buffers", [](sGSceneImage& im) { im.tables.models[ARM].index_buffer = 1; },
         "index buffer 1 past"},
        {"material range past the table",
         [](sGSceneImage& im) { im.tables.models[BOARD].materials.end = uint32_t(im.tables.materials.size()) + 1; },
         "materials ["},
        {"texture name past the strings",
         [](sGSceneImage& im) { im.tables.texture_names[0] = uint32_t(im.tables.strings.size()); },
         "texture name 0"},
        {"material textures past the table",
         [](sGSceneImage& im) { im.tables.materials[0].textures.end = uint32_t(im.tables.texture_names.size()) + 1; },
         "textures ["},
        {"triangle index past the model's vertices",
         [](sGSceneImage& im) { im.indices[0][im.tables.models[BOARD].indices.first + 1] = 4; },
         "past the model's 4 vertices"},
        {"material triangles outside the model",
         [](sGSceneImage& im) { im.tables.materials[im.tables.models[BOARD].materials.first].start_index = 100; },
         "outside the model's"},
        {"string offset past the pool",
         [](sGSceneImage& im) { im.tables.strings[1] = uint32_t(im.tables.string_pool.size()) + 5; },
         "no terminated text"},
        {"string pool without terminator", [](sGSceneImage& im) { im.tables.string_pool.back() = 'x'; },
         "no terminated text"},
        {"model name past the strings",
         [](sGSceneImage& im) { im.tables.models[SPARKLE].name = uint32_t(im.tables.strings.size()) + 3; },
         "model 2: name string"},
        {"animation set range past the table",
         [](sGSceneImage& im) {
             im.tables.models[WOBBLE].animation_sets.end = uint32_t(im.tables.animation_sets.size()) + 1;
         },
         "animation sets ["},
        {"key times past the table",
         [](sGSceneImage& im) { im.tables.models[ARM].key_times.end = uint32_t(im.tables.key_times.size()) + 1; },
         "key times ["},
        {"morph range past the vertices",
         [](sGSceneImage& im) {
             // Four values still lie within keys3, which also holds the other keys of this
             // channel. The table bound is respected, and it is the comparison with the model's
             // vertex count that must refuse the file.
             sDataOffset& key = const_cast<sDataOffset&>(Channel0Key0(im));
             key.end = key.first + 4;  // the model has 3 vertices
         },
         "4 values for a model of 3 vertices"},
        {"morph values past their table",
         [](sGSceneImage& im) {
             // This range is too long for the model as well, but the expected message is the one
             // about the table: the bound must be tested before the values are counted against the
             // vertices.
             const_cast<sDataOffset&>(Channel0Key0(im)).end = int32_t(im.tables.keys3.size()) + 1;
         },
         "outside the"},
        {"morph keys of one channel differ in length",
         [](sGSceneImage& im) { const_cast<sDataOffset&>(Channel0Key0(im)).end -= 1; }, "where key 0 has 2"},
        {"morph channel keys past the key table",
         [](sGSceneImage& im) {
             const cModel& m = im.tables.models[WOBBLE];
             // Starting at the last key range leaves one range where three key times need three.
             // The start itself is valid, so a check of first_key alone would miss it.
             im.tables.morph_channels[im.tables.morphs[m.animation_data].first].first_key =
                 uint32_t(im.tables.morph_keys.size()) - 1;
         },
         "key ranges ["},
        {"morph element the layout lacks",
         [](sGSceneImage& im) { im.tables.morph_channels[0].element = MORPH_ELEMENT_NORMAL; },
         "not in the model's layout"},
        {"unknown morph element", [](sGSceneImage& im) { im.tables.morph_channels[0].element = 11; },
         "unknown vertex element 11"},
        {"morph past the morph table", [](sGSceneImage& im) { im.tables.models[WOBBLE].animation_data = 5; },
         "morph 5 past"},
        {"0-column texture grid", [](sGSceneImage& im) { im.tables.frame_grids[0].columns = 0; }, "0 columns"},
        {"0-frame texture grid", [](sGSceneImage& im) { im.tables.frame_grids[0].frame_count = 0; }, "0 frames"},
        {"grid past the grid table", [](sGSceneImage& im) { im.tables.models[SPARKLE].animation_data = 1; },
         "texture-frame grid 1 past"},
        {"skin weight vertex past the count", [](sGSceneImage& im) { im.tables.skin_weights[3].vertex = 4; },
         "vertex 4 past the 4 vertices"},
        {"bone weights past the table",
         [](sGSceneImage& im) { im.tables.bones[1].weights.end = uint32_t(im.tables.skin_weights.size()) + 1; },
         "weights ["},
        {"skeleton bones past the table",
         [](sGSceneImage& im) { im.tables.skeletons[0].bones.end = uint32_t(im.tables.bones.size()) + 1; },
         "bones ["},
        {"frame tree with a cycle",
         [](sGSceneImage& im) { im.tables.frames.back().children = im.tables.skeletons[0].frames; },
         "reached twice"},
        {"frame children past the table",
         [](sGSceneImage& im) {
             // The range also takes in frames that have been visited already. The expected message
             // is about the range, so it must be checked before the walk enters it.
             im.tables.frames.back().children = sDataOffset(0, int32_t(im.tables.frames.size()) + 1);
         },
         "frames ["},
        {"negative frame range", [](sGSceneImage& im) { im.tables.skeletons[0].frames = sDataOffset(-1, 1); },
         "frames [-1, 1)"},
        {"bone track with fewer keys than key times",
         [](sGSceneImage& im) {
             // The shoulder track has two rotation keys, and this leaves one. An empty range would
             // be accepted as a track without rotations, so the damaged count has to be neither
             // zero nor the number of key times.
             sRange& r = im.tables.bone_tracks[0].rotations;
             r.end = r.first + 1;
         },
         "1 rotation keys for the 2 key times"},
        {"bone track keys past the table",
         [](sGSceneImage& im) { im.tables.bone_tracks[1].positions.end = uint32_t(im.tables.keys3.size()) + 1; },
         "position keys ["},
        {"skinned model without positions",
         [](sGSceneImage& im) {
             // Drop the positions from the arm's buffer (position + normal).
             const uint32_t b = im.tables.models[ARM].vertex_buffer;
             // The descriptor and the bytes are changed together. Each vertex shrinks from 24
             // bytes to the 12 of its normal, so four vertices go from 96 bytes to 48 and the
             // vertex count still fits. The buffer is then well formed in itself, and the missing
             // positions are the one thing left to object to.
             im.vertex_descs[b].fvf = FVF_NORMAL;
             std::vector<uint8_t> normals;
             for (size_t v = 0; v < im.vertices[b].size(); v += 24)
                 normals.insert(normals.end(), im.vertices[b].begin() + v + 12, im.vertices[b].begin() + v + 24);
             im.vertices[b] = normals;
         },
         "skinned model without vertex positions"},
        {"motion track with fewer keys",
         [](sGSceneImage& im) { im.tables.motions[0].positions.end -= 1; }, "2 position keys for 3 key times"},
        {"motion keys past the table",
         [](sGSceneImage& im) { im.tables.motions[0].colors.end = uint32_t(im.tables.keys4.size()) + 1; },
         "colour keys ["},
        {"bad collision triangle index", [](sGSceneImage& im) { im.tables.collision_indices[1] = 4; },
         "triangle index 1 (value 4) past its 4 points"},
        {"collision points past the table",
         [](sGSceneImage& im) { im.tables.collisions[0].points.end = uint32_t(im.tables.keys3.size()) + 1; },
         "points ["},
        {"collision indices past the table",
         [](sGSceneImage& im) {
             im.tables.collisions[0].indices.end = uint32_t(im.tables.collision_indices.size()) + 1;
         },
         "indices ["},
        {"declaration elements past the section",
         [](sGSceneImage& im) { im.vertex_descs[kDeclaredBuffer].decl_end = uint32_t(im.declarations.size()) + 1; },
         "declaration elements ["},
        {"declaration out of the bound order",
         [](sGSceneImage& im) { std::swap(im.declarations[0], im.declarations[1]); }, "out of order"},
        {"declaration element of unknown usage", [](sGSceneImage& im) { im.declarations[1].usage = 9; },
         "is not a vertex component"},
        {"declaration type that does not fit its usage",
         [](sGSceneImage& im) { im.declarations[0].type = VDECLTYPE_FLOAT2; }, "is not a vertex component"},
        {"absurd vertex count", [](sGSceneImage& im) { im.vertex_descs[0].vertex_count = 0xFFFFFFFFu; },
         "4294967295 vertices"},
        {"vertices of an empty layout", [](sGSceneImage& im) { im.vertex_descs[0].fvf = 0; }, "empty layout"},
    };
    sGSceneImage good;
    ASSERT_TRUE(BuildGSceneImage(FullScene(), good));
    // Check the cases aim right.
    ASSERT_EQ(good.tables.models[SPARKLE].vertex_buffer, kDeclaredBuffer);
    // The cases that swap or alter declarations[0] and [1] assume that the section holds just the
    // position, colour and texture coordinate of sparkle.
    ASSERT_EQ(good.declarations.size(), 3u);
    for (const sDamage& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one damage from carrying over into the next.
        sGSceneImage image = good;
        c.damage(image);
        std::vector<uint8_t> bytes;
        // The damage is done between building and serializing. The builder works from the source
        // description and makes these numbers itself, so inconsistent ones can only be put into
        // the finished image.
        SerializeGSceneImage(image, bytes);
        ExpectRefused(bytes, c.message);
    }
}

// A model of an animation kind the engine does not know still loads; it just
// gets no animator.
TEST(GSceneRead, UnknownAnimationKindLoadsWithoutAnimator)
{
    sGSceneImage image;
    ASSERT_TRUE(BuildGSceneImage(FullScene(), image));
    // Board has no animation data, so the altered kind is the only unusual thing about it. The
    // reader must keep the number 7 as it stands.
    image.tables.models[BOARD].animation_kind = 7;
    std::vector<uint8_t> bytes;
    SerializeGSceneImage(image, bytes);
    cGSceneData data;
    ASSERT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();
    EXPECT_EQ(data.description().models[BOARD].animation_kind, 7u);
}

// Directory entries with absurd counts or offsets: refused before anything
// is allocated for them.
TEST(GSceneDamage, AbsurdDirectoryEntries)
{
    sGSceneFileLayout layout;
    const std::vector<uint8_t> good = Write(FullScene(), &layout);
    // Overwrites four bytes with the value in little-endian order: 0x10000000 is stored as 00 00
    // 00 10.
    auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t value;
        const char* message;
    };
    // A directory entry takes 8 bytes, the offset first and the count 4 bytes later, hence the "+
    // 4" where a count is hit. The values are chosen near the limits of 32 bits: a count of
    // 0x10000000 times a record of 16 bytes or more no longer fits, and 0xFFFFFFF0 plus 16 wraps
    // to zero. The last two cases aim at records inside sections, with vertex descriptors 16 bytes
    // apart.
    const Case cases[] = {
        {"model count", kGSceneTableDirOffset + 8 * GSCENE_MODELS + 4, 0xFFFFFFFFu, "table 3 (models)"},
        {"frame count", kGSceneTableDirOffset + 8 * GSCENE_FRAMES + 4, 0x10000000u, "table 20 (frames)"},
        {"string pool offset", kGSceneTableDirOffset + 8 * GSCENE_STRING_POOL, 0xFFFFFF00u, "table 0"},
        {"descriptor count", kGSceneBufferDirOffset + 4, 0x7FFFFFFFu, "buffer section 0"},
        {"declaration offset", kGSceneBufferDirOffset + 8 * GSCENE_DECLARATIONS, 0xFFFFFFF0u, "buffer section 2"},
        {"index buffer size", layout.section_start[GSCENE_INDEX_SIZES], 0xFFFFFFFFu, "index buffer 0"},
        {"declaration range", layout.section_start[GSCENE_VERTEX_DESCS] + 16 * kDeclaredBuffer + 8, 0xFFFFFFFFu,
         "declaration elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        put(bytes, c.at, c.value);
        ExpectRefused(bytes, c.message);
    }
}

// Thousands of model records that all name one long index range: checking
// them would take time quadratic in the file size; the reader gives up.
TEST(GSceneDamage, OverlappingRangesDoNotStallTheReader)
{
    sGSceneSource s;
    sSourceModel m;
    m.name = "fan";
    m.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    sSourceMaterial mat;
    // Ten thousand triangles give the model 30000 indices. Read once, this is an ordinary file and
    // must be accepted, which the first half of the test confirms.
    for (int t = 0; t < 10000; ++t)
        mat.triangles.insert(mat.triangles.end(), {0, 1, 2});
    m.materials = {mat};
    s.models.push_back(m);
    sGSceneImage image;
    ASSERT_TRUE(BuildGSceneImage(s, image));
    std::vector<uint8_t> bytes;
    SerializeGSceneImage(image, bytes);
    cGSceneData data;
    EXPECT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();

    // The 3000 equal records all refer to the same 30000 indices. Checking each would mean 90
    // million index tests, while the file has grown by the small model records alone. Each record
    // is valid by itself, so only a limit on the total work can refuse the file.
    image.tables.models.resize(3000, image.tables.models[0]);
    SerializeGSceneImage(image, bytes);
    ExpectRefused(bytes, "too many times");
}

TEST(GSceneDamage, FrameTreeTooDeep)
{
    sGSceneSource s;
    sSourceModel m;
    m.name = "snake";
    m.vertices = {Vertex(0, 0, 0)};
    for (int i = 0; i < 300; ++i) {
        sSourceFrame f;
        f.name = "f" + std::to_string(i);
        // Frame 0 gets parent -1 and is the root, and each later frame hangs from the one before,
        // giving a single chain 300 levels deep.
        f.parent = i - 1;
        m.skeleton.frames.push_back(f);
    }
    s.models.push_back(m);
    // The writer sets no limit on depth, so the file is produced without complaint and it is the
    // reader that must refuse it.
    ExpectRefused(Write(s), "deeper than 256");
    // A skeleton of usual depth reads.
    s.models[0].skeleton.frames.resize(40);
    const std::vector<uint8_t> ok = Write(s);
    cGSceneData data;
    EXPECT_TRUE(data.Read(ok.data(), ok.size())) << data.error();
}

// ---------------------------------------------------------------------------
// The modelwriter's text form

const char* const kChipDescription = R"(
# a chip: a textured quad with a frame grid, and its pick mesh
model chip
  layout normal uv
  vertex -1 -1 0  0 0 -1  0 1
  vertex  1 -1 0  0 0 -1  1 1
  vertex  1  1 0  0 0 -1  1 0
  vertex -1  1 0  0 0 -1  0 0
  material
    texture chip_red clamp clamp
    texture glow
    triangle 0 1 2
    triangle 2 3 0
  frames 0.25 0.25 16 4
  animation shine 0 15 1 loop

model totem            # skinned, with a declared layout
  layout declared color
  vertex 0 0 0  255 0 0 255
  vertex 0 1 0  0 255 0 255
  vertex 1 1 0  0 0 255 128
  triangle 0 1 2
  keytimes 0 0.5
  animation raise 0 0.5 1 loop stepped
  bone base
  bone top offset 1 0 0 0  0 1 0 0  0 0 1 0  0 -1 0 1
  frame root -
  frame neck root bone top position 0 1 0 rotation 0 0 0 1
  weight base 0 1
  weight top 1 1
  weight top 2 0.5
  track neck rotation 0 0 0 1  0 0 1 0
  track neck position 0 1 0  0 2 0

model blob
  layout uv
  vertex 0 0 0 0 0
  vertex 1 0 0 1 0
  triangle 0 1 0
  keytimes 0 1
  morph position
  key 0 0 0  1 0 0
  key 0 1 0  1 1 0
  morph uv1
  key 0 0 1 0
  key 0.5 0 1 0.5

motion bounce
  keytimes 0 1
  position 0 0 0  0 1 0
  scale 1 1 1  2 2 2

collision chip_hit
  point -1 -1 0
  point  1 -1 0
  point  1  1 0
  triangle 0 1 2
collision chip_outline polygon
  point 0 0 0
  point 1 0 0
  point 1 1 0
)";

// Checks the three animated models, the motion and the collisions of the description above against
// numbers worked out by hand. Both the compiler of the text and the reader have to be right for
// them to agree.
TEST(ModelWriter, DescriptionCompilesToAFileTheReaderAccepts)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileModelDescription(kChipDescription, bytes, &error)) << error;
    cGSceneData data;
    ASSERT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();
    const sGSceneDescription& d = data.description();

    const cModel* chip = data.FindModel("chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->animation_kind, MODEL_ANIMATION_TEXTURE);
    EXPECT_EQ(data.model_vertices(*chip)->fvf, uint32_t(FVF_XYZ | FVF_NORMAL | FVF_TEX1));
    EXPECT_EQ(chip->bbox.min, cVector3d(-1, -1, 0));
    EXPECT_EQ(chip->bbox.max, cVector3d(1, 1, 0));
    ASSERT_EQ(chip->materials.size(), 1u);
    const sModelMaterial& mat = d.materials[chip->materials.first];
    EXPECT_EQ(mat.primitive_count, 2u);
    ASSERT_EQ(mat.textures.size(), 2u);
    EXPECT_STREQ(data.string(d.texture_names[mat.textures.first]), "chip_red");
    EXPECT_STREQ(data.string(d.texture_names[mat.textures.first + 1]), "glow");
    // The first texture line names its addressing, the second does not and falls back to repeat.
    EXPECT_EQ(d.texture_addresses[mat.addresses.first].u, kTextureAddressClamp);
    EXPECT_EQ(d.texture_addresses[mat.addresses.first + 1].v, kTextureAddressRepeat);
    EXPECT_EQ(d.frame_grids[chip->animation_data].columns, 4u);
    const float uvOf3[2] = {0.f, 0.f};
    // A vertex of this layout takes 32 bytes: 12 of position, 12 of normal and 8 of uv. The uv of
    // vertex 3 is therefore at byte 3 * 32 + 24 = 120, and the text gives it as 0 0.
    EXPECT_EQ(std::memcmp(data.model_vertex_data(*chip) + 3 * 32 + 24, uvOf3, 8), 0);

    const cModel* totem = data.FindModel("totem");
    ASSERT_NE(totem, nullptr);
    EXPECT_EQ(totem->animation_kind, MODEL_ANIMATION_SKELETAL);
    const sGSceneVertexData* tv = data.model_vertices(*totem);
    EXPECT_TRUE(tv->is_declared());
    // The layout has 12 bytes of position and 4 of colour. The colour bytes are stored in the
    // order of the text, red first, so blue is the byte at offset 14.
    EXPECT_EQ(tv->stride, 16u);
    EXPECT_EQ(tv->vertex(2)[12 + 2], 255);  // blue of vertex 2
    EXPECT_EQ(d.animation_sets[totem->animation_sets.first].flags, ANIMATION_SET_LOOPED | ANIMATION_SET_STEPPED);
    const sSkeleton& sk = d.skeletons[totem->animation_data];
    EXPECT_EQ(sk.bones.size(), 2u);
    // The sixteen numbers after "offset" are the matrix row by row, and the last row, 0 -1 0 1,
    // carries the translation.
    EXPECT_EQ(d.bones[sk.bones.first + 1].offset.GetTranslation(), cVector3d(0, -1, 0));
    EXPECT_EQ(d.bones[sk.bones.first + 1].weights.size(), 2u);
    const sFrame& root = d.frames[sk.frames.first];
    EXPECT_STREQ(data.string(root.frame_id), "root");
    ASSERT_EQ(root.children.size(), 1u);
    const sFrame& neck = d.frames[root.children.first];
    EXPECT_STREQ(data.string(neck.frame_id), "neck");
    EXPECT_EQ(neck.bone, 1u);
    EXPECT_EQ(root.bone, 0xFFFFFFFFu);
    // The text has two track lines for neck, one with rotations and one with positions. They end
    // up in one track, which is why both kinds of key are found through tr.
    const sBoneTrack& tr = d.bone_tracks[sk.tracks.first];
    EXPECT_EQ(tr.frame_id, neck.frame_id);
    EXPECT_EQ(d.keys4[tr.rotations.first + 1], cVector4d(0, 0, 1, 0));
    EXPECT_EQ(d.keys3[tr.positions.first + 1], cVector3d(0, 2, 0));
    EXPECT_TRUE(tr.scales.empty());

    const cModel* blob = data.FindModel("blob");
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(blob->animation_kind, MODEL_ANIMATION_MORPHING);
    const sDataOffset ch = d.morphs[blob->animation_data];
    ASSERT_EQ(ch.size(), 2u);
    const sMorphChannel& uvChannel = d.morph_channels[ch.first + 1];
    EXPECT_EQ(uvChannel.element, MORPH_ELEMENT_TEXCOORD1);
    // The second key of the second channel is the line "key 0.5 0 1 0.5", which splits into the
    // pairs (0.5, 0) and (1, 0.5).
    const sDataOffset k1 = d.morph_keys[uvChannel.first_key + 1];
    EXPECT_EQ(d.keys2[k1.first], cVector2d(0.5f, 0.f));
    EXPECT_EQ(d.keys2[k1.first + 1], cVector2d(1.f, 0.5f));

    const cMotion* bounce = data.FindMotion("bounce");
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(d.keys3[bounce->scales.first + 1], cVector3d(2, 2, 2));
    EXPECT_TRUE(bounce->rotations.empty());
    ASSERT_NE(data.FindCollision("chip_hit"), nullptr);
    EXPECT_EQ(data.FindCollision("chip_hit")->triangle_count(), 1u);
    ASSERT_NE(data.FindCollision("chip_outline"), nullptr);
    EXPECT_TRUE(data.FindCollision("chip_outline")->is_polygon());
}

// The file a description compiles to, read back.
void CompileAndRead(const char* text, cGSceneData& data)
{
    // A fatal assertion leaves just the function it stands in. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, without which they would go on with data that was never read.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileModelDescription(text, bytes, &error)) << error;
    ASSERT_TRUE(data.Read(bytes.data(), bytes.size())) << data.error();
}

TEST(ModelWriter, QuotedNamesKeepTheirBlanks)
{
    // A quoted word stands whole, blanks and "#" included, beside plain
    // words and a comment.
    const char* text =
        "model \"frame glow\"   # a model\n  layout uv\n  material\n    texture \"glow #2\" clamp clamp\n"
        "  quad -1 -1 1 1\n  frames 0.25 1 4 4\n  animation \"White Fire\" 0 3 0.5\n"
        "  animation\t\"pulse\"\t0 3 1 loop # \"not a word\"\n";
    cGSceneData data;
    ASSERT_NO_FATAL_FAILURE(CompileAndRead(text, data));
    const sGSceneDescription& d = data.description();
    const cModel* glow = data.FindModel("frame glow");
    ASSERT_NE(glow, nullptr);
    const sModelMaterial& mat = d.materials[glow->materials.first];
    // The "#" inside the quotes is part of the name, whereas the one after the closing quote of
    // the model line begins a comment.
    EXPECT_STREQ(data.string(d.texture_names[mat.textures.first]), "glow #2");
    ASSERT_EQ(glow->animation_sets.size(), 2u);
    // The numbers after the name are start, end and length. The blank inside "White Fire" must not
    // split it into two words, since that would shift all three by one place.
    const sAnimationSet& fire = d.animation_sets[glow->animation_sets.first];
    EXPECT_STREQ(data.string(fire.name), "White Fire");
    EXPECT_EQ(fire.end, 3.f);
    EXPECT_EQ(fire.length, 0.5f);
    EXPECT_FALSE(fire.is_looped());
    // This line separates its words with tabs and ends in a comment that contains quotes. Neither
    // may disturb the name or the loop flag.
    const sAnimationSet& pulse = d.animation_sets[glow->animation_sets.first + 1];
    EXPECT_STREQ(data.string(pulse.name), "pulse");
    EXPECT_TRUE(pulse.is_looped());
}

TEST(ModelWriter, QuadsAndSlicesLayOutTexturedRectangles)
{
    // A sprite showing the top left quarter of its texture, and a panel of
    // nine parts whose corners keep a border of 10 units.
    const char* text =
        "model sprite\n  layout uv\n  material\n    texture sheet clamp clamp\n"
        "  quad -20 -10 20 10  0 0 0.5 0.5  -3\n"
        "model panel\n  layout normal uv\n  material\n    texture frame\n  slice -50 -30 50 30 10 0.25\n";
    cGSceneData data;
    ASSERT_NO_FATAL_FAILURE(CompileAndRead(text, data));
    const sGSceneDescription& d = data.description();
    // Returns vertex i of a model as a flat list of floats. This suits layouts made of floats
    // alone, as both models here have: 5 for the sprite, 8 for the panel. The four bytes of a
    // colour would come out as a meaningless float.
    auto vertex = [&data](const cModel& m, size_t i) {
        const sGSceneVertexData* v = data.model_vertices(m);
        std::vector<float> f(v->stride / 4);
        std::memcpy(f.data(), data.model_vertex_data(m) + i * v->stride, v->stride);
        return f;
    };

    const cModel* sprite = data.FindModel("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->bbox.min, cVector3d(-20, -10, -3));
    EXPECT_EQ(sprite->bbox.max, cVector3d(20, 10, -3));
    const sModelMaterial& mat = d.materials[sprite->materials.first];
    EXPECT_EQ(mat.primitive_count, 2u);
    // Corners bottom left, bottom right, top right, top left; v runs down.
    const float corners[4][5] = {{-20, -10, -3, 0, 0.5f}, {20, -10, -3, 0.5f, 0.5f}, {20, 10, -3, 0.5f, 0},
                                 {-20, 10, -3, 0, 0}};
    // The lower corners carry the larger v of 0.5 and the upper ones 0, because y runs up while v
    // runs down the texture. The depth of -3 at the end of the quad line applies to all four
    // corners.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(vertex(*sprite, i), std::vector<float>(corners[i], corners[i] + 5)) << "corner " << i;

    const cModel* panel = data.FindModel("panel");
    ASSERT_NE(panel, nullptr);
    // Nine parts of two triangles each.
    EXPECT_EQ(d.materials[panel->materials.first].primitive_count, 18u);
    EXPECT_EQ(panel->bbox.min, cVector3d(-50, -30, 0));
    EXPECT_EQ(panel->bbox.max, cVector3d(50, 30, 0));
    // The first part is the top left corner: 10 units showing the outer
    // quarter of the texture; the middle part stretches the middle half.
    const std::vector<float> topLeftCorner = vertex(*panel, 3);
    EXPECT_EQ(std::vector<float>(topLeftCorner.begin(), topLeftCorner.begin() + 3), (std::vector<float>{-50, 30, 0}));
    EXPECT_EQ(std::vector<float>(topLeftCorner.begin() + 6, topLeftCorner.end()), (std::vector<float>{0, 0}));
    // Number 1 is the bottom right of the corner part, where border and middle meet: 10 units in
    // from (-50, 30) gives (-40, 20), and the texture border gives uv (0.25, 0.25).
    const std::vector<float> cornerInside = vertex(*panel, 1);
    EXPECT_EQ(std::vector<float>(cornerInside.begin(), cornerInside.begin() + 3), (std::vector<float>{-40, 20, 0}));
    EXPECT_EQ(std::vector<float>(cornerInside.begin() + 3, cornerInside.begin() + 6), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(std::vector<float>(cornerInside.begin() + 6, cornerInside.end()), (std::vector<float>{0.25f, 0.25f}));
    // Counting from zero, the middle is part 4, and its top right corner is vertex 4 * 4 + 2 = 18.
    // It lies 10 units inside (50, 30), at (40, 20), with u = 1 - 0.25.
    const std::vector<float> middleTopRight = vertex(*panel, 4 * 4 + 2);
    EXPECT_EQ(std::vector<float>(middleTopRight.begin(), middleTopRight.begin() + 3), (std::vector<float>{40, 20, 0}));
    EXPECT_EQ(std::vector<float>(middleTopRight.begin() + 6, middleTopRight.end()), (std::vector<float>{0.75f, 0.25f}));
}

TEST(ModelWriter, ToolWritesTheFileAndRefusesBadArguments)
{
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/models_chip.txt";
    const std::string out = dir + "/models_chip.gscene";
    {
        // The stream lives in a block of its own, so that it is closed and its text written out
        // before the tool opens the file.
        std::ofstream f(in);
        f << kChipDescription;
    }
    // A file left from an earlier run could make the test pass without the tool writing anything.
    std::remove(out.c_str());
    ASSERT_EQ(ModelWriterMain({in, out}), 0);
    std::ifstream f(out, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected;
    ASSERT_TRUE(CompileModelDescription(kChipDescription, expected));
    // The tool must write the same bytes that compiling in memory yields, so two compilations of
    // one text also have to give identical output.
    EXPECT_EQ(bytes, expected);

    StderrCapture capture;
    // The exit status tells the two failures apart: 2 for a wrong number of arguments, 1 for input
    // that cannot be opened.
    EXPECT_EQ(ModelWriterMain({in}), 2);
    EXPECT_EQ(ModelWriterMain({dir + "/models_missing.txt", out}), 1);
    EXPECT_NE(capture.Text().find("cannot open"), std::string::npos);
}

TEST(ModelWriter, BadDescriptionsNameTheirLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // Each text is as short as its mistake allows. Counts in the messages can be worked out: a uv
    // layout takes 3 + 2 = 5 numbers per vertex, and a slice border of 11 needs 22 units where the
    // height is 20. In the motion "0 2 2 1.5" the complaint is about key time 3, so the repeated 2
    // before it is accepted as being in order.
    const Case cases[] = {
        {"statement outside a block", "vertex 0 0 0\n", "line 1: \"vertex\" before any model"},
        {"unknown statement", "model a\n  wiggle 1\n", "line 2: \"wiggle\" is not a model statement"},
        {"vertex fields against the layout", "model a\nlayout uv\nvertex 0 0 0\n",
         "line 3: vertex: 3 numbers where the layout takes 5"},
        {"not a number", "model a\nvertex 0 zero 0\n", "line 2: vertex: \"zero\" is not a number"},
        {"colour byte out of range", "model a\nlayout color\nvertex 0 0 0 256 0 0 0\n", "0 to 255"},
        {"triangle past the vertices", "model a\nvertex 0 0 0\ntriangle 0 0 1\n", "triangle vertex 1 of 1"},
        {"unknown parent frame", "model a\nframe b nowhere\n", "line 2: frame b: parent nowhere"},
        {"weight of an unknown bone", "model a\nweight b 0 1\n", "unknown bone b"},
        {"morph keys against key times", "model a\nvertex 0 0 0\nkeytimes 0 1\nmorph position\nkey 0 0 0\n",
         "1 keys for 2 key times"},
        {"track keys against key times",
         "model a\nvertex 0 0 0\nkeytimes 0 1\nframe r -\ntrack r position 0 0 0\n", "1 keys for 2 key times"},
        {"two kinds of animation", "model a\nvertex 0 0 0\nframes 1 1 1 1\nbone b\n", "more than one kind"},
        {"0-column grid", "model a\nframes 0.5 0.5 4 0\n", "at least one column"},
        {"motion track against key times", "motion m\nkeytimes 0 1 2\nposition 0 0 0\n",
         "1 keys for 3 key times"},
        {"key times out of order", "model a\nvertex 0 0 0\nkeytimes 5 1\n",
         "line 3: keytimes: key time 1 (1) comes before the one ahead of it (5)"},
        {"motion key times out of order", "motion m\nkeytimes 0 2 2 1.5\n", "line 2: keytimes: key time 3"},
        {"collision triangle past its points", "collision c\npoint 0 0 0\ntriangle 0 1 2\n",
         "triangle point 1 of 1"},
        {"layout after vertices", "model a\nvertex 0 0 0\nlayout normal\n", "layout after the first vertex"},
        {"quad without texture coordinates", "model a\nquad 0 0 1 1\n", "quad: the layout has no texture coordinates"},
        {"quad with six numbers", "model a\nlayout uv\nquad 0 0 1 1 0 0\n", "quad: X0 Y0 X1 Y1"},
        {"slice border wider than half", "model a\nlayout uv\nslice 0 0 100 20 11 0.25\n", "fit twice"},
        {"slice texture border of a half", "model a\nlayout uv\nslice 0 0 100 20 5 0.5\n", "below 0.5"},
        {"quote left open", "model a\nlayout uv\nquad 0 0 1 1\nframes 1 1 1 1\nanimation \"White Fire 0 0 1\n",
         "line 5: a quoted word without its closing quote"},
        {"empty quoted name", "model \"\"\n", "line 1: an empty quoted word"},
        {"quote inside a word", "model a\"b\"\n", "line 1: a quote inside a word"},
        {"quoted word run into the next", "model \"a\"b\n", "line 1: a quote inside a word"},
        {"quoted name too many words", "model \"a b\" c\n", "model: 2 words where 1 to 1 are expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with some bytes in it, so the check below shows that a failed
        // compilation empties it and does not merely leave it untouched.
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        StderrCapture capture;
        EXPECT_FALSE(CompileModelDescription(c.text, bytes, &error));
        const std::string log = capture.Text();
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(error.find(c.message), std::string::npos) << "error: " << error;
        // The fault is reported twice, to the caller through the error string and to the log.
        EXPECT_NE(log.find("Error:"), std::string::npos) << log;
    }
}

// ---------------------------------------------------------------------------
// GL side: buffers filled from the checked copies, the resource type.

class GSceneGl : public ::testing::TestWithParam<GlApi> {
protected:
    // The device is opened for the API under test, and a failure here keeps the test body from
    // making GL calls without a context.
    void SetUp() override { ASSERT_TRUE(device.Open(32, 32, GetParam())) << device.LastError(); }
    // Being a member of the fixture, the device is destroyed after the locals of the test body, so
    // the scenes built there can still release their buffers while the context exists.
    cTestDevice device;
};

TEST_P(GSceneGl, SceneBuffersHoldTheFileContents)
{
    const std::vector<uint8_t> bytes = Write(FullScene());
    cMemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    // Writing leaves the position behind the last byte, so the stream is rewound before the scene
    // reads from it.
    stream.seek(0, SEEK_OFFSET_BEGIN);
    cGScene scene(stream);
    ASSERT_TRUE(scene.is_loaded());
    const cGSceneData& data = scene.data();
    ASSERT_EQ(scene.vertex_buffers().size(), data.vertex_buffers().size());
    for (size_t i = 0; i < data.vertex_buffers().size(); ++i) {
        SCOPED_TRACE(i);
        // The checked copy in main memory is the reference for the GL buffer. Sizes are counted in
        // vertices, not bytes, and a declared layout again reports 0xFFFFFFFF as its fvf.
        const sGSceneVertexData& cpu = data.vertex_buffers()[i];
        const cVertexBuffer* vb = scene.vertex_buffer(uint32_t(i));
        ASSERT_NE(vb, nullptr);
        EXPECT_EQ(vb->stride(), cpu.stride);
        EXPECT_EQ(vb->size(), cpu.count);
        EXPECT_EQ(vb->fvf(), cpu.is_declared() ? 0xFFFFFFFFu : cpu.fvf);
        ASSERT_NE(vb->data(), nullptr);
        EXPECT_EQ(std::memcmp(vb->data(), cpu.bytes.data(), cpu.bytes.size()), 0);
    }
    ASSERT_EQ(scene.index_buffers().size(), 1u);
    const cIndexBuffer* ib = scene.index_buffer(0);
    ASSERT_EQ(ib->size(), data.index_buffers()[0].size());
    // The size of an index buffer is a number of 16-bit indices, hence the factor 2 for the
    // comparison in bytes.
    EXPECT_EQ(std::memcmp(ib->data(), data.index_buffers()[0].data(), 2 * ib->size()), 0);
    EXPECT_NE(ib->gl_name(), 0u);  // static index buffers are uploaded
    const cModel* arm = scene.FindModel("arm");
    ASSERT_NE(arm, nullptr);
    // Records loaded through a cGScene point back to it, in contrast to a bare cGSceneData, where
    // the owner stays null.
    EXPECT_EQ(arm->owner, &scene);
    EXPECT_EQ(scene.FindCollision("hit")->owner, &scene);
    EXPECT_EQ(scene.FindMotion("fly")->owner, &scene);
    EXPECT_EQ(scene.model_vertex_buffer(*arm), scene.vertex_buffer(arm->vertex_buffer));

    // A refused file: no buffers, no models.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    cMemoryStream bad;
    bad.write(cut.data(), cut.size());
    bad.seek(0, SEEK_OFFSET_BEGIN);
    // The capture keeps the expected error message out of the test output.
    StderrCapture capture;
    cGScene refused(bad);
    EXPECT_FALSE(refused.is_loaded());
    EXPECT_TRUE(refused.vertex_buffers().empty());
    EXPECT_EQ(refused.FindModel("arm"), nullptr);
}

TEST_P(GSceneGl, ResourceLoadsAndKeepsItsSceneWhenTheFileTurnsBad)
{
    // One file per process: the test runs once per GL API, in parallel.
    const std::string path = ::testing::TempDir() + "/models_resource_" + std::to_string(::getpid()) + ".gscene";
    // Truncating matters for the second call, which writes a shorter file over a longer one. The
    // stream is closed when the lambda returns, so the file is complete before the resource is
    // loaded.
    auto writeFile = [&path](const std::vector<uint8_t>& b) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    const std::vector<uint8_t> bytes = Write(FullScene());
    writeFile(bytes);
    cGSceneResource res("models_resource", cResourceLoader(path, false));
    EXPECT_STREQ(res.GetType(), "gscene");
    // Creating the resource does not read the file; the scene is there only after Load.
    EXPECT_EQ(res.scene(), nullptr);
    EXPECT_TRUE(res.Load());
    // The pointer is remembered to show later that the very same scene is still in place, and not
    // an equal one loaded anew.
    cGScene* first = res.scene();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->FindModel("board"), nullptr);

    writeFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300));
    {
        StderrCapture capture;
        // Load returns true although the new file is refused, because the earlier scene remains
        // usable. The failure is visible in the log alone, so a caller cannot tell from the result
        // that the reload did not take effect.
        EXPECT_TRUE(res.Load());
        EXPECT_NE(capture.Text().find("gscene \"models_resource\" not loaded"), std::string::npos);
    }
    EXPECT_EQ(res.scene(), first);
    EXPECT_TRUE(res.Unload());
    EXPECT_EQ(res.scene(), nullptr);
    std::remove(path.c_str());
}

// Runs each GL test once per API in the list and puts the API's name into the test name, so a
// failure shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(Api, GSceneGl, ::testing::ValuesIn(AllGlApis()),
                         [](const ::testing::TestParamInfo<GlApi>& info) { return GlApiName(info.param); });

}  // namespace
