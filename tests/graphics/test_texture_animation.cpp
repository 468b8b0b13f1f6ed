// Texture animations: a "texanim" file written byte by byte, read into
// buffers, frames, sequences and texture names; a sequence stepped through
// in time; files that end between sections; damaged files refused; the type
// found through the resource manager by its file extension.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics.h"
#include "index_buffer.h"
#include "le_bytes.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_device.h"
#include "texanim_file.h"
#include "texture_animation_resource.h"
#include "vertex_buffer.h"

namespace {

typedef cTextureAnimationResource::FrameInfo FrameInfo;
typedef cTextureAnimationResource::AnimationInfo AnimationInfo;

typedef LeBytes Bytes;
using texanim_test::Frame;
using texanim_test::Sequence;
using texanim_test::Timing;
using texanim_test::Vertex;

// The fixture animation: two quads (8 vertices, 12 indices), three frames
// (the third has no indices), three sequences of which two share a name, two
// texture names.
struct AnimFile : texanim_test::File {
    // Fills every section with good data, so a test can spoil one field or cut the sections short
    // and know that its change alone accounts for the result. The quads, index ranges and boxes
    // belong together: changing one of them here means changing the expected counts in the tests
    // below.
    AnimFile()
    {
        for (int q = 0; q < 2; ++q) {
            // Quad 0 spans x 0 to 8 and quad 1 spans 10 to 18, the same extents as the boxes of
            // frames 0 and 1.
            const float x = float(q) * 10.0f;
            vertices.push_back({x, 0, 0, 0, 1});
            vertices.push_back({x, 8, 0, 0, 0});
            vertices.push_back({x + 8, 8, 0, 1, 0});
            vertices.push_back({x + 8, 0, 0, 1, 1});
            // Two triangles share the diagonal from corner 0 to corner 2. For the second quad the
            // offset of 4 gives 4, 5, 6, 6, 7, 4, so the highest index is 7, the last of the 8
            // vertices.
            for (uint16_t i : {0, 1, 2, 2, 3, 0})
                indices.push_back(uint16_t(q * 4 + i));
        }
        // Frames 0 and 1 split the 12 indices into ranges starting at 0 and 6, six each. The third
        // frame starts at 12, just past the list, which is accepted because its count is 0.
        frames.push_back({7, -7, 0, 6, 0, {0, 0, 0, 8, 8, 0}});
        frames.push_back({1, 2, 6, 6, 1, {10, 0, 0, 18, 8, 0}});
        frames.push_back({0, 0, 12, 0, 0, {0, 0, 0, 0, 0, 0}});
        // This sequence names frames 3 and 4, which the three-frame table does not have. The
        // loader accepts that, so whoever plays a sequence has to look each frame up and expect
        // null.
        sequences.push_back({"walk", 1, {{3, 0.1f}, {4, 0.2f}}});
        sequences.push_back({"idle", 0, {{0, 0.5f}}});
        sequences.push_back({"walk", 1, {{0, 0.25f}, {1, 0.25f}, {0, 0.5f}}});
        textures = {"anim_page0", "anim_page1"};
    }
};

// Wraps raw file bytes in a loader, as if they had been opened from disk. The empty string is
// valid input and gives an empty stream.
cResourceLoader LoaderOf(const std::string& bytes)
{
    cMemoryStream* s = new cMemoryStream();
    if (!bytes.empty())
        s->write(bytes.data(), bytes.size());
    // Writing leaves the position at the end, so without this rewind the resource would find
    // nothing to read.
    s->seek(0, SEEK_OFFSET_BEGIN);
    return cResourceLoader(s, "");
}

// The index buffers upload through GL: a device is needed.
class TextureAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dev.Open(32, 32, GlApi::Gles2)) << m_dev.LastError(); }
    cTestDevice m_dev;
};

}  // namespace

