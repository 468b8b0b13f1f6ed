// Vertex and index buffers: layouts, the memory copy, GL uploads (with and
// without buffer mapping), buffers made on a loader thread, the restore list.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl_extensions.h"
#include "gl_view.h"
#include "graphics.h"
#include "index_buffer.h"
#include "platform.h"
#include "support_colorquad.h"
#include "support_device.h"
#include "vertex_buffer.h"

namespace {

// Exercises vertex and index buffers from their memory copy up to the pixels they draw. The first
// tests need no GL: they check strides, offsets, growth and locking on buffers that stay in
// memory. The next one follows objects entering and leaving the shared restore list. The
// BufferDevice tests then open a 32 x 32 device for each API, fill a buffer, draw two quads and
// read pixels back before the frame ends. Several compare the engine's own binding records, which
// are static and shared by the buffers, with what GL reports.
const sRGBA kRed{255, 0, 0, 255};
const sRGBA kGreen{0, 255, 0, 255};
const sRGBA kBlue{0, 0, 255, 255};
// Stands for background that no quad covers. Its alpha is 0, like the clear colour 0 passed to
// Clear between two draws, whereas the three colours above are opaque.
const sRGBA kBlack{0, 0, 0, 0};

// Left half red, right half green, as two quads of four vertices.
std::vector<sColorVertex> TwoHalves()
{
    std::vector<sColorVertex> v;
    AppendQuad(v, -1.f, -1.f, 0.f, 1.f, 255, 0, 0);
    AppendQuad(v, 0.f, -1.f, 1.f, 1.f, 0, 255, 0);
    return v;
}

// Two triangles for each quad. The second six are the first six plus 4, so drawing the first six
// with a base vertex of 4 gives the second quad: index 2 then reads vertex 6.
const uint16_t kTwoQuadIndices[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};

// Binds the buffer directly in GL, past the engine's records, and leaves it bound. The size starts
// at -1 because a failed query writes nothing, so an error cannot pass for an empty buffer of 0
// bytes.
GLint BoundBufferSize(GLenum target, GLuint name)
{
    glBindBuffer(target, name);
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    return size;
}

// A vertex buffer that owns a GL buffer: new buffers draw from memory and
// become GL-backed only after a dynamic phase.
void MakeGlBacked(cVertexBuffer& vb)
{
    // The detour through dynamic is what creates the GL name, as a fresh buffer has gl_name() 0.
    // Called before set(), it gives a name without storage, and the later set() does the upload.
    vb.set_dynamic(true);
    vb.set_dynamic(false);
}

// ---------------------------------------------------------------------------
// Layout and memory copy (no GL needed)

TEST(VertexLayout, StridesAndOffsets)
{
    struct Case {
        const char* name;
        uint32_t fvf;
        unsigned stride;
        unsigned elements;
        std::vector<std::pair<uint32_t, unsigned>> offsets;  // element, offset
    };
    // An element the layout lacks is expected to answer the stride. For 0x102, position takes 12
    // bytes and one set 8, so the missing normal reads 20. 0xF02 asks for more sets than eight,
    // but its stride stops at 12 + 64 = 76 and its last set starts at 12 + 56 = 68.
    const Case cases[] = {
        {"position + one set", 0x102, 20, 2, {{FVF_XYZ, 0}, {FVF_TEX1, 12}, {FVF_NORMAL, 20}}},
        {"position + colour + one set", 0x142, 24, 3, {{FVF_DIFFUSE, 12}, {FVF_TEX1, 16}, {FVF_TEX2, 24}}},
        {"all but binormals", 0x152, 36, 4, {{FVF_NORMAL, 12}, {FVF_DIFFUSE, 24}, {FVF_TEX1, 28}}},
        {"sets capped at eight", 0xF02, 12 + 8 * 8, 9, {{FVF_TEX1, 12}, {0x800, 12 + 7 * 8}}},
        {"colour alone", 0x40, 4, 1, {{FVF_DIFFUSE, 0}, {FVF_XYZ, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVertexBuffer vb(c.fvf, nullptr, 0);
        EXPECT_EQ(vb.fvf(), c.fvf);
        EXPECT_EQ(vb.stride(), c.stride);
        EXPECT_EQ(vb.declaration().size(), c.elements);
        // The count takes in the terminator, while declaration() holds just the real elements,
        // hence the difference of one.
        EXPECT_EQ(vb.declaration_count(), c.elements + 1);
        for (const auto& o : c.offsets)
            EXPECT_EQ(vb.offset(o.first), o.second) << "element 0x" << std::hex << o.first;

        std::vector<sVertexDeclaration> decl(1);  // appended after what is there
        // Starts at a value no case expects, so a match shows that the call overwrites n. It
        // reports the elements added, without the entry that was already in decl.
        unsigned n = 99;
        ConvertToVertexDeclaration(c.fvf, decl, n);
        EXPECT_EQ(n, c.elements);
        EXPECT_EQ(decl.size(), c.elements + 1);
    }
}

TEST(VertexLayout, DeclarationListAndCloning)
{
    const sVertexDeclaration list[] = {
        sVertexDeclaration(VDECLTYPE_FLOAT3, VDECLUSAGE_POSITION),
        sVertexDeclaration(VDECLTYPE_FLOAT2, VDECLUSAGE_TEXCOORD),
        sVertexDeclaration(0xFF, 0xFF),  // terminator, not copied
    };
    // The 3 includes the terminator, which adds no bytes: FLOAT3 and FLOAT2 make 12 + 8 = 20. The
    // fvf value passed here is kept as it is and travels along when the layout is cloned.
    cVertexBuffer vb(0xFFFFFFFFu, list, 3);
    EXPECT_EQ(vb.stride(), 20u);
    EXPECT_EQ(vb.declaration_count(), 3u);
    EXPECT_EQ(vb.offset(VDECLUSAGE_POSITION), 0u);
    EXPECT_EQ(vb.offset(VDECLUSAGE_TEXCOORD), 12u);
    EXPECT_EQ(vb.offset(VDECLUSAGE_COLOR), 20u);  // absent: past every element

    // Layout (0, null) changes nothing, not even the contents.
    const float v[5 * 2] = {};
    // Ten floats are 40 bytes, two vertices at a stride of 20. A size still 2 after the set_fvf
    // call below shows that the contents were not dropped.
    vb.set(v, 2);
    vb.set_fvf(0, nullptr, 0);
    EXPECT_EQ(vb.stride(), 20u);
    EXPECT_EQ(vb.size(), 2u);

    cVertexBuffer copy;
    // Takes over the layout but not the vertices: the copy has the stride and offsets of vb and a
    // size of 0.
    copy.clone_fvf(vb);
    EXPECT_EQ(copy.stride(), 20u);
    EXPECT_EQ(copy.fvf(), 0xFFFFFFFFu);
    EXPECT_EQ(copy.offset(VDECLUSAGE_TEXCOORD), 12u);
    EXPECT_EQ(copy.size(), 0u);
}

TEST(VertexMemory, SetGrowsAndLocksTheMemoryCopy)
{
    cVertexBuffer vb(0x102, nullptr, 0);
    float data[4 * 5];
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<float>(i);
    vb.set(data, 4);
    EXPECT_EQ(vb.stride(), 20u);
    EXPECT_EQ(vb.size(), 4u);
    // For n = 4 the integer division gives 0, so 4 + 0 + 2 = 6.
    EXPECT_EQ(vb.capacity(), 6u);  // n + n / 10 + 2
    EXPECT_EQ(vb.gl_name(), 0u);
    EXPECT_FALSE(vb.is_gl_backed());
    EXPECT_FALSE(vb.IsRestoreObject());
    ASSERT_NE(vb.data(), nullptr);
    EXPECT_EQ(std::memcmp(vb.data(), data, sizeof(data)), 0);

    // Lock writes straight into the copy at vertex `first`.
    float* p = static_cast<float*>(vb.lock(3, 1, LOCK_WRITE));
    ASSERT_NE(p, nullptr);
    // Vertex 3 starts at byte 60, which is float 15 (3 x 5). That is why the write to p[0] is
    // looked for at index 15 below.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(p), vb.data() + 3 * 20);
    p[0] = -1.f;
    vb.unlock();
    EXPECT_FALSE(vb.is_locked());
    EXPECT_EQ(reinterpret_cast<const float*>(vb.data())[15], -1.f);

    // Past the end: null, and nothing recorded.
    EXPECT_EQ(vb.lock(4, 1, 0), nullptr);
    EXPECT_FALSE(vb.is_locked());

    // replace keeps the count and copies no more than it.
    float more[8 * 5] = {};
    // Eight vertices are offered to a buffer of four. Float 15 going from -1 back to 0 shows that
    // the last vertex kept was really overwritten.
    vb.replace(more, 8);
    EXPECT_EQ(vb.size(), 4u);
    EXPECT_EQ(reinterpret_cast<const float*>(vb.data())[15], 0.f);

    struct Step {
        const char* name;
        void (*op)(cVertexBuffer&);
        unsigned size, capacity;
    };
    // The steps build on each other, so their order matters. resize(10) allocates 10 + 1 + 2 = 13,
    // and shrinking to 5 keeps that. reserve(3) sets the capacity exactly and cuts the count with
    // it. The two refused calls must leave 3 and 3 untouched, and emptying the buffer still keeps
    // its room.
    const Step steps[] = {
        {"resize past capacity", [](cVertexBuffer& b) { b.resize(10); }, 10, 13},
        {"resize down keeps capacity", [](cVertexBuffer& b) { b.resize(5); }, 5, 13},
        {"reserve below count", [](cVertexBuffer& b) { b.reserve(3); }, 3, 3},
        {"absurd reserve refused", [](cVertexBuffer& b) { b.reserve(0xFFFFFFFFu); }, 3, 3},
        {"absurd resize refused", [](cVertexBuffer& b) { b.resize(0x7FFFFFFFu); }, 3, 3},
        {"set of nothing empties", [](cVertexBuffer& b) { b.set(nullptr, 0); }, 0, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.op(vb);
        EXPECT_EQ(vb.size(), s.size);
        EXPECT_EQ(vb.capacity(), s.capacity);
    }
}

TEST(IndexMemory, LockAndSet)
{
    cIndexBuffer ib;
    // Must come before set(): a static index buffer gets its GL name while being filled, and this
    // test has no device open.
    ib.set_dynamic(true);  // memory only: no GL needed
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    ib.set(idx, 6);
    EXPECT_EQ(ib.size(), 6u);
    ASSERT_NE(ib.data(), nullptr);
    EXPECT_EQ(std::memcmp(ib.data(), idx, sizeof(idx)), 0);
    uint16_t* p = ib.lock(5, 1, LOCK_WRITE);
    ASSERT_NE(p, nullptr);
    *p = 7;
    ib.unlock();
    EXPECT_EQ(ib.data()[5], 7);
    EXPECT_EQ(ib.lock(6, 1, 0), nullptr);
    ib.resize(0xFFFFFFFFu);  // refused, logged
    EXPECT_EQ(ib.size(), 6u);
}

// ---------------------------------------------------------------------------
// Restore list

struct LeakyObject : GlesGraphicsObject {
    // Registers without a matching call in a destructor of its own, so the base class is left to
    // take the object out of the list.
    LeakyObject() { RegisterRestoreObject(); }
};

TEST(RestoreList, MembersEnterAndLeave)
{
    // Other objects may already be in the list, so the counts below are compared with this
    // starting point instead of zero.
    const std::size_t base = GlesGraphicsObject::RestoreObjectCount();
    {
        cIndexBuffer ib;  // static index buffers are members from the start
        EXPECT_TRUE(ib.IsRestoreObject());
        cVertexBuffer vb(0x102, nullptr, 0);  // drawn from memory: not a member
        EXPECT_FALSE(vb.IsRestoreObject());
        EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), base + 1);

        vb.set_dynamic(true);
        EXPECT_FALSE(vb.IsRestoreObject());
        vb.set_dynamic(false);  // GL-backed now
        EXPECT_TRUE(vb.IsRestoreObject());
        ib.set_dynamic(true);
        EXPECT_FALSE(ib.IsRestoreObject());
        ib.set_dynamic(true);  // unchanged: nothing
        EXPECT_FALSE(ib.IsRestoreObject());
        ib.set_dynamic(false);
        EXPECT_TRUE(ib.IsRestoreObject());

        // ib was a member first, but it left on becoming dynamic and came back after vb had
        // entered. Coming back puts it at the end, not in its old place.
        std::vector<GlesGraphicsObject*> members = GlesGraphicsObject::RestoreObjects();
        EXPECT_EQ(members.size(), base + 2);
        EXPECT_EQ(members[members.size() - 2], &vb);  // in the order they entered
        EXPECT_EQ(members.back(), &ib);
    }
    EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), base);

    // A class that forgets to leave: the base logs and unlinks it.
    testing::internal::CaptureStderr();
    {
        // Destroyed in the order c, b, a. With three of them, the list must stay properly linked
        // through several removals in a row, which the new member added afterwards confirms.
        LeakyObject a, b, c;
        EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), base + 3);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Interface of GlesGraphicsObject registered, but must be unregistered in derived class"),
        std::string::npos);
    EXPECT_EQ(GlesGraphicsObject::RestoreObjectCount(), base);
    cIndexBuffer after;  // the list still links new members
    EXPECT_EQ(GlesGraphicsObject::RestoreObjects().back(), &after);
}

