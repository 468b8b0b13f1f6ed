// The data records of kit files at their record versions: which fields each
// version holds, the older layouts without markers, compressed image rows,
// and records written and read back.
#include <zlib.h>

#include <cstring>
#include <functional>

#include "kit_reader.h"
#include "kit_records.h"
#include "support_kit.h"

namespace {

// Reads a whole record from bytes; it must take exactly all of them.
template <class T>
T ReadWhole(const std::vector<uint8_t>& bytes)
{
    T record;
    kit::KitReader in(bytes.data(), bytes.size());
    kit::Layout(in, record);
    EXPECT_TRUE(in.ok()) << in.error();
    EXPECT_EQ(in.Tell(), bytes.size());
    return record;
}

template <class T>
T RoundTrip(const T& record)
{
    return ReadWhole<T>(KitRecordBytes(record));
}

// Hand-built bytes in the file's conventions.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { b.push_back(v); return *this; }
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v)
    {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return i32(static_cast<int32_t>(w));
    }
    Bytes& str(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

kit::Key K(float x, float y)
{
    kit::Key k;
    k.x = x;
    k.y = y;
    return k;
}

// Size differences between neighbouring record versions, counted from the
// record layouts: each row says what version v holds that v - 1 does not.
TEST(KitRecords, FieldsEachVersionAdds)
{
    auto systemSize = [](uint32_t v) {
        kit::ParticleSystemRecord r;
        r.item.version = v;
        return int64_t(KitRecordBytes(r).size());
    };
    const std::pair<uint32_t, int64_t> system[] = {
        {2, 1},     // bool
        {3, 0},
        {4, 26},    // background rectangle with its marker
        {7, 1},     // bool
        {8, 1},     // bool
        {9, 40},    // i32, 2 f32; the older i32; camera and 3 f32
        {10, 375},  // f32, quaternion, f64, i32, f64, 3 f32, bool, two empty tracks of 161 bytes
        {11, 1},
        {12, 1},    // the bool of version 12 only
        {13, 3},    // that bool gone, an i32 more
        {14, -4},   // the older i32 gone
        {15, 34},   // tail configuration
        {16, 105},  // item second part: an empty texture file record (89) and 4 i32
        {17, 0},    // newer versions read like 16
    };
    for (const auto& [v, delta] : system)
        EXPECT_EQ(systemSize(v) - systemSize(v - 1), delta) << "particle system version " << v;

    auto typeSize = [](uint32_t t) {
        kit::ParticleTypeRecord r;
        r.version = t;
        return int64_t(KitRecordBytes(r).size());
    };
    const std::pair<uint32_t, int64_t> type[] = {
        {1, 5},    // i32, bool
        {2, 8},    // the weight-over-life curve becomes an interval
        {3, 5},    // picture list (12) replaced by a texture list (17)
        {5, 1},  {6, 0},  {7, 1},  {8, 1},  {9, 4},  {10, 1}, {11, 1},
        {12, 12},  // f32, f32, i32
        {13, 8},   // texture list: 2 f32
        {14, 1},  {16, 0},
        {17, 9},   // bool; the size-over-life curve becomes an interval
        {18, 20},  // i32 and a quaternion
        {19, 48},  // tail record
        {20, 8},   // empty meta list
        {21, 0},
    };
    for (const auto& [t, delta] : type)
        EXPECT_EQ(typeSize(t) - typeSize(t - 1), delta) << "particle type version " << t;

    auto paramSize = [](uint32_t p) {
        kit::ParamRecord r;
        r.version = p;
        return int64_t(KitRecordBytes(r).size());
    };
    const std::pair<uint32_t, int64_t> param[] = {{1, 0}, {2, 4}, {3, 5}, {4, 4}, {5, 12}, {6, 74}, {7, 8}, {8, 0}};
    EXPECT_EQ(paramSize(0), 13);  // marker, version, enabled, key count
    for (const auto& [p, delta] : param)
        EXPECT_EQ(paramSize(p) - paramSize(p - 1), delta) << "parameter version " << p;
}

// Older layouts and flagged fields, from bytes laid out by hand.
TEST(KitRecords, OlderLayoutsFromBytes)
{
    // A parameter record without marker: the key count, then short keys.
    {
        Bytes b;
        b.i32(3).f32(0).f32(1).u8(0).f32(0.5f).f32(2).u8(1).f32(1).f32(3).u8(0);
        const kit::ParamRecord r = ReadWhole<kit::ParamRecord>(b.b);
        EXPECT_FALSE(r.marked);
        EXPECT_EQ(r.version, 0u);
        ASSERT_EQ(r.keys.size(), 3u);
        EXPECT_FLOAT_EQ(r.keys[1].x, 0.5f);
        EXPECT_FLOAT_EQ(r.keys[2].y, 3);
    }
    // Full keys: a flag byte 1 is the flag itself, 127 brings three fields.
    {
        Bytes b;
        b.i32(kit::kParamMarker).i32(1).u8(1).i32(2);
        b.f32(0.25f).f32(4).f32(0).f32(0).f32(0).f32(0).u8(1).u8(0).u8(0);
        b.f32(0.75f).f32(8).f32(0).f32(0).f32(0).f32(0).u8(127).i32(9).f32(1).u8(1).u8(0).u8(0);
        const kit::ParamRecord r = ReadWhole<kit::ParamRecord>(b.b);
        EXPECT_TRUE(r.marked);
        ASSERT_EQ(r.keys.size(), 2u);
        EXPECT_FLOAT_EQ(r.keys[0].y, 4);
        EXPECT_FLOAT_EQ(r.keys[1].x, 0.75f);
    }
    // A tree folder without marker: the child count, both flags false.
    {
        Bytes b;
        b.str("fire").i32(100).i32(2).u8(1).str("flame").i32(200).u8(1).str("smoke").i32(300);
        const kit::TreeEntry f = ReadWhole<kit::TreeEntry>(b.b);
        EXPECT_FALSE(f.marked);
        EXPECT_FALSE(f.animated);
        EXPECT_FALSE(f.flag);
        ASSERT_EQ(f.children.size(), 2u);
        EXPECT_EQ(f.children[1].name, "smoke");
        EXPECT_EQ(f.children[1].position, 300);
    }
    // A texture file record whose third word is not the marker: the data
    // size, record version 0, the file name reported.
    {
        const std::vector<uint8_t> data = {1, 2, 3};
        const kit::CheckRecord c = kit::ComputeCheck(data.data(), data.size());
        Bytes b;
        b.str("glow.png").str("x").i32(3).raw(data).i32(9).i32(int32_t(c.length)).i32(int32_t(c.sum));
        for (uint32_t s : c.stepped)
            b.i32(int32_t(s));
        const kit::TextureFile f = ReadWhole<kit::TextureFile>(b.b);
        EXPECT_FALSE(f.marked);
        EXPECT_EQ(f.version, 0u);
        EXPECT_EQ(f.ReportedName(), "glow.png");
        EXPECT_EQ(f.data, data);
    }
    // Image rows: -1 then the row count, row length and a zlib stream of
    // 4 x 16 bytes.
    {
        std::vector<uint8_t> rows(64);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>(i % 3 == 0);
        uLongf packedSize = compressBound(64);
        std::vector<uint8_t> packed(packedSize);
        ASSERT_EQ(compress(packed.data(), &packedSize, rows.data(), 64), Z_OK);
        packed.resize(packedSize);
        Bytes b;
        b.i32(-1).i32(4).i32(16).i32(int32_t(packedSize)).raw(packed);
        const kit::ImageSupport s = ReadWhole<kit::ImageSupport>(b.b);
        EXPECT_EQ(s.rows, 4);
        EXPECT_EQ(s.rowLength, 16);
        EXPECT_EQ(s.bytes, rows);
        // Rows that inflate to less than they declare are damage.
        Bytes short4;
        short4.i32(-1).i32(5).i32(16).i32(int32_t(packedSize)).raw(packed);
        kit::ImageSupport damaged;
        EXPECT_FALSE(kit::ReadRecordAt(short4.b.data(), short4.b.size(), 0, damaged));
    }
    // A folder data record of a version above 3 reads as version 1.
    {
        kit::FolderDataRecord r;
        r.item.name = "f";
        std::vector<uint8_t> bytes = KitRecordBytes(r);
        const size_t versionAt = 4 + 2 + 1 + 4;  // item prefix, marker
        bytes[versionAt] = 7;
        const kit::FolderDataRecord read = ReadWhole<kit::FolderDataRecord>(bytes);
        EXPECT_EQ(read.version, 1u);
        EXPECT_EQ(read.item.name, "f");
    }
}

// A list of its smallest possible elements, ending the data, still fits the
// count check (each element's least size is not overestimated).
TEST(KitRecords, ListsOfTheSmallestElementsFit)
{
    kit::PictureList pictures;
    pictures.files.resize(3);
    for (kit::TextureFile& f : pictures.files)
        f.marked = false;
    EXPECT_EQ(RoundTrip(pictures).files.size(), 3u);

    kit::TrackProperty property;
    property.arrays.resize(3);
    EXPECT_EQ(RoundTrip(property).arrays.size(), 3u);

    kit::ParamRecord curve;
    curve.keys.resize(3);
    EXPECT_EQ(RoundTrip(curve).keys.size(), 3u);

    kit::TreeEntry tree;
    tree.isFolder = true;
    tree.children.resize(3);
    EXPECT_EQ(RoundTrip(tree).children.size(), 3u);

    kit::MetaList meta;
    meta.metas.resize(3);
    for (kit::MetaRecord& m : meta.metas)
        m.version = 0;
    EXPECT_EQ(RoundTrip(meta).metas.size(), 3u);

    kit::TextureBlock block;
    block.lists.resize(3);
    EXPECT_EQ(RoundTrip(block).lists.size(), 3u);

    kit::ShapeList shapes;
    shapes.shapes.resize(3);
    for (kit::ShapeRecord& sh : shapes.shapes) {
        sh.marked = false;
        sh.version = 0;
        sh.size.param.marked = false;
    }
    EXPECT_EQ(RoundTrip(shapes).shapes.size(), 3u);
}

// A particle system with two particle types at many record versions comes
// back with what the particle model takes from it.
TEST(KitRecords, ParticleSystemsAtTheirVersions)
{
    for (uint32_t v : {1u, 3u, 4u, 9u, 10u, 12u, 13u, 15u, 16u}) {
        for (uint32_t t : {0u, 2u, 3u, 6u, 13u, 16u, 17u, 20u}) {
            for (uint32_t p : {0u, 1u, 4u, 7u}) {
                SCOPED_TRACE("system " + std::to_string(v) + " type " + std::to_string(t) + " param " +
                             std::to_string(p));
                kit::ParticleSystemRecord r;
                r.item.version = v;
                r.item.name = "entry";
                r.emitterName = "Effect";
                r.seed = 99;
                r.duration = 1500;
                r.loop = true;
                r.random = true;
                r.types.resize(2);
                for (kit::ParticleTypeRecord& type : r.types) {
                    type.version = t;
                    type.name = "spark";
                    type.intense = true;
                    type.alongMotion = true;
                    type.maxParticles = 300;
                    if (t < 3) {
                        type.pictures.files.resize(1);
                        type.pictures.files[0].name = "spark.png";
                    } else {
                        kit::TextureEntry e;
                        e.name = "spark";
                        e.size = {32, 8};
                        e.uv[2] = 0.5f;
                        type.textures.entries = {e, kit::TextureEntry()};
                    }
                    for (kit::ParamRecord* c : {&type.rate, &type.life.interval.param, &type.sizeLife.param}) {
                        c->version = p;
                        c->marked = p != 0;
                        c->keys = {K(0, 10), K(1, 20)};
                    }
                    type.life.interval.second = {K(0, 30)};
                    type.sizeLife.second = {K(0, 2)};
                }
                r.factors[kit::kFactorRate].keys = {K(0, 2)};
                r.shape.active = kit::kShapeCircle;
                r.shape.shapes.resize(1);
                r.shape.shapes[0].id = kit::kShapeCircle;
                r.shape.shapes[0].outward = true;

                const kit::ParticleSystemRecord b = RoundTrip(r);
                EXPECT_EQ(b.item.name, "entry");
                EXPECT_EQ(b.emitterName, "Effect");
                EXPECT_EQ(b.seed, 99u);
                EXPECT_FLOAT_EQ(b.duration, 1500);
                EXPECT_TRUE(b.loop);
                EXPECT_TRUE(b.random);
                ASSERT_EQ(b.types.size(), 2u);
                const kit::ParticleTypeRecord& type = b.types[1];
                EXPECT_EQ(type.name, "spark");
                EXPECT_TRUE(type.intense);
                EXPECT_TRUE(type.alongMotion);
                EXPECT_EQ(type.maxParticles, 300);
                if (t < 3) {
                    ASSERT_EQ(type.pictures.files.size(), 1u);
                    EXPECT_EQ(type.pictures.files[0].name, "spark.png");
                } else {
                    ASSERT_EQ(type.textures.entries.size(), 2u);
                    EXPECT_EQ(type.textures.entries[0].name, "spark");
                    EXPECT_FLOAT_EQ(type.textures.entries[0].uv[2], 0.5f);
                    EXPECT_EQ(type.textures.entries[0].size.width, t >= 16 ? 32 : 0);
                }
                ASSERT_EQ(type.rate.keys.size(), 2u);
                EXPECT_FLOAT_EQ(type.rate.keys[1].y, 20);
                EXPECT_EQ(type.life.interval.second.size(), 1u);
                // Before type version 17 the size-over-life curve has no second list.
                EXPECT_EQ(type.sizeLife.second.size(), t >= 17 ? 1u : 0u);
                EXPECT_EQ(b.factors[kit::kFactorRate].keys.size(), 1u);
                ASSERT_NE(b.shape.Active(), nullptr);
                EXPECT_TRUE(b.shape.Active()->outward);
            }
        }
    }
}

// Every shape, tracks with every node and key kind, meta lists, and folder
// data with children of every kind survive writing and reading.
TEST(KitRecords, ShapesTracksMetaAndFolders)
{
    std::vector<uint8_t> mask(3 * 5);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<uint8_t>(i & 1);
    struct ShapeCase {
        uint32_t id, version;
    };
    for (const ShapeCase c : std::vector<ShapeCase>{{0, 3}, {1, 0}, {1, 3}, {2, 3}, {3, 3}, {4, 0}, {5, 0}, {5, 3},
                                                    {6, 0}, {6, 1}, {6, 3}, {7, 0}, {7, 3}, {8, 3}}) {
        SCOPED_TRACE("shape " + std::to_string(c.id) + " version " + std::to_string(c.version));
        kit::ShapeList list;
        list.active = c.id;
        list.shapes.resize(2);
        list.shapes[0].id = (c.id + 1) % 9;  // not the active one
        kit::ShapeRecord& s = list.shapes[1];
        s.id = c.id;
        s.version = c.version;
        s.marked = c.version != 0;
        s.size.param.keys = {K(0, 40)};
        s.outline = true;
        s.width = 20;
        s.height = 10;
        s.lineValue = 5;
        s.file.name = "shape.png";
        s.hasColors = true;
        s.hasSupport = true;
        s.support.form = c.version == 3 ? -2 : 0;
        s.support.rows = 3;
        s.support.rowLength = 5;
        s.support.bytes = mask;
        if (c.version < 2)
            s.colors.assign(15, 0xFF00FF00u);
        else
            s.rgb.assign(45, 7);
        const kit::ShapeList b = RoundTrip(list);
        const kit::ShapeRecord* a = b.Active();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->version, c.version);
        EXPECT_EQ(a->size.param.keys.size(), 1u);
        if (c.id >= kit::kShapeCircle && c.id <= kit::kShapeRectangle) {
            EXPECT_TRUE(a->outline);
        }
        if (c.id == kit::kShapeRectangle) {
            EXPECT_EQ(a->height, 10);
        }
        if (c.id >= kit::kShapeImage) {
            EXPECT_EQ(a->file.name, "shape.png");
        }
        if ((c.id == kit::kShapeImage || c.id == kit::kShapeFont) && c.version != 0) {
            EXPECT_EQ(a->support.bytes, mask);
        }
        if (c.id == kit::kShapeImage && c.version != 0) {
            EXPECT_EQ(c.version < 2 ? a->colors.size() : a->rgb.size(), c.version < 2 ? 15u : 45u);
        }
    }

    kit::TrackRecord track;
    track.nodes.resize(4);
    track.nodes[0] = {1, 1, {}};
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        kit::TrackProperty p;
        p.arrays.push_back({kind, 2});
        track.nodes[0].properties.push_back(p);
    }
    track.nodes[1] = {1, 4, {}};
    track.nodes[2] = {2, 0, {kit::TrackProperty{{{kit::kKeysRotation, 3}}}}};
    track.nodes[3] = {1, 3, {kit::TrackProperty{{{kit::kKeysPosition, 1}, {kit::kKeysMaskFeather, 1}}}}};
    const kit::TrackRecord t = RoundTrip(track);
    ASSERT_EQ(t.nodes.size(), 4u);
    EXPECT_EQ(t.nodes[0].properties.size(), 7u);
    EXPECT_EQ(t.nodes[0].properties[2].arrays[0].kind, uint32_t(kit::kKeysPosition));
    EXPECT_TRUE(t.nodes[1].properties.empty());
    ASSERT_EQ(t.nodes[2].properties.size(), 1u);
    EXPECT_EQ(t.nodes[2].properties[0].arrays[0].keyCount, 3);
    EXPECT_EQ(t.nodes[3].properties[0].arrays.size(), 2u);

    kit::MetaList meta;
    meta.version = 2;
    meta.metas.resize(3);
    meta.metas[0].version = 0;
    meta.metas[1].hasFirst = meta.metas[1].hasThird = true;
    meta.metas[1].third.keys = {K(0, 1)};
    meta.metas[2].hasSecond = true;
    const kit::MetaList m = RoundTrip(meta);
    ASSERT_EQ(m.metas.size(), 3u);
    EXPECT_TRUE(m.metas[1].hasThird);
    EXPECT_EQ(m.metas[1].third.keys.size(), 1u);
    EXPECT_TRUE(m.metas[2].hasSecond);

    for (uint32_t w : {1u, 2u, 3u}) {
        SCOPED_TRACE("folder version " + std::to_string(w));
        kit::FolderDataRecord folder;
        folder.version = w;
        folder.item.name = "Effect";
        folder.body.tracks[0] = track;
        folder.second.metaFlag = 1;
        folder.second.meta = meta;
        folder.flags[1] = true;
        folder.childKinds = {kit::kChildSystem, kit::kChildWind, kit::kChildFolder, kit::kChildObstacle,
                             kit::kChildSystem};
        folder.systems.resize(2);
        folder.systems[1].emitterName = "second";
        folder.folders.resize(1);
        folder.folders[0].item.name = "inner";
        folder.obstacles.resize(1);
        folder.winds.resize(1);
        folder.winds[0].body.version = 0;
        const kit::FolderDataRecord f = RoundTrip(folder);
        EXPECT_EQ(f.item.name, "Effect");
        EXPECT_TRUE(f.flags[1]);
        EXPECT_EQ(f.childKinds, folder.childKinds);
        ASSERT_EQ(f.systems.size(), 2u);
        EXPECT_EQ(f.systems[1].emitterName, "second");
        EXPECT_EQ(f.folders[0].item.name, "inner");
        EXPECT_EQ(f.body.tracks[0].nodes.size(), w >= 2 ? 4u : 0u);
    }

    // A folder child of an unknown kind is damage.
    kit::FolderDataRecord folder;
    folder.childKinds = {kit::kChildSystem};
    folder.systems.resize(1);
    std::vector<uint8_t> bytes = KitRecordBytes(folder);
    const size_t kindAt = 4 + 1 + 1 + 4 + 4 + 2 + 4;
    bytes[kindAt] = 9;
    kit::FolderDataRecord damaged;
    std::string error;
    EXPECT_FALSE(kit::ReadRecordAt(bytes.data(), bytes.size(), 0, damaged, &error));
    EXPECT_NE(error.find("unknown folder child kind 9"), std::string::npos);
}

}  // namespace
