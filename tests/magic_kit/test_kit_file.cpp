// Opening kit files: the header's accepted forms and refusals, the entry
// tree, the texture block, which two files count as the same, and damaged
// files refused with a logged error.
#include <algorithm>
#include <cstring>
#include <functional>

#include "kit_reader.h"
#include "kit_records.h"
#include "support_kit.h"

namespace {

const char* const kSpark = R"(
emitter spark
  duration 500
  particles p
    texture spark_tex
    rate 20
)";

sPtcSource SparkSource()
{
    sPtcSource source;
    std::string error;
    EXPECT_TRUE(ParsePtcDescription(kSpark, source, &error)) << error;
    return source;
}

void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
}

// Where the header keeps the tree position and the texture position.
size_t TreeField(const sPtcSource& s) { return 4 + 1 + s.header.version.size() + 4 + 2 + 4; }
size_t TextureField(const sPtcSource& s) { return TreeField(s) + 8; }

using KitFileTest = KitTest;

TEST_F(KitFileTest, HeaderVersionsAndFormsAcceptedOrRefused)
{
    struct Case {
        const char* what;
        std::function<void(sPtcSource&)> change;
        int expected;  // 0: opens
    };
    const Case cases[] = {
        {"newest header", [](sPtcSource&) {}, 0},
        {"first accepted version", [](sPtcSource& s) { s.header.version = "1.18 (release)"; }, 0},
        {"last accepted version", [](sPtcSource& s) { s.header.version = "1.45 (release)"; }, 0},
        {"version before the first", [](sPtcSource& s) { s.header.version = "1.17 (release)"; }, MAGIC_UNKNOWN},
        {"version after the last", [](sPtcSource& s) { s.header.version = "1.46 (release)"; }, MAGIC_UNKNOWN},
        {"not a release", [](sPtcSource& s) { s.header.version = "1.30 (beta)"; }, MAGIC_UNKNOWN},
        {"no version text", [](sPtcSource& s) { s.header.version = ""; }, MAGIC_UNKNOWN},
        {"header version 0", [](sPtcSource& s) { s.header.headerVersion = 0; }, 0},
        {"header version 3", [](sPtcSource& s) { s.header.headerVersion = 3; }, 0},
        {"header version 4 with atlases",
         [](sPtcSource& s) {
             s.header.headerVersion = 4;
             s.header.atlasText = "atlas";
             s.header.atlases = {{"atlas_0.png", {512, 256}}, {"atlas_1.png", {64, 64}}};
         },
         0},
        {"header version 5", [](sPtcSource& s) { s.header.headerVersion = 5; }, 0},
        {"header version 9 reads like 6", [](sPtcSource& s) { s.header.headerVersion = 9; }, 0},
        {"tree folders without markers", [](sPtcSource& s) { s.treeMarkers = false; }, 0},
        {"unknown magic", [](sPtcSource& s) { s.header.magic = 0x12345678; }, MAGIC_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sPtcSource source = SparkSource();
        c.change(source);
        std::vector<uint8_t> bytes;
        if (source.header.magic == kit::kFileMagic) {
            bytes = KitFile(source);
        } else {
            bytes = KitFile(SparkSource());
            PutI32(bytes, 0, static_cast<int32_t>(source.header.magic));
        }
        LogCapture log;
        const int file = OpenKit(bytes);
        if (c.expected != 0) {
            EXPECT_EQ(file, c.expected);
            EXPECT_NE(log.Text().find("particle kit: file refused"), std::string::npos);
            continue;
        }
        ASSERT_GT(file, 0);
        MAGIC_FIND_DATA find;
        EXPECT_STREQ(Magic_FindFirst(file, &find, MAGIC_EMITTER), "spark");
        EXPECT_GT(Magic_LoadEmitter(file, "spark"), 0);
        EXPECT_EQ(Magic_CloseFile(file), MAGIC_SUCCESS);
        EXPECT_EQ(log.Text(), "");
    }

    // The older magic carries the version text alone: no data position.
    cKitWriter old;
    uint32_t magic = kit::kOldFileMagic;
    std::string version = "1.30 (release)";
    old.u32(magic);
    old.str(version);
    LogCapture log;
    EXPECT_EQ(OpenKit(old.bytes()), MAGIC_UNKNOWN);

    // No entry tree.
    sPtcSource source = SparkSource();
    std::vector<uint8_t> bytes = KitFile(source);
    PutI32(bytes, TreeField(source), 0);
    EXPECT_EQ(OpenKit(bytes), MAGIC_UNKNOWN);
    EXPECT_EQ(CountOf(log.Text(), "file refused: the file has no entry tree"), 2);
}

// The tree in its two layouts and with nested folders; the search modes.
// The kit finds its entries by their C-string names: a description whose
// names would hold a NUL is refused (before, the file was written and its
// emitter could not be found).
TEST(KitDescription, ANulCharacterIsRefusedWithItsLine)
{
    std::string text = kSpark;
    text.insert(text.find("spark") + 3, 1, '\0');
    sPtcSource source;
    std::string error;
    EXPECT_FALSE(ParsePtcDescription(text, source, &error));
    EXPECT_NE(error.find(": a NUL character"), std::string::npos) << error;
}

TEST_F(KitFileTest, EntryTreeAndSearch)
{
    const char* const description = R"(
folder fire
  emitter flame
    particles p
  end
emitter smoke
  particles p
folder empty
end
emitter sparks
  particles p
)";
    for (bool markers : {true, false}) {
        SCOPED_TRACE(markers ? "with markers" : "child counts first");
        sPtcSource source;
        ASSERT_TRUE(ParsePtcDescription(description, source));
        source.treeMarkers = markers;
        const std::vector<uint8_t> bytes = KitFile(source);
        const int file = OpenKit(bytes);
        ASSERT_GT(file, 0);

        MAGIC_FIND_DATA find;
        std::vector<std::string> all, emitters, folders;
        for (const char* n = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER); n;
             n = Magic_FindNext(file, &find))
            all.push_back(std::string(n) + (find.type == MAGIC_FOLDER ? "/" : ""));
        for (const char* n = Magic_FindFirst(file, &find, MAGIC_EMITTER); n; n = Magic_FindNext(file, &find))
            emitters.push_back(n);
        for (const char* n = Magic_FindFirst(file, &find, MAGIC_FOLDER); n; n = Magic_FindNext(file, &find))
            folders.push_back(n);
        EXPECT_EQ(all, (std::vector<std::string>{"fire/", "smoke", "empty/", "sparks"}));
        EXPECT_EQ(emitters, (std::vector<std::string>{"smoke", "sparks"}));
        EXPECT_EQ(folders, (std::vector<std::string>{"fire", "empty"}));

        // Only entries of the top folder load; a folder loads as one emitter.
        EXPECT_EQ(Magic_LoadEmitter(file, "flame"), 0);
        EXPECT_EQ(Magic_LoadEmitter(file, "nothing"), 0);
        const int fire = Magic_LoadEmitter(file, "fire");
        ASSERT_GT(fire, 0);
        EXPECT_STREQ(Magic_GetEmitterName(fire), "fire");
        EXPECT_EQ(Magic_GetParticlesTypeCount(fire), 1);
        const int empty = Magic_LoadEmitter(file, "empty");
        ASSERT_GT(empty, 0);
        EXPECT_EQ(Magic_GetParticlesTypeCount(empty), 0);

        // A search begun on a file that was closed (and its handle reused)
        // finds nothing more.
        Magic_FindFirst(file, &find, MAGIC_EMITTER);
        Magic_CloseFile(file);
        EXPECT_EQ(Magic_FindNext(file, &find), nullptr);
        const int again = OpenKit(bytes);
        EXPECT_EQ(again, file);
        EXPECT_EQ(Magic_FindNext(again, &find), nullptr);
        Magic_CloseFile(again);
    }
}