// ---------------------------------------------------------------------------
// Drawing (both APIs)

class BufferDevice : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        // Fatal on failure, since the following lines use the device. The extension table is saved
        // last, for TearDown to put back after tests that switch mapping off.
        ASSERT_TRUE(m_dev.Open(32, 32, GetParam())) << m_dev.LastError();
        g = m_dev.Device();
        m_drawer.reset(new cColorQuadDrawer());
        ASSERT_TRUE(m_drawer->Ready());
        m_savedExtensions = GetGlExtensions();
    }
    void TearDown() override
    {
        SetGlExtensions(m_savedExtensions);
        m_drawer.reset();
    }

    // Draws the two quads of vb / ib in a new frame and reads it back.
    sViewImage DrawFrame(cVertexBuffer& vb, cIndexBuffer& ib, unsigned triangles = 4, unsigned baseVertex = 0,
        const char* png = nullptr)
    {
        m_drawer->BeginFrame();
        m_drawer->Draw(vb, ib, triangles, 0, baseVertex);
        sViewImage frame;
        // The pixels are read while the frame is still open. The tests that do not use DrawFrame
        // keep the same order: draw, read, EndScene.
        EXPECT_TRUE(m_dev.ReadFrame(frame));
        if (png)
            m_dev.SaveFrame(png);
        g->EndScene();
        return frame;
    }

    static void ExpectHalves(const sViewImage& f, sRGBA left, sRGBA right)
    {
        // The two points are the centres of the left and right halves of the 32 x 32 frame, 8
        // pixels away from the seam at x = 16, so edge rasterization cannot affect the result.
        EXPECT_TRUE(PixelNear(f, 8, 16, left)) << "left " << PixelText(f, 8, 16);
        EXPECT_TRUE(PixelNear(f, 24, 16, right)) << "right " << PixelText(f, 24, 16);
    }

    void SetMapping(bool on)
    {
        // Starts from the saved table each time, so on = true brings back what the device offers
        // and does not claim mapping where it is missing. Switching off clears the flag and both
        // function pointers together.
        sGlExtensions ext = m_savedExtensions;
        if (!on) {
            ext.mapBuffer = false;
            ext.MapBuffer = nullptr;
            ext.MapBufferRange = nullptr;
        }
        SetGlExtensions(ext);
    }

    // Declared first and therefore destroyed last, after the drawer that was created on it.
    cTestDevice m_dev;
    cGraphics* g = nullptr;
    std::unique_ptr<cColorQuadDrawer> m_drawer;
    sGlExtensions m_savedExtensions;
};

