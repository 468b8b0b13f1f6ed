// The texture-animation resource: reading and checking "texanim" files.
#include "texture_animation_resource.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "index_buffer.h"
#include "log.h"
#include "vertex_buffer.h"

namespace {

// Reads a 32-bit float, 0 when it cannot be read in full.
float ReadFloat(cStream* s)
{
    return s->get<float>();
}

void ReadCorner(cStream* s, cVector3d& corner)
{
    unsigned char bytes[12];
    if (s->read(bytes, sizeof bytes) != sizeof bytes)
        return;  // the corner keeps what it had
    float v[3];
    for (int i = 0; i < 3; ++i) {
        // Built by shifts, so the result does not depend on the byte order of the machine: the
        // bytes 00 00 80 3F give 0x3F800000, which is 1.0.
        uint32_t u = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                     uint32_t(bytes[4 * i + 3]) << 24;
        // Copies the bit pattern; reading the integer through a float pointer would break the
        // aliasing rules of C++.
        std::memcpy(&v[i], &u, 4);
    }
    corner = cVector3d(v[0], v[1], v[2]);
}

// Everything a file holds, read and checked before any of it is kept.
struct sParsedAnimation {
    // Counted in vertices, while `vertices` is counted in bytes: 4 vertices take 80 bytes. The
    // index check and the vertex buffer both use this number.
    uint32_t vertexCount = 0;
    std::vector<unsigned char> vertices;
    std::vector<uint16_t> indices;
    std::vector<cTextureAnimationResource::FrameInfo> frames;
    std::map<std::string, cTextureAnimationResource::AnimationInfo> animations;
    std::vector<std::string> textureNames;
};

// Parses the sections in file order from the stream's current position. Count and String compare
// each announced size with the bytes left before memory is taken for it, and Fail logs and returns
// false, so a check can end the parse in one statement. The result may be half filled after a
// failure and must then be dropped.
class cAnimationReader {
public:
    cAnimationReader(cMemoryStream& s, const std::string& name) : m_s(s), m_name(name) {}

    // False (with a logged error) for a damaged file; `version` tells a file
    // of another version apart.
    bool Read(sParsedAnimation& out, bool& wrongVersion)
    {
        wrongVersion = false;
        // A file of fewer than 2 bytes passes as version 0: each Count below then gives 0, and
        // Read succeeds with empty tables.
        if (m_s.remaining() >= 2) {
            const uint16_t version = m_s.get<uint16_t>();
            if (version != 0) {
                wrongVersion = true;
                return Fail("unsupported version %u", unsigned(version));
            }
        }

        uint32_t n = 0;
        if (!Count(cTextureAnimationResource::kVertexSize, "vertices", n))
            return false;
        out.vertexCount = n;
        // Count has already shown that n x 20 bytes are in the file, so a false count cannot ask
        // for a huge block here.
        out.vertices.resize(size_t(n) * cTextureAnimationResource::kVertexSize);
        if (n && m_s.read(out.vertices.data(), out.vertices.size()) != out.vertices.size())
            return Fail("vertices cut short");

        if (!Count(2, "indices", n))
            return false;
        out.indices.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            out.indices[i] = m_s.get<uint16_t>();
            // With 4 vertices the indices 0 to 3 pass. Without vertices no index passes, so a file
            // with an index list but no vertices is refused.
            if (out.indices[i] >= out.vertexCount)
                return Fail("index %u is %u, beyond the %u vertices", i, unsigned(out.indices[i]),
                            out.vertexCount);
        }

        if (!Count(cTextureAnimationResource::kFrameRecordSize, "frames", n))
            return false;
        out.frames.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            cTextureAnimationResource::FrameInfo& f = out.frames[i];
            // Goes through the FrameInfo reader further down. Count has made sure that all 44
            // bytes are present, so no field falls back to 0.
            m_s.get(f);
            // Widened to 64 bits because two large 32-bit values could overflow when added. With 6
            // indices, first 3 and count 3 pass, and first 4 and count 3 are refused. A frame with
            // count 0 passes and draws nothing.
            const int64_t first = f.m_firstIndex;
            const int64_t count = f.m_indexCount;
            if (first < 0 || count < 0 || first + count > int64_t(out.indices.size()))
                return Fail("frame %u: indices %lld..%lld outside the %u indices", i, (long long)first,
                            (long long)(first + count), unsigned(out.indices.size()));
            // Only the lower bound can be tested here, because the texture names come later in the
            // file. Whoever draws the frame has to compare the number with the size of the name
            // list.
            if (f.m_texture < 0)
                return Fail("frame %u: texture number %d", i, int(f.m_texture));
        }