// Texture files of the texture block, matched with the particle types'
// texture entries by name, in the newer and the older record layout; a file
// using atlases has no textures of its own.
TEST_F(KitFileTest, TextureBlockFilesAndTheirChecks)
{
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto source = [&](bool marked, bool atlas) {
        sPtcSource s = SparkSource();
        kit::TextureFile file;
        file.name = "spark_tex";
        file.marked = marked;
        file.reported = marked ? "Images/Spark.png" : "";
        file.second = "art";
        file.data = png;
        file.frame = {32, 16};
        s.textures.push_back(file);
        if (atlas)
            s.header.atlases = {{"atlas.png", {256, 256}}};
        return s;
    };
    struct Case {
        const char* what;
        bool marked, atlas;
        const char* reported;
        bool embedded;
        int width;
    };
    const Case cases[] = {
        {"record with marker", true, false, "Images/Spark.png", true, 32},
        {"older record: the data size first", false, false, "spark_tex", true, 0},
        {"atlases: the block is dropped", true, true, "spark_tex", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = KitFile(source(c.marked, c.atlas));
        const int emitter = LoadKit(bytes);
        ASSERT_GT(emitter, 0);
        ASSERT_EQ(Magic_LockParticlesType(emitter, 0), MAGIC_SUCCESS);
        ASSERT_EQ(Magic_GetTextureCount(), 1);
        MAGIC_TEXTURE t;
        ASSERT_EQ(Magic_GetTexture(0, &t), MAGIC_SUCCESS);
        EXPECT_STREQ(t.file, c.reported);
        EXPECT_EQ(t.texture_width, c.width);
        if (c.embedded) {
            ASSERT_EQ(t.length, png.size());
            EXPECT_EQ(std::memcmp(t.data, png.data(), png.size()), 0);
            EXPECT_EQ(t.crc, kit::ComputeCheck(png.data(), png.size()).sum);
        } else {
            EXPECT_EQ(t.data, nullptr);
            EXPECT_EQ(t.length, 0u);
        }
        EXPECT_EQ(Magic_GetTexture(1, &t), MAGIC_ERROR);
        Magic_UnlockParticlesType();
        EXPECT_EQ(Magic_GetTextureCount(), 0);
        Magic_DestroyAll();
    }

    // A check record that does not match its texture's bytes.
    std::vector<uint8_t> bytes = KitFile(source(true, false));
    const auto at = std::search(bytes.begin(), bytes.end(), png.begin(), png.end());
    ASSERT_NE(at, bytes.end());
    *(at + 5) ^= 0x40;
    LogCapture log;
    EXPECT_EQ(OpenKit(bytes), MAGIC_ERROR);
    EXPECT_NE(log.Text().find("texture check record does not match"), std::string::npos);
}

// The check record's sums, worked by hand for five bytes.
TEST(KitCheckRecord, SumsAndSteppedSums)
{
    const uint8_t data[] = {10, 20, 30, 40, 50};
    const kit::CheckRecord r = kit::ComputeCheck(data, sizeof(data));
    EXPECT_EQ(r.length, 5u);
    EXPECT_EQ(r.sum, 150u);
    EXPECT_EQ(r.stepped[0], uint32_t(10 - 20 + 30 - 40 + 50));   // blocks of 2
    EXPECT_EQ(r.stepped[1], uint32_t(10 + 20 - 30 - 40 + 50));   // blocks of 4
    EXPECT_EQ(r.stepped[2], uint32_t(10 + 20 + 30 - 40 - 50));   // one block of 6
    EXPECT_EQ(r.stepped[4], 150u);                                // k = 5: all in the first half
}

// Two files are the same when their non-zero identifiers are equal, or
// without identifiers when their bytes are; positions alone never make two
// different files the same.
TEST_F(KitFileTest, SameFileIsRefusedOthersOpen)
{
    auto file = [](uint32_t identifier, uint32_t headerVersion, const char* name) {
        sPtcSource s;
        std::string text = std::string("emitter ") + name + "\n  particles p\n";
        EXPECT_TRUE(ParsePtcDescription(text, s));
        s.randomIdentifier = false;
        s.header.identifier = identifier;
        s.header.headerVersion = headerVersion;
        return KitFile(s);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> first, second;
        bool secondOpens;
    };
    const Case cases[] = {
        {"the same bytes", file(7, 6, "aaaa"), file(7, 6, "aaaa"), false},
        {"the same identifier", file(7, 6, "aaaa"), file(7, 6, "bbbb"), false},
        {"other identifiers", file(7, 6, "aaaa"), file(8, 6, "aaaa"), true},
        {"no identifiers, same bytes", file(0, 6, "aaaa"), file(0, 6, "aaaa"), false},
        {"no identifiers, same positions, other effects", file(0, 6, "aaaa"), file(0, 6, "bbbb"), true},
        {"older headers, same positions, other effects", file(0, 5, "aaaa"), file(0, 5, "bbbb"), true},
        {"older headers, same bytes", file(0, 5, "aaaa"), file(0, 5, "aaaa"), false},
        {"one identifier, one without", file(7, 6, "aaaa"), file(0, 6, "aaaa"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int first = OpenKit(c.first);
        ASSERT_GT(first, 0);
        LogCapture log;
        const int second = OpenKit(c.second);
        if (c.secondOpens) {
            EXPECT_GT(second, first);
            EXPECT_EQ(log.Text(), "");
        } else {
            EXPECT_EQ(second, MAGIC_ERROR);
            EXPECT_NE(log.Text().find("the same file is already open"), std::string::npos);
            // Once the first is closed the same file opens again, at the freed handle.
            Magic_CloseFile(first);
            EXPECT_EQ(OpenKit(c.second), first);
        }
        Magic_DestroyAll();
    }
}

// Every position, count and length is checked against the file: damage is
// refused with a logged error, never read outside the bytes (ASan).
TEST_F(KitFileTest, DamagedFilesAreRefused)
{
    const sPtcSource source = SparkSource();
    sPtcLayout layout;
    std::vector<uint8_t> good;
    ASSERT_TRUE(WritePtcFile(source, good, nullptr, &layout));
    const size_t tree = size_t(layout.treePosition);
    const size_t firstChild = tree + 1 + 4 + 4 + 4 + 2 + 4;       // root: name, position, marker, value, flags, count
    const size_t childPosition = firstChild + 1 + 1 + 5;          // bool, "spark"
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"tree past the end", [&](std::vector<uint8_t>& b) { PutI32(b, TreeField(source), int32_t(b.size())); },
         "outside the file"},
        {"tree before the start", [&](std::vector<uint8_t>& b) { PutI32(b, TreeField(source), -8); },
         "outside the file"},
        {"texture block past the end",
         [&](std::vector<uint8_t>& b) { PutI32(b, TextureField(source), int32_t(b.size()) + 100); },
         "outside the file"},
        {"entry pointing past the end",
         [&](std::vector<uint8_t>& b) { PutI32(b, childPosition, int32_t(b.size()) + 1); }, "outside the file"},
        {"entry pointing at the header", [&](std::vector<uint8_t>& b) { PutI32(b, childPosition, 0); },
         "outside the file"},
        {"child count beyond the file",
         [&](std::vector<uint8_t>& b) { PutI32(b, firstChild - 4, 0x7FFFFFFF); }, "exceeds"},
        {"negative child count", [&](std::vector<uint8_t>& b) { PutI32(b, firstChild - 4, -1); }, "negative count"},
        {"name longer than the rest", [&](std::vector<uint8_t>& b) { b[firstChild + 1] = 250; }, "text cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        LogCapture log;
        EXPECT_EQ(OpenKit(bytes), MAGIC_ERROR);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }

    // Folders nested too deep.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "folder f" + std::to_string(i) + "\n";
    for (int i = 0; i < 40; ++i)
        deep += "end\n";
    {
        LogCapture log;
        EXPECT_EQ(OpenKit(KitFile(deep)), MAGIC_ERROR);
        EXPECT_NE(log.Text().find("nested deeper"), std::string::npos);
    }

    // Every shorter prefix is refused; every single damaged byte is opened
    // and loaded or refused, without reading outside the file.
    LogCapture quiet;
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_LT(OpenKit(cut), 0) << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bytes = good;
        bytes[i] ^= 0xA5;
        const int file = OpenKit(bytes);
        if (file > 0) {
            const int emitter = Magic_LoadEmitter(file, "spark");
            Magic_Restart(emitter);
            Magic_Update(emitter, 100);
            CollectParticles(emitter);
            Magic_UnloadEmitter(emitter);
            Magic_CloseFile(file);
        }
    }
}

// A data record that does not read whole loads no emitter (logged); the
// file stays open.
TEST_F(KitFileTest, DamagedRecordLoadsNothing)
{
    sPtcLayout layout;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePtcFile(SparkSource(), bytes, nullptr, &layout));
    ASSERT_EQ(layout.records.size(), 1u);
    // The particle type count of the record: past its fixed fields.
    const size_t record = size_t(layout.records[0].second);
    kit::ParticleSystemRecord probe;
    ASSERT_TRUE(kit::ReadRecordAt(bytes.data(), bytes.size(), int64_t(record), probe));
    const std::vector<uint8_t> types = KitRecordBytes(probe.types[0]);
    const auto at = std::search(bytes.begin() + long(record), bytes.end(), types.begin(), types.end());
    ASSERT_NE(at, bytes.end());
    PutI32(bytes, size_t(at - bytes.begin()) - 4, 1000000);
    const int file = OpenKit(bytes);
    ASSERT_GT(file, 0);
    LogCapture log;
    EXPECT_EQ(Magic_LoadEmitter(file, "spark"), 0);
    EXPECT_NE(log.Text().find("particle kit: cannot load \"spark\""), std::string::npos);
    EXPECT_NE(log.Text().find("exceeds"), std::string::npos);
}

}  // namespace