TEST_P(BufferDevice, LockedChangesReachTheDraw)
{
    struct Case {
        const char* name;
        bool glBacked;
        bool mapping;
    };
    const Case cases[] = {
        {"drawn from memory", false, true},
        {"GL buffer, mapped upload", true, true},
        {"GL buffer, no mapping: plain upload", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMapping(c.mapping);
        cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
        if (c.glBacked) {
            MakeGlBacked(vb);
            EXPECT_NE(vb.gl_name(), 0u);
            EXPECT_EQ(BoundBufferSize(GL_ARRAY_BUFFER, vb.gl_name()), 0);  // a name holding 0 bytes
        }
        const std::vector<sColorVertex> v = TwoHalves();
        vb.set(v.data(), static_cast<unsigned>(v.size()));
        EXPECT_EQ(vb.gl_name() != 0, c.glBacked);
        if (c.glBacked) {
            // The GL storage covers the whole capacity, not just the vertices in use: eight
            // vertices give 8 + 0 + 2 = 10, times 16 bytes each is 160.
            EXPECT_EQ(BoundBufferSize(GL_ARRAY_BUFFER, vb.gl_name()), static_cast<GLint>(vb.capacity() * 16));
        }
        cIndexBuffer ib;
        ib.set(kTwoQuadIndices, 12);

        ExpectHalves(DrawFrame(vb, ib), kRed, kGreen);

        // Turn the right quad blue through a lock of its four vertices.
        sColorVertex* p = static_cast<sColorVertex*>(vb.lock(4, 4, LOCK_WRITE));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 4; ++i) {
            p[i].g = 0;
            p[i].b = 255;
        }
        // Unlocking is what carries the change into a GL buffer. The lock covered vertices 4 to 7,
        // so the red quad must come out unchanged.
        vb.unlock();
        ExpectHalves(DrawFrame(vb, ib), kRed, kBlue);

        // A read-only lock uploads nothing: a GL buffer keeps drawing what it
        // holds while the memory copy says otherwise.
        p = static_cast<sColorVertex*>(vb.lock(0, 4, LOCK_READONLY));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 4; ++i) {
            p[i].r = 0;
            p[i].g = 255;
        }
        vb.unlock();
        ExpectHalves(DrawFrame(vb, ib), c.glBacked ? kRed : kGreen, kBlue);
        EXPECT_EQ(reinterpret_cast<const sColorVertex*>(vb.data())[0].g, 255);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(BufferDevice, BaseVertexAndDynamicIndices)
{
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    std::vector<sColorVertex> v;
    AppendQuad(v, -1.f, -1.f, 0.f, 1.f, 255, 0, 0);
    AppendQuad(v, 0.f, -1.f, 1.f, 1.f, 0, 0, 255);
    vb.set(v.data(), 8);

    struct Case {
        const char* name;
        bool dynamicIndices;
        unsigned baseVertex;
        sRGBA left, right;
    };
    // Each case draws just the first six indices, which name vertices 0 to 3. With base 4 they
    // reach vertices 4 to 7, and the half that is not drawn stays background.
    const Case cases[] = {
        {"static indices, first quad", false, 0, kRed, kBlack},
        {"static indices, based on the second quad", false, 4, kBlack, kBlue},
        {"indices drawn from memory", true, 4, kBlack, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIndexBuffer ib;
        ib.set(kTwoQuadIndices, 6);
        if (c.dynamicIndices) {
            // Switching after the fill gives up the GL name but keeps the indices in memory, from
            // where the draw then takes them.
            ib.set_dynamic(true);
            EXPECT_EQ(ib.gl_name(), 0u);
        } else {
            EXPECT_NE(ib.gl_name(), 0u);
            // Six indices of 2 bytes: unlike a vertex buffer, no spare room is uploaded.
            EXPECT_EQ(BoundBufferSize(GL_ELEMENT_ARRAY_BUFFER, ib.gl_name()), 12);
        }
        ExpectHalves(DrawFrame(vb, ib, 2, c.baseVertex), c.left, c.right);
    }
}

TEST_P(BufferDevice, IndexBufferBindingFollowsUploads)
{
    cIndexBuffer a, b;
    a.set(kTwoQuadIndices, 6);
    a.select();
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a.gl_name());

    // Selecting the current buffer issues no GL call.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    a.select();
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    a.select();

    // An upload binds its own buffer; selecting the former one binds it again.
    b.resize(3);
    b.unlock();  // without a lock: uploads the static buffer
    EXPECT_NE(b.gl_name(), 0u);
    EXPECT_EQ(BoundBufferSize(GL_ELEMENT_ARRAY_BUFFER, b.gl_name()), 6);
    // The upload of b has to update the record as well. If it still named a, this select() would
    // be skipped and b would stay bound.
    a.select();
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a.gl_name());
}

