#pragma once
// The records of a particle-kit file ("ptc") and their byte layout.
//
// One description of every record serves both directions: each Layout
// function walks a record's fields in file order through an archive, which
// either reads them (kit::KitReader, kit_reader.h) or writes them (the kit
// file writer of tools/ptcwriter).  Conditions on record versions and the
// optional markers of older layouts are decided in one place, so what the
// writer produces is what the reader takes.
//
//     kit::KitReader in(bytes, size);
//     in.Seek(position);
//     kit::ParticleSystemRecord system;
//     kit::Layout(in, system);
//     if (!in.ok()) ... in.error() says what was wrong and where
//
// The records keep the fields the kit's particle model uses (see
// particle_model.md beside the library) and what is needed to write the same
// layout again; every other field is read past ("Pad") and written with its
// default.
//
// An archive A provides:
//   static constexpr bool kReading;
//   void u8(uint8_t&), b(bool&), u32(uint32_t&), i32(int32_t&), f32(float&),
//        f64(double&), str(std::string&);
//   void raw(std::vector<uint8_t>& bytes, uint64_t size);    // size bytes
//   void zlib(std::vector<uint8_t>& bytes, uint64_t size);   // u32 length + stream
//   bool Count(int64_t n, uint64_t minBytesEach);  // reading: n fits the rest
//   bool Enter();  void Leave();                   // nesting depth guard
//   bool ok() const;  void Fail(const std::string& what);
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Magic numbers and markers.
constexpr uint32_t kFileMagic = 0x05554942;     // bytes 42 49 55 05
constexpr uint32_t kOldFileMagic = 0x05425071;  // bytes 71 50 42 05: no data position
constexpr int32_t kFolderMarker = 1789352;      // folders, folder data, background rectangles
constexpr uint32_t kTextureFileMarker = 0x95746712;
constexpr int32_t kTextureListMarker = static_cast<int32_t>(0x97492116u);
constexpr int32_t kParamMarker = 0x6289FE31;
constexpr uint32_t kShapeMarker = 9835603;
constexpr uint8_t kKeyExtendedFlag = 127;

// The newest record versions; newer ones read like these.
constexpr uint32_t kNewestSystemVersion = 16;
constexpr uint32_t kNewestTypeVersion = 20;
constexpr uint32_t kNewestParamVersion = 7;
constexpr uint32_t kNewestTextureFileVersion = 3;
constexpr uint32_t kNewestShapeVersion = 3;
constexpr int32_t kNewestItemVersion = 5;
constexpr uint32_t kNewestHeaderVersion = 6;

// Largest decompressed block (image rows, pixel colours) a record may hold.
constexpr uint64_t kMaxInflatedBytes = 16u << 20;

struct Point {
    int32_t x = 0, y = 0;
};
struct Size {
    int32_t width = 0, height = 0;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// --- Texture files -----------------------------------------------------------

// The check record of a texture file: its length, byte sum and stepped sums.
struct CheckRecord {
    uint32_t length = 0;
    uint32_t sum = 0;
    uint32_t stepped[8] = {};
    bool operator==(const CheckRecord& o) const;
};
// The check record of these bytes: for step k (1..8) the bytes, zero-padded
// to a multiple of 2k, are taken in blocks of 2k; each block adds the sum of
// its first k bytes minus the sum of its last k (32-bit wrap-around).
CheckRecord ComputeCheck(const uint8_t* data, size_t size);

// One texture file, embedded or only named.
struct TextureFile {
    std::string name;        // the file name the file's records refer to
    std::string second;
    bool marked = true;      // false: the older layout (record version 0)
    uint32_t version = kNewestTextureFileVersion;
    std::string reported;    // the name the kit reports; empty: `name`
    std::string fourth, fifth;
    std::vector<uint8_t> data;
    Size frame{-1, 0};       // version > 1
    Rect rect;               // version > 1