        // The loop flag and the timing count are the least a sequence needs. Its name and timings
        // take further bytes, so this only bounds the loop; the exact checks follow for each
        // sequence.
        if (!Count(1 + 4, "sequences", n))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            std::string name;
            if (!String(name, "sequence name"))
                return false;
            // The timing count must fit the file before the record is read.
            const unsigned long at = m_s.tell();
            // Looks ahead: skips the loop flag, reads the timing count, and goes back so that the
            // record reader starts at the flag again. A timing takes 8 bytes, so 3 timings need 24
            // bytes after the count.
            if (m_s.remaining() >= 5) {
                m_s.seek(1, SEEK_OFFSET_CURRENT);
                const uint32_t timings = m_s.get<uint32_t>();
                if (uint64_t(timings) * 8u > m_s.remaining())
                    return Fail("sequence \"%s\": %u timings do not fit the file", name.c_str(), timings);
                m_s.seek(int(at), SEEK_OFFSET_BEGIN);
            }
            // A repeated name finds the entry made before, and the reader then overwrites its
            // flag, length and timings, so the last sequence of that name wins.
            cTextureAnimationResource::AnimationInfo& animation = out.animations[name];
            m_s.get(animation);
            // Written as a negation so that NaN fails too; infinity needs its own test. Durations
            // that are finite and not negative keep the end times in ascending order, which the
            // binary search in GetTimingAt relies on.
            for (const auto& t : animation.m_timings)
                if (!(t.m_duration >= 0.0f) || !std::isfinite(t.m_duration))
                    return Fail("sequence \"%s\": duration %f", name.c_str(), double(t.m_duration));
        }

        if (!Count(4, "texture names", n))
            return false;
        out.textureNames.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            if (!String(out.textureNames[i], "texture name"))
                return false;
        return true;
    }

private:
    // A count (0 when the file ends before it) whose records of at least
    // `recordSize` bytes must fit what the file still holds.
    bool Count(uint32_t recordSize, const char* what, uint32_t& n)
    {
        n = 0;
        // One to three stray bytes cannot hold a count. They are skipped, so the later sections
        // find the end of the file as well and read as 0.
        if (m_s.remaining() < 4) {
            m_s.seek(0, SEEK_OFFSET_END);
            return true;
        }
        n = m_s.get<uint32_t>();
        // The product is formed in 64 bits: 300000000 records of 20 bytes make 6000000000, which
        // would wrap to 1705032704 in 32 bits and could pass for a smaller size.
        if (uint64_t(n) * recordSize > m_s.remaining())
            return Fail("%u %s do not fit the %lu bytes left", n, what, m_s.remaining());
        return true;
    }

    // Checks the length, then goes back to it, because the stream's own string reader expects to
    // start at the length. With fewer than 4 bytes left the result is an empty string and no
    // error.
    bool String(std::string& out, const char* what)
    {
        out.clear();
        if (m_s.remaining() < 4) {
            m_s.seek(0, SEEK_OFFSET_END);
            return true;
        }
        const unsigned long at = m_s.tell();
        const uint32_t length = m_s.get<uint32_t>();
        if (length > m_s.remaining())
            return Fail("%s of %u bytes does not fit the file", what, length);
        m_s.seek(int(at), SEEK_OFFSET_BEGIN);
        m_s.get(out);
        return true;
    }

    // The format attribute counts the hidden `this` as argument 1, hence 2 and 3. Messages longer
    // than 255 characters are cut.
    __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...)
    {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        LOG_ERROR("texture animation \"%s\" refused: %s", m_name.c_str(), text);
        return false;
    }

    cMemoryStream& m_s;
    const std::string& m_name;
};

}  // namespace

template <>
void StreamConverter::Read<cTextureAnimationResource::FrameInfo>(cStream* s, cTextureAnimationResource::FrameInfo& f)
{
    // Five 4-byte words and two 12-byte corners make the 44 bytes of kFrameRecordSize. A change to
    // these reads has to change that constant too, since the reader uses it to check the frame
    // count.
    f.m_word0 = s->get<int32_t>();
    f.m_word1 = s->get<int32_t>();
    f.m_firstIndex = s->get<int32_t>();
    f.m_indexCount = s->get<int32_t>();
    f.m_texture = s->get<int32_t>();
    ReadCorner(s, f.m_box.min);
    ReadCorner(s, f.m_box.max);
}