TEST_P(BufferDevice, BuffersFilledOnALoaderThread)
{
    cVertexBuffer* vb = nullptr;
    cIndexBuffer* ib = nullptr;
    bool loaderSawOtherThread = false;
    cIndexBuffer* const currentBefore = GlesGraphicsObject::m_ib;
    std::thread loader([&] {
        loaderSawOtherThread = !g->IsRenderThread();
        // Every GL step makes the thread's loading context current itself.
        vb = new cVertexBuffer(kColorVertexFvf, nullptr, 0);
        MakeGlBacked(*vb);
        const std::vector<sColorVertex> v = TwoHalves();
        vb->set(v.data(), static_cast<unsigned>(v.size()));
        ib = new cIndexBuffer();
        ib->set(kTwoQuadIndices, 12);
        FinishLoadingWork();
    });
    // After the join, the pointers and the flag written by the loader can be read here without
    // further locking.
    loader.join();
    EXPECT_TRUE(loaderSawOtherThread);
    ASSERT_NE(vb, nullptr);
    ASSERT_NE(ib, nullptr);
    EXPECT_NE(vb->gl_name(), 0u);
    EXPECT_NE(ib->gl_name(), 0u);
    EXPECT_EQ(GlesGraphicsObject::m_ib, currentBefore) << "a loader must not change the render thread's records";

    g->Lock();
    EXPECT_TRUE(glIsBuffer(vb->gl_name())) << "names of the loading context are shared with the view's";
    ExpectHalves(DrawFrame(*vb, *ib, 4, 0, "buffers_loader_thread.png"), kRed, kGreen);
    delete vb;
    delete ib;
}