    const std::string& ReportedName() const { return reported.empty() ? name : reported; }
};

// A list of texture files.
struct PictureList {
    uint32_t first = 0, second = 0;
    std::vector<TextureFile> files;
};

// --- Curves ------------------------------------------------------------------

// One key of a curve: the key point (x, y) and its two handles.
struct Key {
    float x = 0, y = 0;
    float handles[4] = {};
};

// A keyed curve.
struct ParamRecord {
    bool marked = true;      // false: the older layout, key count first (version 0)
    uint32_t version = kNewestParamVersion;
    bool enabled = true;
    std::vector<Key> keys;
};

// A curve and a second key list: values lie between the two.
struct ParamInterval {
    ParamRecord param;
    std::vector<Key> second;  // in the key form of `param`
};

struct MinMax {
    ParamInterval interval;
    float low = 0, high = 0;
};

// --- Tracks and meta data ----------------------------------------------------

// A key array of a track property.  Its leading word names the kind of its
// keys: 0 plain, 1 anchor, 2 position, 3 rotation, 4 opacity, 5 mask
// feather (plain keys; any other value reads as plain).
enum KeyArrayKind : uint32_t { kKeysPlain, kKeysAnchor, kKeysPosition, kKeysRotation, kKeysOpacity, kKeysMaskFeather };
struct KeyArray {
    uint32_t kind = kKeysPlain;
    int32_t keyCount = 0;  // keys are written with default values
};
struct TrackProperty {
    std::vector<KeyArray> arrays;
};
// A node of a track's possibility list: a possibility (kind 1; types 1, 2 and
// 3 carry properties, the others nothing) or a property (one entry).
struct PossibilityNode {
    int32_t kind = 1;
    int32_t type = 0;
    std::vector<TrackProperty> properties;
};
struct TrackRecord {
    std::vector<PossibilityNode> nodes;
};

struct MetaRecord {
    int32_t version = 1;
    bool hasFirst = false, hasSecond = false, hasThird = false;  // version > 0
    MinMax first, second;
    ParamRecord third;
};
struct MetaList {
    int32_t version = 0;
    std::vector<MetaRecord> metas;
};

// --- Emitter shapes ----------------------------------------------------------

enum ShapeId : uint32_t {
    kShapePoint, kShapeLine, kShapeCircle, kShapeEllipse, kShapeSquare, kShapeRectangle,
    kShapeImage, kShapeFont, kShapeModel
};

// Rows of bytes (an image mask) in compressed (-1, -2) or plain (0) form.
struct ImageSupport {
    int32_t form = -1;
    int32_t extra = 0;      // form -2
    int32_t rows = 0;
    int32_t rowLength = 0;
    std::vector<uint8_t> bytes;  // rows x rowLength
};

struct ShapeRecord {
    uint32_t id = kShapePoint;
    bool marked = true;      // false: older layout, the version word alone
    uint32_t version = kNewestShapeVersion;
    ParamInterval size;      // over the emitter's time
    bool outline = false;    // circle, ellipse, square, rectangle
    bool outward = false;
    bool ellipseFlag = false;
    int32_t lineValue = 0;   // line, version != 0
    int32_t width = 0, height = 0;  // rectangle
    bool imageFlag = false, hasColors = false;  // image, font
    TextureFile file;        // image, font, model
    bool hasSupport = false;
    ImageSupport support;
    std::vector<uint32_t> colors;  // image, version < 2: one word per pixel
    std::vector<uint8_t> rgb;      // image, version >= 2: three bytes per pixel
};

struct ShapeList {
    uint32_t active = kShapePoint;
    std::vector<ShapeRecord> shapes;
    const ShapeRecord* Active() const;
};

// --- Particle types ----------------------------------------------------------

struct TextureEntry {
    std::string name;
    std::string extra1, extra2;       // marked lists
    Size size;                        // type version >= 16
    Rect rect;                        // type version >= 16
    float uv[4] = {0, 0, 1, 1};       // left, top, right, bottom
};
struct TextureList {
    bool ownPictures = false;
    bool marked = true;
    std::vector<TextureEntry> entries;
    PictureList pictures;  // when ownPictures
};

struct ParticleTypeRecord {
    uint32_t version = kNewestTypeVersion;
    std::string name;
    bool enabled = true;          // version >= 7
    bool intense = false;
    bool randomFrame = false;
    bool alongMotion = false;
    int32_t maxParticles = 0;
    MetaList meta;                // version >= 20
    PictureList pictures;         // version < 3: the type's textures
    TextureList textures;         // version >= 3