TEST_F(TextureAnimationTest, LoadsBuffersFramesSequencesAndNames)
{
    const AnimFile file;
    cTextureAnimationResource anim("anim", LoaderOf(file.Build()));
    ASSERT_TRUE(anim.Load());

    ASSERT_NE(nullptr, anim.GetVertexBuffer());
    ASSERT_NE(nullptr, anim.GetIndexBuffer());
    EXPECT_EQ(cTextureAnimationResource::kVertexSize, anim.GetVertexBuffer()->stride());
    // The size is asserted, not just expected, because the memcmp below reads eight whole vertices
    // from the buffer.
    ASSERT_EQ(8u, anim.GetVertexBuffer()->size());
    EXPECT_EQ(0, std::memcmp(file.vertices.data(), anim.GetVertexBuffer()->data(), 8 * sizeof(Vertex)));
    ASSERT_EQ(12u, anim.GetIndexBuffer()->size());
    // Indices are 16-bit, hence two bytes each.
    EXPECT_EQ(0, std::memcmp(file.indices.data(), anim.GetIndexBuffer()->data(), 12 * 2));

    ASSERT_EQ(3u, anim.GetFrames().size());
    for (unsigned id = 0; id < 3; ++id) {
        // A frame's id is its position in the file's frame table.
        const FrameInfo* f = anim.GetFrameInfoById(id);
        ASSERT_NE(nullptr, f) << id;
        const Frame& expected = file.frames[id];
        EXPECT_EQ(expected.word0, f->m_word0) << id;
        EXPECT_EQ(expected.word1, f->m_word1) << id;
        EXPECT_EQ(expected.first, f->m_firstIndex) << id;
        EXPECT_EQ(expected.count, f->m_indexCount) << id;
        EXPECT_EQ(expected.texture, f->m_texture) << id;
        // The six box values are the minimum corner followed by the maximum: frame 1 runs from
        // (10, 0, 0) to (18, 8, 0).
        EXPECT_EQ(cVector3d(expected.box), f->m_box.min) << id;
        EXPECT_EQ(cVector3d(expected.box + 3), f->m_box.max) << id;
    }
    EXPECT_EQ(nullptr, anim.GetFrameInfoById(3));

    // Two sequences named "walk": one entry, holding the later one.
    ASSERT_EQ(2u, anim.GetAnimations().size());
    const AnimationInfo& idle = anim.GetAnimations().at("idle");
    EXPECT_FALSE(idle.m_loop);
    EXPECT_FLOAT_EQ(0.5f, idle.m_length);
    const AnimationInfo& walk = anim.GetAnimations().at("walk");
    EXPECT_TRUE(walk.m_loop);
    // Three timings show that the later "walk" won; the earlier one has two and lasts 0.3.
    ASSERT_EQ(3u, walk.m_timings.size());
    EXPECT_FLOAT_EQ(1.0f, walk.m_length);
    // The file stores durations, while the loaded timings hold running end times: 0.25, 0.25 and
    // 0.5 become 0.25, 0.5 and 1.0. The last end time equals the sequence length.
    EXPECT_FLOAT_EQ(0.25f, walk.m_timings[0].m_endTime);
    EXPECT_FLOAT_EQ(0.5f, walk.m_timings[1].m_endTime);
    EXPECT_FLOAT_EQ(1.0f, walk.m_timings[2].m_endTime);

    EXPECT_EQ((std::vector<std::string>{"anim_page0", "anim_page1"}), anim.GetTextureNames());

    ASSERT_TRUE(anim.Unload());
    EXPECT_EQ(nullptr, anim.GetVertexBuffer());
    EXPECT_EQ(nullptr, anim.GetIndexBuffer());
    EXPECT_EQ(3u, anim.GetFrames().size()) << "the tables stay until the next load";
}