TEST_P(BufferDevice, RestorePassRebuildsGlBuffers)
{
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    MakeGlBacked(vb);
    const std::vector<sColorVertex> v = TwoHalves();
    vb.set(v.data(), static_cast<unsigned>(v.size()));
    cIndexBuffer ib;
    ib.set(kTwoQuadIndices, 12);
    const unsigned oldVb = vb.gl_name();
    const unsigned oldIb = ib.gl_name();

    vb.Invalidate();
    ib.Invalidate();
    EXPECT_EQ(vb.gl_name(), 0u);
    EXPECT_EQ(ib.gl_name(), 0u);
    GlesGraphicsObject::RestoreAll();  // Invalidate then Validate every member
    EXPECT_NE(vb.gl_name(), 0u);
    EXPECT_NE(ib.gl_name(), 0u);
    // Invalidate forgets the names without deleting the GL buffers. The old names are therefore
    // still taken when the new ones are made, and the two cannot be equal.
    EXPECT_NE(vb.gl_name(), oldVb);
    EXPECT_NE(ib.gl_name(), oldIb);
    GLuint old[2] = {oldVb, oldIb};
    glDeleteBuffers(2, old);  // what a lost context would have done
    // Clears the record of the selected index buffer. If it still named ib, select() would be
    // skipped and the draw would go without the newly made buffer.
    GlesGraphicsObject::m_ib = nullptr;
    ExpectHalves(DrawFrame(vb, ib), kRed, kGreen);
}