    ParamRecord rate;
    MinMax life, size, speed, weight, spin, angle, direction;
    ParamInterval speedLife;
    ParamInterval weightLife;     // version <= 1: only its curve
    ParamInterval sizeLife;       // version <= 16: only its curve
    ParamRecord red, green, blue, alpha;
    ParamRecord spinLife, spare;
    ShapeList shape;
    ParamInterval tail[2];
};

// --- Emitters and folders ----------------------------------------------------

struct ItemPrefix {
    uint32_t version = kNewestSystemVersion;
    std::string name;
    bool flag = false;
};

struct BackgroundRect {
    bool marked = true;
};

struct ItemBody {  // first half of an item record
    int32_t version = kNewestItemVersion;
    TrackRecord tracks[2];  // version >= 2
    BackgroundRect background;
    PictureList pictures;
};
struct ItemSecond {  // second half of an item record
    TextureFile file;
    int32_t metaFlag = 0;  // > 0: a meta list follows
    MetaList meta;
};

// What the first curves of a particle-system record scale over the emitter's
// time; the curves after them are not used.
enum Factor {
    kFactorSize, kFactorRate, kFactorLife, kFactorSpeed, kFactorWeight, kFactorSpin, kFactorVisibility,
    kFactorDirection, kFactorCount
};

struct ParticleSystemRecord {
    ItemPrefix item;
    std::string emitterName;
    uint32_t seed = 0;
    float duration = 1000;   // milliseconds
    bool loop = false;
    bool random = false;
    BackgroundRect background;  // version >= 4
    PictureList pictures;
    TrackRecord tracks[2];   // version >= 10
    std::vector<ParticleTypeRecord> types;
    ParamRecord factors[11];  // the first kFactorCount by Factor
    ParamInterval intervals[2];
    ShapeList shape;
    ItemSecond second;       // version >= 16
};

struct ObstacleRecord {
    ItemPrefix item;
    ItemBody body;
    ItemSecond second;
};
using WindRecord = ObstacleRecord;

enum FolderChildKind : uint8_t { kChildSystem, kChildFolder, kChildObstacle, kChildWind };

struct FolderDataRecord {
    ItemPrefix item;
    bool marked = true;       // false: the child count alone, flags false
    uint32_t version = 1;     // above 3 is taken as 1
    ItemBody body;            // 2 <= version <= 3
    ItemSecond second;        // version 3
    bool flags[2] = {false, false};
    std::vector<uint8_t> childKinds;  // in file order
    std::vector<ParticleSystemRecord> systems;
    std::vector<FolderDataRecord> folders;
    std::vector<ObstacleRecord> obstacles;
    std::vector<WindRecord> winds;
};

// --- The container -----------------------------------------------------------

struct AtlasInfo {
    std::string file;
    Size size;
};

struct FileHeader {
    uint32_t magic = kFileMagic;
    std::string version = "1.45 (release)";
    uint32_t headerVersion = kNewestHeaderVersion;
    bool flagA = false;
    bool texturesIncluded = false;
    int32_t valueC = 0;
    int32_t treePosition = 0;
    int32_t valueL2 = 0;
    int32_t texturePosition = 0;
    int32_t valueL4 = 0;
    bool flagD = false;               // header version != 0
    std::string atlasText;            // header version > 3
    std::vector<AtlasInfo> atlases;
    bool flagF = false;               // header version > 4
    uint32_t identifier = 0;          // header version > 5; 0 = none
};

// Whether the version text is one the kit accepts ("1.18 (release)" to
// "1.45 (release)").
bool IsAcceptedVersion(const std::string& version);

// An entry of the file's tree: an emitter (position of its particle-system
// record) or a folder (position of its folder data record, and children).
struct TreeEntry {
    bool isFolder = false;
    std::string name;
    int32_t position = 0;
    bool marked = true;  // folders: false is the older layout (child count first)
    bool animated = false;
    bool flag = false;
    std::vector<TreeEntry> children;
};

struct TextureBlock {
    std::vector<PictureList> lists;
};

// --- Layout ------------------------------------------------------------------

// Fields read past and written with their default.
template <class A> void PadU8(A& a, uint8_t v = 0) { a.u8(v); }
template <class A> void PadBool(A& a, bool v = false) { a.b(v); }
template <class A> void PadU32(A& a, uint32_t v = 0) { a.u32(v); }
template <class A> void PadI32(A& a, int32_t v = 0) { a.i32(v); }
template <class A> void PadF32(A& a, float v = 0) { a.f32(v); }
template <class A> void PadF64(A& a, double v = 0) { a.f64(v); }
template <class A> void PadStr(A& a, std::string v = std::string()) { a.str(v); }
template <class A> void PadF32s(A& a, int n) { for (int i = 0; i < n; ++i) PadF32(a); }
template <class A> void PadF64s(A& a, int n) { for (int i = 0; i < n; ++i) PadF64(a); }
template <class A> void PadI32s(A& a, int n) { for (int i = 0; i < n; ++i) PadI32(a); }
template <class A> void PadBools(A& a, int n) { for (int i = 0; i < n; ++i) PadBool(a); }
template <class A> void PadQuaternion(A& a) { PadF32s(a, 3); PadF32(a, 1); }
template <class A> void PadPoint(A& a) { PadI32s(a, 2); }
template <class A> void PadRect(A& a) { PadI32s(a, 4); }
// f32, quaternion, f64, i32, f64, 3 x f32: a block particle systems and item
// records share.
template <class A>
void PadPlacement(A& a)
{
    PadF32(a);
    PadQuaternion(a);
    PadF64(a);
    PadI32(a);
    PadF64(a);
    PadF32s(a, 3);
}

// n elements of a list whose count was already read or written: reading
// replaces the list (each element must take at least minBytes); writing
// writes the list as it is.
template <class A, class T, class F>
void Sequence(A& a, std::vector<T>& items, int64_t n, uint64_t minBytes, F&& each)
{
    if (A::kReading) {
        items.clear();
        if (!a.Count(n, minBytes))
            return;
        for (int64_t i = 0; i < n && a.ok(); ++i) {
            items.emplace_back();
            each(items.back());
        }
    } else {
        for (T& item : items)
            each(item);
    }
}

// A list preceded by its i32 count.
template <class A, class T, class F>
void Counted(A& a, std::vector<T>& items, uint64_t minBytes, F&& each)
{
    int32_t n = static_cast<int32_t>(items.size());
    a.i32(n);
    Sequence(a, items, n, minBytes, each);
}

template <class A> void Layout(A& a, Size& s) { a.i32(s.width); a.i32(s.height); }
template <class A> void Layout(A& a, Rect& r) { a.i32(r.left); a.i32(r.top); a.i32(r.right); a.i32(r.bottom); }

template <class A>
void CheckLayout(A& a, const std::vector<uint8_t>& data)
{
    const CheckRecord expected = ComputeCheck(data.data(), data.size());
    CheckRecord r = A::kReading ? CheckRecord() : expected;
    int32_t n = 9;
    a.i32(n);
    if (A::kReading && n < 9) {
        a.Fail("texture check record shorter than its sums");
        return;
    }
    a.u32(r.length);
    a.u32(r.sum);
    for (uint32_t& s : r.stepped)
        a.u32(s);
    if (A::kReading && a.Count(int64_t(n) - 9, 4)) {
        for (int32_t i = 9; i < n && a.ok(); ++i)
            PadU32(a);
    }
    if (A::kReading && a.ok() && !(r == expected))
        a.Fail("texture check record does not match the texture's bytes");
}

template <class A>
void Layout(A& a, TextureFile& r)
{
    a.str(r.name);
    a.str(r.second);
    uint32_t first = r.marked ? kTextureFileMarker : static_cast<uint32_t>(r.data.size());
    a.u32(first);
    uint64_t size = first;
    if (A::kReading)
        r.marked = first == kTextureFileMarker;
    if (r.marked) {
        a.u32(r.version);
        a.str(r.reported);
        if (r.version != 0) {
            a.str(r.fourth);
            a.str(r.fifth);
        }
        uint32_t s = static_cast<uint32_t>(r.data.size());
        a.u32(s);
        size = s;
    } else {
        r.version = 0;
        r.reported = r.name;
    }
    a.raw(r.data, size);
    if (r.version > 1) {
        Layout(a, r.frame);
        Layout(a, r.rect);
    }
    if (r.version > 2)
        PadU32(a, r.frame.width != -1 ? 18u : 0xFFFFFFFFu);
    CheckLayout(a, r.data);
}

template <class A>
void Layout(A& a, PictureList& r)
{
    a.u32(r.first);
    a.u32(r.second);
    Counted(a, r.files, 50, [&](TextureFile& f) { Layout(a, f); });
}

// Keys in the full form (version != 0) or the short form (x, y, flag).
template <class A>
void KeyLayout(A& a, Key& k, bool full)
{
    a.f32(k.x);
    a.f32(k.y);
    if (!full) {
        PadBool(a);
        return;
    }
    for (float& h : k.handles)
        a.f32(h);
    uint8_t flag = 0;
    a.u8(flag);
    if (flag == kKeyExtendedFlag) {
        PadU32(a);
        PadF32(a);
        PadBool(a);
    }
    PadBools(a, 2);
}

template <class A>
void Layout(A& a, ParamRecord& r)
{
    int32_t first = r.marked ? kParamMarker : static_cast<int32_t>(r.keys.size());
    a.i32(first);
    if (A::kReading)
        r.marked = first == kParamMarker;
    int32_t n = first;
    if (r.marked) {
        a.u32(r.version);
        if (r.version >= 2)
            PadI32(a);
        a.b(r.enabled);
        if (r.version >= 3) {
            PadF32(a);
            PadBool(a);
        }
        n = static_cast<int32_t>(r.keys.size());
        a.i32(n);
    } else {
        r.version = 0;
        r.enabled = true;
    }
    const bool full = r.version != 0;
    Sequence(a, r.keys, n, full ? 27 : 9, [&](Key& k) { KeyLayout(a, k, full); });
    if (r.version >= 4)
        PadI32(a);
    if (r.version >= 5) {
        PadI32(a);
        PadPoint(a);
    }
    if (r.version >= 6) {
        for (int i = 0; i < 3; ++i)
            PadPoint(a);
        PadF32s(a, 6);
        PadPoint(a);
        PadPoint(a);
        PadI32s(a, 2);
        PadBools(a, 2);
    }
    if (r.version >= 7)
        PadF32s(a, 2);
}

template <class A>
void Layout(A& a, ParamInterval& r)
{
    Layout(a, r.param);
    const bool full = r.param.version != 0;
    Counted(a, r.second, full ? 27 : 9, [&](Key& k) { KeyLayout(a, k, full); });
    PadI32(a);
}

template <class A>
void Layout(A& a, MinMax& r)
{
    Layout(a, r.interval);
    a.f32(r.low);
    a.f32(r.high);
}

template <class A>
void KeyOfKind(A& a, uint32_t kind)
{
    PadU32(a);
    PadI32(a);
    PadF64(a);
    PadBool(a);
    switch (kind) {
    case kKeysAnchor:
        PadF64s(a, 3);
        break;
    case kKeysPosition:
        PadF64s(a, 3);
        PadF64s(a, 6);
        PadBool(a);
        break;
    case kKeysRotation:
        PadF64(a);
        PadQuaternion(a);
        break;
    case kKeysOpacity:
        PadF64(a);
        PadI32(a);
        break;
    default:
        break;
    }
}

template <class A>
void Layout(A& a, KeyArray& r)
{
    a.u32(r.kind);
    PadF64s(a, 3);
    PadBool(a);
    a.i32(r.keyCount);
    PadI32(a);
    if (!a.Count(r.keyCount, 17))
        return;
    for (int32_t i = 0; i < r.keyCount && a.ok(); ++i)
        KeyOfKind(a, r.kind);
    PadStr(a);
    if (r.kind == kKeysPosition) {
        PadBool(a);
    } else if (r.kind == kKeysMaskFeather) {
        PadF64(a);
        PadBools(a, 2);
    }
}

template <class A>
void Layout(A& a, TrackProperty& r)
{
    PadI32(a);
    PadStr(a);
    PadBool(a);
    Counted(a, r.arrays, 38, [&](KeyArray& k) { Layout(a, k); });
}

template <class A>
void Layout(A& a, TrackRecord& r)
{
    PadU32(a);
    PadU32(a);
    PadU32(a);
    PadI32(a);
    PadU32(a);
    PadBools(a, 5);
    PadI32(a);
    PadStr(a);
    PadStr(a);
    PadF64s(a, 2);
    PadBools(a, 2);
    PadI32(a);
    PadF32(a);
    PadF64s(a, 4);
    Counted(a, r.nodes, 8, [&](PossibilityNode& node) {
        a.i32(node.kind);
        a.i32(node.type);
        if (node.kind == 1) {
            if (node.type == 1 || node.type == 2 || node.type == 3)
                Counted(a, node.properties, 10, [&](TrackProperty& p) { Layout(a, p); });
            else if (A::kReading)
                node.properties.clear();
        } else {
            Sequence(a, node.properties, 1, 10, [&](TrackProperty& p) { Layout(a, p); });
        }
    });
    PadF64s(a, 8);
    PadI32(a);
}

template <class A>
void Layout(A& a, MetaRecord& r)
{
    a.i32(r.version);
    PadStr(a);
    PadI32(a);
    PadBool(a);
    PadI32(a);
    PadF32(a);
    PadStr(a);
    if (r.version <= 0)
        return;
    a.b(r.hasFirst);
    if (r.hasFirst) {
        Layout(a, r.first);
        PadI32(a);
    }
    a.b(r.hasSecond);
    if (r.hasSecond) {
        Layout(a, r.second);
        PadI32(a);
    }
    a.b(r.hasThird);
    if (r.hasThird) {
        Layout(a, r.third);
        PadI32(a);
    }
}

template <class A>
void Layout(A& a, MetaList& r)
{
    a.i32(r.version);
    if (r.version > 0)
        PadI32(a);
    Counted(a, r.metas, 19, [&](MetaRecord& m) { Layout(a, m); });
}

template <class A>
void Layout(A& a, ImageSupport& r)
{
    int32_t first = r.form < 0 ? r.form : r.rows;
    a.i32(first);
    if (A::kReading)
        r.form = first == -1 || first == -2 ? first : 0;
    if (r.form == -2)
        a.i32(r.extra);
    if (r.form < 0)
        a.i32(r.rows);
    else if (A::kReading)
        r.rows = first;
    a.i32(r.rowLength);
    if (r.rows < 0 || r.rowLength < 0) {
        a.Fail("image rows with a negative count or length");
        return;
    }
    if (r.rows == 0 || r.rowLength == 0)
        return;
    const uint64_t total = uint64_t(r.rows) * uint64_t(r.rowLength);
    if (r.form < 0)
        a.zlib(r.bytes, total);
    else
        a.raw(r.bytes, total);
}

template <class A>
void ShapeLayout(A& a, ShapeRecord& r)
{
    uint32_t first = r.marked ? kShapeMarker : r.version;
    a.u32(first);
    if (A::kReading) {
        r.marked = first == kShapeMarker;
        r.version = first;
    }
    if (r.marked) {
        a.u32(r.version);
        PadU32(a);
        PadBool(a);
        PadF32(a);
        PadBool(a);
    }
    Layout(a, r.size);
    const uint32_t s = r.version;
    switch (r.id) {
    case kShapePoint:
        break;
    case kShapeLine:
        if (s != 0)
            a.i32(r.lineValue);
        break;
    case kShapeCircle:
    case kShapeSquare:
    case kShapeEllipse:
    case kShapeRectangle:
        a.b(r.outline);
        a.b(r.outward);
        if (r.id == kShapeEllipse || r.id == kShapeRectangle)
            a.b(r.ellipseFlag);
        if (r.id == kShapeRectangle) {
            a.i32(r.width);
            a.i32(r.height);
            if (s != 0)
                PadI32(a);
        }
        break;
    case kShapeImage:
        a.b(r.imageFlag);
        a.b(r.hasColors);
        if (s > 2)
            PadI32s(a, 4);
        Layout(a, r.file);
        if (s == 0)
            break;
        a.b(r.hasSupport);
        if (!r.hasSupport)
            break;
        Layout(a, r.support);
        if (r.hasColors && r.support.rows > 0 && r.support.rowLength > 0 && a.ok()) {
            const uint64_t pixels = uint64_t(r.support.rows) * uint64_t(r.support.rowLength);
            if (s < 2) {
                int64_t n = static_cast<int64_t>(pixels);
                Sequence(a, r.colors, n, 4, [&](uint32_t& c) { a.u32(c); });
            } else {
                a.zlib(r.rgb, 3 * pixels);
            }
        }
        break;
    case kShapeFont:
        a.b(r.imageFlag);
        a.b(r.hasColors);
        Layout(a, r.file);
        PadBool(a);
        PadStr(a);
        PadStr(a);
        PadI32(a);
        PadBools(a, 2);
        if (s != 0) {
            a.b(r.hasSupport);
            if (r.hasSupport)
                Layout(a, r.support);
        }
        break;
    case kShapeModel:
        Layout(a, r.file);
        break;
    default:
        a.Fail("unknown emitter shape " + std::to_string(r.id));
        break;
    }
}

template <class A>
void Layout(A& a, ShapeList& r)
{
    PadU32(a);
    a.u32(r.active);
    Counted(a, r.shapes, 8, [&](ShapeRecord& s) {
        a.u32(s.id);
        ShapeLayout(a, s);
    });
}

template <class A>
void Layout(A& a, TextureList& r, uint32_t typeVersion)
{
    a.b(r.ownPictures);
    int32_t first = r.marked ? kTextureListMarker : static_cast<int32_t>(r.entries.size());
    a.i32(first);
    if (A::kReading)
        r.marked = first == kTextureListMarker;
    int32_t n = first;
    if (r.marked) {
        n = static_cast<int32_t>(r.entries.size());
        a.i32(n);
    }
    Sequence(a, r.entries, n, 17, [&](TextureEntry& e) {
        a.str(e.name);
        if (r.marked) {
            a.str(e.extra1);
            a.str(e.extra2);
        }
        if (typeVersion >= 16) {
            Layout(a, e.size);
            Layout(a, e.rect);
        }
    });
    for (TextureEntry& e : r.entries) {
        if (!a.ok())
            return;
        for (float& v : e.uv)
            a.f32(v);
        if (typeVersion >= 6)
            PadI32s(a, 2);
    }
    PadI32s(a, 2);
    if (typeVersion >= 13)
        PadF32s(a, 2);
    if (r.ownPictures)
        Layout(a, r.pictures);
}

// The version-dependent curves of a particle type: a plain curve in older
// types, an interval in newer ones.
template <class A>
void CurveOrInterval(A& a, ParamInterval& r, bool plain)
{
    if (plain)
        Layout(a, r.param);
    else
        Layout(a, r);
}

template <class A>
void Layout(A& a, ParticleTypeRecord& r)
{
    a.u32(r.version);
    a.str(r.name);
    const uint32_t t = r.version;
    if (t >= 7)
        a.b(r.enabled);
    else if (A::kReading)
        r.enabled = true;
    a.b(r.intense);
    PadF32(a);
    PadBools(a, 2);
    if (t >= 5)
        PadBool(a);
    PadBools(a, 3);
    if (t >= 10)
        PadBool(a);
    PadBool(a);
    PadI32(a);
    bool flags[5] = {r.randomFrame, r.alongMotion, false, false, false};
    for (bool& f : flags)
        a.b(f);
    r.randomFrame = flags[0];
    r.alongMotion = flags[1];
    a.i32(r.maxParticles);
    PadI32s(a, 2);
    PadPoint(a);
    PadBool(a);
    PadU32(a);
    PadU32(a);
    PadI32(a);
    if (t >= 11)
        PadBool(a, true);
    if (t >= 9)
        PadI32(a, 500);
    if (t >= 1) {
        PadI32(a, 5000);
        PadBool(a);
    }
    if (t >= 8)
        PadBool(a);
    if (t >= 17)
        PadBool(a);
    if (t >= 12) {
        PadF32s(a, 2);
        PadI32(a);
    }
    if (t >= 14)
        PadBool(a);
    if (t >= 18) {
        PadI32(a, 2);
        PadQuaternion(a);
    }
    if (t >= 19) {
        PadI32s(a, 2);
        PadF32(a);
        PadI32(a);
        PadF32s(a, 2);
        PadBools(a, 3);
        PadF32s(a, 5);
        PadBool(a);
    }
    if (t >= 20)
        Layout(a, r.meta);
    if (t < 3)
        Layout(a, r.pictures);
    else
        Layout(a, r.textures, t);

    Layout(a, r.rate);
    for (MinMax* m : {&r.life, &r.size, &r.speed, &r.weight, &r.spin, &r.angle, &r.direction})
        Layout(a, *m);
    Layout(a, r.speedLife);
    CurveOrInterval(a, r.weightLife, t <= 1);
    CurveOrInterval(a, r.sizeLife, t <= 16);
    for (ParamRecord* p : {&r.red, &r.green, &r.blue, &r.alpha, &r.spinLife, &r.spare})
        Layout(a, *p);
    Layout(a, r.shape);
    Layout(a, r.tail[0]);
    Layout(a, r.tail[1]);
}

template <class A>
void Layout(A& a, ItemPrefix& r)
{
    a.u32(r.version);
    a.str(r.name);
    a.b(r.flag);
}

template <class A>
void Layout(A& a, BackgroundRect& r)
{
    PadBool(a);
    int32_t first = r.marked ? kFolderMarker : 0;
    a.i32(first);
    if (A::kReading)
        r.marked = first == kFolderMarker;
    if (r.marked) {
        PadI32(a);
        PadBool(a);
        PadI32(a);
        PadI32(a);  // the value an unmarked record has in place of the marker
    }
    PadU32(a);
    PadU32(a);
}

template <class A>
void VideoLayout(A& a)
{
    PadStr(a);
    PadStr(a);
    PadI32s(a, 2);
    for (int i = 0; i < 4; ++i)
        PadU32(a);
    PadI32(a);
    PadStr(a);
}

template <class A>
void TailConfigLayout(A& a)
{
    PadI32(a);
    PadBool(a);
    PadF32(a);
    PadI32s(a, 6);
    PadBool(a);
}

template <class A>
void Layout(A& a, ItemBody& r)
{
    a.i32(r.version);
    const int32_t w = r.version;
    PadPoint(a);
    PadRect(a);
    PadF32s(a, 2);
    PadBool(a);
    PadI32(a);
    PadU32(a);
    PadI32s(a, 4);
    if (w >= 1)
        PadF32s(a, 6);
    if (w >= 2) {
        PadPlacement(a);
        Layout(a, r.tracks[0]);
        Layout(a, r.tracks[1]);
    }
    if (w == 3)
        PadBool(a);
    if (w >= 4)
        PadI32(a);
    if (w >= 5)
        TailConfigLayout(a);
    Layout(a, r.background);
    Layout(a, r.pictures);
    VideoLayout(a);
}

template <class A>
void Layout(A& a, ItemSecond& r)
{
    Layout(a, r.file);
    a.i32(r.metaFlag);
    PadI32s(a, 3);
    if (r.metaFlag > 0)
        Layout(a, r.meta);
}

template <class A>
void Layout(A& a, ParticleSystemRecord& r)
{
    Layout(a, r.item);
    const uint32_t v = r.item.version;
    a.str(r.emitterName);
    a.u32(r.seed);
    PadU32(a);
    PadU32(a);
    a.f32(r.duration);
    PadF32s(a, 2);
    a.b(r.loop);
    PadU32(a);
    a.b(r.random);
    PadU32(a);
    if (v >= 4)
        Layout(a, r.background);
    Layout(a, r.pictures);
    PadI32s(a, 5);
    if (v >= 7)
        PadBool(a);
    if (v >= 9) {
        PadI32(a);
        PadF32s(a, 2);
    }
    if (v >= 9 && v <= 13)
        PadI32(a);
    if (v >= 9)
        PadF32s(a, 6);
    if (v >= 10) {
        PadPlacement(a);
        PadBool(a);
        Layout(a, r.tracks[0]);
        Layout(a, r.tracks[1]);
    }
    if (v == 12)
        PadBool(a);
    if (v >= 13)
        PadI32(a);
    if (v >= 15)
        TailConfigLayout(a);
    PadPoint(a);
    PadRect(a);
    PadBool(a);
    PadI32(a);
    PadBool(a);
    if (v >= 8)
        PadBool(a);
    PadF32s(a, 2);
    PadI32s(a, 2);
    PadF32s(a, 2);
    if (v >= 2)
        PadBool(a);
    if (v >= 11)
        PadBool(a);
    Counted(a, r.types, 100, [&](ParticleTypeRecord& t) { Layout(a, t); });
    for (ParamRecord& p : r.factors)
        Layout(a, p);
    Layout(a, r.intervals[0]);
    Layout(a, r.intervals[1]);
    Layout(a, r.shape);
    VideoLayout(a);
    if (v >= 16)
        Layout(a, r.second);
}

template <class A>
void Layout(A& a, ObstacleRecord& r, bool obstacle)
{
    Layout(a, r.item);
    Layout(a, r.body);
    Layout(a, r.second);
    PadI32(a);
    if (obstacle)
        PadI32(a);
}

template <class A>
void Layout(A& a, FolderDataRecord& r)
{
    if (!a.Enter())
        return;
    Layout(a, r.item);
    int32_t first = r.marked ? kFolderMarker : static_cast<int32_t>(r.childKinds.size());
    a.i32(first);
    if (A::kReading)
        r.marked = first == kFolderMarker;
    int32_t n = first;
    if (r.marked) {
        a.u32(r.version);
        if (A::kReading && r.version > 3) {
            r.version = 1;
        } else {
            if (r.version >= 2 && r.version <= 3)
                Layout(a, r.body);
            if (r.version == 3)
                Layout(a, r.second);
        }
        a.b(r.flags[0]);
        a.b(r.flags[1]);
        n = static_cast<int32_t>(r.childKinds.size());
        a.i32(n);
    } else if (A::kReading) {
        r.flags[0] = r.flags[1] = false;
    }
    if (A::kReading) {
        r.systems.clear();
        r.folders.clear();
        r.obstacles.clear();
        r.winds.clear();
    }
    size_t next[4] = {0, 0, 0, 0};
    // The next child of a kind: made when reading, taken in order when writing.
    auto child = [&](auto& list, size_t& at) -> decltype(&list[0]) {
        if (A::kReading)
            list.emplace_back();
        if (at >= list.size()) {
            a.Fail("folder child kinds do not match its children");
            return nullptr;
        }
        return &list[at++];
    };
    Sequence(a, r.childKinds, n, 1, [&](uint8_t& kind) {
        a.u8(kind);
        switch (kind) {
        case kChildSystem:
            if (auto* c = child(r.systems, next[0]))
                Layout(a, *c);
            break;
        case kChildFolder:
            if (auto* c = child(r.folders, next[1]))
                Layout(a, *c);
            break;
        case kChildObstacle:
            if (auto* c = child(r.obstacles, next[2]))
                Layout(a, *c, true);
            break;
        case kChildWind:
            if (auto* c = child(r.winds, next[3]))
                Layout(a, *c, false);
            break;
        default:
            a.Fail("unknown folder child kind " + std::to_string(kind));
            break;
        }
    });
    a.Leave();
}

template <class A>
void Layout(A& a, FileHeader& h)
{
    a.u32(h.magic);
    if (h.magic != kFileMagic && h.magic != kOldFileMagic)
        return;
    a.str(h.version);
    if (h.magic == kOldFileMagic)
        return;
    a.u32(h.headerVersion);
    a.b(h.flagA);
    a.b(h.texturesIncluded);
    a.i32(h.valueC);
    a.i32(h.treePosition);
    a.i32(h.valueL2);
    a.i32(h.texturePosition);
    a.i32(h.valueL4);
    const uint32_t v = h.headerVersion;
    if (v != 0)
        a.b(h.flagD);
    if (v > 3) {
        a.str(h.atlasText);
        Counted(a, h.atlases, 9, [&](AtlasInfo& at) {
            a.str(at.file);
            Layout(a, at.size);
        });
    }
    if (v > 4)
        a.b(h.flagF);
    if (v > 5)
        a.u32(h.identifier);
}

template <class A>
void Layout(A& a, TreeEntry& folder)
{
    if (!a.Enter())
        return;
    a.str(folder.name);
    a.i32(folder.position);
    int32_t first = folder.marked ? kFolderMarker : static_cast<int32_t>(folder.children.size());
    a.i32(first);
    if (A::kReading) {
        folder.isFolder = true;
        folder.marked = first == kFolderMarker;
    }
    int32_t n = first;
    if (folder.marked) {
        PadI32(a);
        a.b(folder.animated);
        a.b(folder.flag);
        n = static_cast<int32_t>(folder.children.size());
        a.i32(n);
    } else if (A::kReading) {
        folder.animated = folder.flag = false;
    }
    Sequence(a, folder.children, n, 6, [&](TreeEntry& child) {
        bool emitter = !child.isFolder;
        a.b(emitter);
        if (emitter) {
            child.isFolder = false;
            a.str(child.name);
            a.i32(child.position);
        } else {
            Layout(a, child);
        }
    });
    a.Leave();
}

template <class A>
void Layout(A& a, TextureBlock& r)
{
    Counted(a, r.lists, 12, [&](PictureList& l) { Layout(a, l); });
}

}  // namespace kit