TEST_F(TextureAnimationTest, SequencesStepThroughTheirFramesInTime)
{
    AnimFile file;
    // Replaces the fixture's sequences with one that loops and one that does not, so both ways of
    // running past the end are covered.
    file.sequences = {{"walk", 1, {{3, 0.1f}, {4, 0.2f}}}, {"once", 0, {{1, 0.25f}, {0, 0.25f}, {2, 0.5f}}}};
    cTextureAnimationResource anim("anim", LoaderOf(file.Build()));
    ASSERT_TRUE(anim.Load());

    const AnimationInfo& walk = anim.GetAnimations().at("walk");
    EXPECT_FLOAT_EQ(0.1f, walk.m_timings[0].m_endTime);
    EXPECT_FLOAT_EQ(0.3f, walk.m_timings[1].m_endTime);
    EXPECT_FLOAT_EQ(0.3f, walk.m_length);

    struct Step {
        const char* sequence;
        float time;
        uint32_t frame;  // the frame shown
        bool drawn;      // it exists, has indices and a texture of the list
    };
    // A looping sequence wraps by its length: "walk" lasts 0.3, so 0.35 falls at 0.05 in frame 3
    // and 0.55 at 0.25 in frame 4. "once" changes frame at 0.25 and 0.5; a time before its start
    // gives the first timing.
    const Step steps[] = {
        {"walk", 0.0f, 3, false},  {"walk", 0.05f, 3, false}, {"walk", 0.15f, 4, false},
        {"walk", 0.35f, 3, false},  // looped round
        {"walk", 0.55f, 4, false},  {"once", -1.0f, 1, true},  {"once", 0.0f, 1, true},
        {"once", 0.3f, 0, true},    {"once", 0.6f, 2, false},  // no indices
        {"once", 5.0f, 2, false},   // stays on its last timing
    };
    for (const Step& s : steps) {
        const AnimationInfo& seq = anim.GetAnimations().at(s.sequence);
        const int timing = seq.GetTimingAt(s.time);
        // A negative result means there is no timing, so the test must stop here before using it
        // as an index.
        ASSERT_GE(timing, 0) << s.sequence << " at " << s.time;
        const uint32_t frame = seq.m_timings[timing].m_frame;
        EXPECT_EQ(s.frame, frame) << s.sequence << " at " << s.time;
        const FrameInfo* info = anim.GetFrameInfoById(frame);
        // The null check comes first because frames 3 and 4 do not exist. The sign check must
        // precede the cast, since a negative number turned into size_t would become huge.
        const bool drawn = info && info->m_indexCount > 0 && info->m_texture >= 0 &&
                           size_t(info->m_texture) < anim.GetTextureNames().size();
        EXPECT_EQ(s.drawn, drawn) << s.sequence << " at " << s.time;
    }
    // A sequence without timings has nothing to show and answers -1.
    EXPECT_EQ(-1, AnimationInfo().GetTimingAt(0.0f));
}

TEST_F(TextureAnimationTest, FilesEndingBetweenSectionsLoadWhatTheyHold)
{
    struct Case {
        // How many leading sections are written, in the order version, vertices, indices, frames,
        // sequences, texture names.
        int sections;
        unsigned vertices, indices, frames, sequences, textures;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},  // empty file
        {1, 0, 0, 0, 0, 0},  // version only
        {3, 8, 12, 0, 0, 0},
        {4, 8, 12, 3, 0, 0},  // stops right after its frames
        {5, 8, 12, 3, 2, 0},
    };
    for (const Case& c : cases) {
        AnimFile file;
        file.sections = c.sections;
        cTextureAnimationResource anim("anim", LoaderOf(file.Build()));
        EXPECT_TRUE(anim.Load()) << c.sections;
        // Both buffers exist even after loading an empty file; they merely hold nothing.
        EXPECT_EQ(c.vertices, anim.GetVertexBuffer()->size()) << c.sections;
        EXPECT_EQ(c.indices, anim.GetIndexBuffer()->size()) << c.sections;
        EXPECT_EQ(c.frames, anim.GetFrames().size()) << c.sections;
        EXPECT_EQ(c.sequences, anim.GetAnimations().size()) << c.sections;
        EXPECT_EQ(c.textures, anim.GetTextureNames().size()) << c.sections;
    }
}