template <>
void StreamConverter::Read<cTextureAnimationResource::AnimationInfo>(cStream* s,
                                                                    cTextureAnimationResource::AnimationInfo& a)
{
    a.m_loop = s->get<uint8_t>() != 0;
    uint32_t n = s->get<uint32_t>();
    const unsigned long left = s->remaining();
    // Guards callers that use this reader without the look-ahead in cAnimationReader. The count is
    // cut instead of refused: with 20 bytes left, at most 2 timings are read.
    if (uint64_t(n) * 8u > left) {
        LOG_ERROR("texture animation: %u timings bounded to the %lu bytes left", n, left);
        n = uint32_t(left / 8u);
    }
    a.m_timings.resize(n);
    a.m_length = 0.0f;
    for (auto& t : a.m_timings) {
        t.m_frame = s->get<uint32_t>();
        t.m_duration = ReadFloat(s);
        a.m_length += t.m_duration;
        // Durations 0.5, 0.25 and 0.25 give end times 0.5, 0.75 and 1.0, so the last end time
        // equals m_length.
        t.m_endTime = a.m_length;
    }
}

int cTextureAnimationResource::AnimationInfo::GetTimingAt(float time) const
{
    if (m_timings.empty())
        return -1;
    if (!(time > 0.0f))  // also a NaN time
        return 0;
    // The length test avoids fmod by 0, which would give NaN. A looping sequence whose durations
    // are all 0 therefore shows its last timing for any time above 0.
    if (m_loop && m_length > 0.0f)
        time = std::fmod(time, m_length);
    // Finds the first end time strictly greater than the time. With ends 0.5, 0.75 and 1.0, a
    // looping time of 2.6 wraps to about 0.6 and gives 1; a time of exactly 0.5 also gives 1, as
    // the first timing has just ended.
    const auto it = std::upper_bound(m_timings.begin(), m_timings.end(), time,
                                     [](float t, const FrameTiming& timing) { return t < timing.m_endTime; });
    if (it == m_timings.end())
        return int(m_timings.size()) - 1;
    return int(it - m_timings.begin());
}

cTextureAnimationResource::cTextureAnimationResource(const std::string& name, const cResourceLoader& loader)
    : cResource(name, loader)
{
}

cTextureAnimationResource::~cTextureAnimationResource()
{
    delete m_vertexBuffer;
    delete m_indexBuffer;
}

bool cTextureAnimationResource::Load()
{
    // The buffers are renewed before the data is read, so they are not null even after a failed
    // load. Pointers from GetVertexBuffer() and GetIndexBuffer() do not survive this call,
    // whatever it returns.
    delete m_vertexBuffer;
    delete m_indexBuffer;
    m_vertexBuffer = new cVertexBuffer(kVertexFvf, nullptr, 0);
    m_indexBuffer = new cIndexBuffer();

    cMemoryStream data;
    if (!m_loader.Load(data))
        return false;
    data.seek(0, SEEK_OFFSET_BEGIN);

    // Parsing fills a local object, and the members change only after the whole file has passed
    // its checks.
    sParsedAnimation parsed;
    bool wrongVersion = false;
    if (!cAnimationReader(data, GetName()).Read(parsed, wrongVersion)) {
        // A file of another version keeps the tables of the last load, as an
        // unreadable one does; a damaged one leaves nothing to draw.
        if (!wrongVersion) {
            m_frames.clear();
            m_animations.clear();
            m_textureNames.clear();
        }
        return false;
    }

    if (parsed.vertexCount)
        m_vertexBuffer->set(parsed.vertices.data(), parsed.vertexCount);
    if (!parsed.indices.empty())
        m_indexBuffer->set(parsed.indices.data(), unsigned(parsed.indices.size()));
    // Swapping hands over the tables without copying; the old ones are freed with `parsed` on
    // return. Pointers from GetFrameInfoById() are invalid from here on.
    m_frames.swap(parsed.frames);
    m_animations.swap(parsed.animations);
    m_textureNames.swap(parsed.textureNames);
    return true;
}

bool cTextureAnimationResource::Unload()
{
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    return true;
}

void cTextureAnimationResource::RegisterObject()
{
    Singletone<cResourceManager>::instance()->Add<cTextureAnimationResource>(this);
}

void cTextureAnimationResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cTextureAnimationResource>(this);
}

void cTextureAnimationResource::Register()
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    // The type name is a lookup key: this spelling has to stay the same here, in the extension
    // mapping and in GetType().
    rm->Register("texure_animation", &ResCreate<cTextureAnimationResource>);
    rm->RegisterExtension("texanim", "texure_animation");
}

const cTextureAnimationResource::FrameInfo* cTextureAnimationResource::GetFrameInfoById(unsigned int id) const
{
    // The frame numbers in sequence timings are not compared with the frame table during loading,
    // so a number taken from a timing can give null here.
    return id < m_frames.size() ? &m_frames[id] : nullptr;
}