// Draws in one frame after each other: whatever changed between two draws
// (another buffer, a buffer deleted and a new one made, a buffer grown, the
// first vertex, the effect) reaches the second, though nothing is sent again
// for a draw that repeats the one before.
TEST_P(BufferDevice, EachDrawOfAFrameSeesWhatChangedSinceTheOneBefore)
{
    std::vector<sColorVertex> blue;
    AppendQuad(blue, -1.f, -1.f, 0.f, 1.f, 0, 0, 255);
    AppendQuad(blue, 0.f, -1.f, 1.f, 1.f, 0, 0, 255);
    const std::vector<sColorVertex> halves = TwoHalves();
    cIndexBuffer ib;
    ib.set(kTwoQuadIndices, 12);
    std::unique_ptr<cColorQuadDrawer> other(new cColorQuadDrawer());
    ASSERT_TRUE(other->Ready());

    struct Case {
        const char* what;
        bool glBacked;
        // Between the draws: answers the buffer to draw second (null: the first).
        std::function<cVertexBuffer*(std::unique_ptr<cVertexBuffer>& first)> change;
        unsigned secondBase;
        bool otherEffect;
        sRGBA left, right;
    };
    // Declared outside the cases because the lambdas fill it by reference and return a bare
    // pointer into it. It has to live until the second draw is read back.
    std::unique_ptr<cVertexBuffer> second;
    auto make = [](bool glBacked, const std::vector<sColorVertex>& v) {
        std::unique_ptr<cVertexBuffer> vb(new cVertexBuffer(kColorVertexFvf, nullptr, 0));
        if (glBacked)
            MakeGlBacked(*vb);
        vb->set(v.data(), static_cast<unsigned>(v.size()));
        return vb;
    };
    const Case cases[] = {
        {"the same draw again", true, [](std::unique_ptr<cVertexBuffer>&) { return nullptr; }, 0, false, kRed,
         kGreen},
        {"another GL buffer", true,
         [&](std::unique_ptr<cVertexBuffer>&) {
             second = make(true, blue);
             return second.get();
         },
         0, false, kBlue, kBlue},
        {"the buffer deleted and a new one made (it may get the same name)", true,
         [&](std::unique_ptr<cVertexBuffer>& first) {
             first.reset();
             // Drivers may give the next buffer the dead one's name: the
             // binding record of the dead one no longer holds.
             EXPECT_NE(GlesGraphicsObject::m_vertexBinding.generation, GlesGraphicsObject::BufferGeneration());
             second = make(true, blue);
             return second.get();
         },
         0, false, kBlue, kBlue},
        {"a buffer in memory grown past its room", false,
         [&](std::unique_ptr<cVertexBuffer>& first) {
             // 400 vertices exceed the capacity of 10 that eight vertices were given, so the
             // memory copy must be allocated anew. The first eight are still the two blue quads,
             // and the indices reach no further.
             std::vector<sColorVertex> more(blue);
             more.resize(400, blue[0]);
             first->set(more.data(), static_cast<unsigned>(more.size()));
             return nullptr;
         },
         0, false, kBlue, kBlue},
        {"another first vertex", true, [](std::unique_ptr<cVertexBuffer>&) { return nullptr; }, 4, false, kBlack,
         kGreen},
        {"another effect", true, [](std::unique_ptr<cVertexBuffer>&) { return nullptr; }, 0, true, kRed, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        second.reset();
        std::unique_ptr<cVertexBuffer> first = make(c.glBacked, halves);
        m_drawer->BeginFrame();
        m_drawer->Draw(*first, ib, 4);
        cVertexBuffer* next = c.change(first);
        // Wipes the first draw but stays in the same frame, so the pixels read back come from the
        // second draw alone.
        g->Clear(GL_COLOR_BUFFER_BIT, 0, 1.f, 0);
        cColorQuadDrawer& drawer = c.otherEffect ? *other : *m_drawer;
        // With base 4, the full twelve indices would reach vertex 4 + 7 = 11 in a buffer of eight,
        // so that case draws two triangles instead of four.
        drawer.Draw(next ? *next : *first, ib, c.secondBase == 0 ? 4 : 2, 0, c.secondBase);
        sViewImage frame;
        ASSERT_TRUE(m_dev.ReadFrame(frame));
        g->EndScene();
        ExpectHalves(frame, c.left, c.right);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(BufferDevice, DrawWithoutEffectUnderEs2IsSkipped)
{
    cVertexBuffer vb(kColorVertexFvf, nullptr, 0);
    const std::vector<sColorVertex> v = TwoHalves();
    vb.set(v.data(), static_cast<unsigned>(v.size()));
    cIndexBuffer ib;
    ib.set(kTwoQuadIndices, 12);

    m_drawer->BeginFrame();
    // The buffers are then selected by hand and drawn straight through the device, because going
    // through m_drawer would bring its own effect into play.
    GlesGraphicsObject::m_effect = nullptr;
    vb.select();
    ib.select();
    testing::internal::CaptureStderr();
    g->DrawIndexed(0, 8, 0, 4);  // the process goes on
    const std::string log = testing::internal::GetCapturedStderr();
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    g->EndScene();

    if (m_dev.IsGles1()) {
        // The fixed pipeline needs no effect.
        ExpectHalves(frame, kRed, kGreen);
        EXPECT_TRUE(vb.BindToGl(nullptr, 0));
    } else {
        EXPECT_NE(log.find("cann't render without shader with ogl es 2.0"), std::string::npos) << log;
        // Both halves must still be background: the draw was dropped as a whole, with the logged
        // message as its trace.
        ExpectHalves(frame, kBlack, kBlack);
        EXPECT_FALSE(vb.BindToGl(nullptr, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Api, BufferDevice, ::testing::ValuesIn(AllGlApis()),
    GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