TEST_F(TextureAnimationTest, DamagedFilesAreRefusedWithAnError)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // part of the logged error
    };
    std::vector<Case> cases;
    // The bytes are built at the time of the call, so later edits to the AnimFile have no effect.
    // Cases that need extra bytes append them to cases.back() instead.
    auto add = [&](const char* name, const AnimFile& f, const char* message) {
        cases.push_back({name, f.Build(), message});
    };
    {
        AnimFile f;
        f.version = 1;
        add("version 1", f, "version 1");
    }
    {
        AnimFile f;
        // With 8 vertices the valid indices are 0 to 7, so 8 is the first one out of range.
        f.indices[5] = 8;
        add("index beyond the vertices", f, "beyond the 8 vertices");
    }
    {
        AnimFile f;
        // Frame 1 starts at index 6, so a count of 9 would end at 15, past the 12 indices.
        f.frames[1].count = 9;
        add("frame past the index list", f, "outside the 12 indices");
    }
    {
        AnimFile f;
        f.frames[0].first = -3;
        add("negative first index", f, "outside");
    }
    {
        AnimFile f;
        // Frame 2 has no indices, yet its texture number is still checked.
        f.frames[2].texture = -1;
        add("negative texture number", f, "texture number -1");
    }
    {
        AnimFile f;
        f.sequences[1].timings[0].duration = -0.5f;
        add("negative duration", f, "duration");
    }
    {
        AnimFile f;
        f.sections = 1;
        add("vertex count beyond the file", f, "");
        // The file so far ends after its version, so these four bytes are read as the vertex
        // count, with no vertex behind them.
        cases.back().bytes += Bytes().u32(0xFFFFFFFFu).s;
        // The empty message passed to add would match any log, so the real text has to be set
        // here.
        cases.back().message = "4294967295 vertices do not fit";
    }
    {
        AnimFile f;
        f.sections = 2;
        std::string b = f.Build();
        // Cutting from the end leaves the vertex count in place but too few bytes for the vertices
        // it promises.
        b.resize(b.size() - 30);  // vertices cut short
        cases.push_back({"vertices cut short", b, "vertices do not fit"});
    }
    {
        AnimFile f;
        f.sections = 4;
        add("sequence count beyond the file", f, "");
        cases.back().bytes += Bytes().u32(1000).s;
        cases.back().message = "1000 sequences do not fit";
    }
    {
        AnimFile f;
        f.sections = 4;
        add("timing count beyond the file", f, "");
        // One looping sequence claims 0x10000000 timings but supplies a single one. At 8 bytes
        // each, a frame number and a duration, the claim would need 2 GiB.
        cases.back().bytes += Bytes().u32(1).str("walk").u8(1).u32(0x10000000u).u32(0).f32(0.1f).s;
        cases.back().message = "timings do not fit";
    }
    {
        AnimFile f;
        f.sections = 5;
        add("texture name beyond the file", f, "");
        // One texture name announces 500 bytes, and only the four of "page" follow.
        cases.back().bytes += Bytes().u32(1).u32(500).s + "page";
        cases.back().message = "texture name of 500 bytes";
    }

    for (const Case& c : cases) {
        cTextureAnimationResource anim("broken", LoaderOf(c.bytes));
        // The capture has to start before Load, which writes the error to stderr.
        StderrCapture err;
        EXPECT_FALSE(anim.Load()) << c.name;
        const std::string log = err.Text();
        EXPECT_NE(std::string::npos, log.find("texture animation \"broken\" refused")) << c.name << ": " << log;
        EXPECT_NE(std::string::npos, log.find(c.message)) << c.name << ": " << log;
        // A refused load leaves empty buffers rather than null ones, and drops sections that had
        // already been read correctly, as in the texture name case, where only the last section is
        // bad.
        ASSERT_NE(nullptr, anim.GetVertexBuffer()) << c.name;
        EXPECT_EQ(0u, anim.GetVertexBuffer()->size()) << c.name;
        EXPECT_EQ(0u, anim.GetIndexBuffer()->size()) << c.name;
        EXPECT_TRUE(anim.GetFrames().empty()) << c.name;
        EXPECT_TRUE(anim.GetAnimations().empty()) << c.name;
        EXPECT_TRUE(anim.GetTextureNames().empty()) << c.name;
    }
}

TEST_F(TextureAnimationTest, IsFoundByItsExtensionAndLoadsOnTheFirstReference)
{
    // The extension must be tied to the type before LoadFile scans the directory, or the file
    // would not become a resource of this type.
    cTextureAnimationResource::Register();
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    EXPECT_EQ("texure_animation", rm->GetTypeByExt("texanim"));

    ScratchDir dir("texanim");
    ASSERT_FALSE(dir.path().empty());
    dir.Write("anims/Walk.texanim", AnimFile().Build());
    ASSERT_TRUE(rm->LoadFile(dir.Abs("anims")));

    // The lookup name is the file name in lower case without its extension. Fetching the raw
    // pointer does not count as a reference, so the test can watch the resource without causing it
    // to load.
    cTextureAnimationResource* raw = rm->GetRawPtr<cTextureAnimationResource>("walk");
    ASSERT_NE(nullptr, raw);
    EXPECT_STREQ("texure_animation", raw->GetType());
    EXPECT_EQ(nullptr, raw->GetVertexBuffer()) << "not loaded before the first reference";
    {
        // The inner scope sets the lifetime of the only reference: creating it loads the resource,
        // leaving the scope unloads it.
        res_ptr<cTextureAnimationResource> anim("walk");
        ASSERT_EQ(raw, anim.get());
        ASSERT_NE(nullptr, anim->GetVertexBuffer());
        EXPECT_EQ(8u, anim->GetVertexBuffer()->size());
        EXPECT_EQ(2u, anim->GetAnimations().size());
    }
    // The resource object itself stays with the manager, so the raw pointer is still usable here;
    // only the loaded buffers are gone.
    EXPECT_EQ(nullptr, raw->GetVertexBuffer()) << "unloaded with the last reference";
}
