/*
 * Builds particle data for tests, either piece by piece through cBytes, whose chained calls append
 * to one string, or by compiling a text description; it also fills a predictable random table and
 * mounts a resource folder.
 */
#include "support_particles.h"

#include <cstring>

#include "graphics_services.h"
#include "particle_writer.h"
#include "resource_manager.h"

cBytes& cBytes::u8(uint8_t v)
{
    s.push_back(static_cast<char>(v));
    return *this;
}

cBytes& cBytes::u32(uint32_t v)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

cBytes& cBytes::f32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
}

cBytes& cBytes::str(const std::string& text)
{
    u32(static_cast<uint32_t>(text.size()));
    s += text;
    return *this;
}

cBytes& cBytes::raw(const std::string& bytes)
{
    s += bytes;
    return *this;
}

sCameraMatrix FrontCamera() { return sCameraMatrix(cMatrix4x4()); }

std::string CompileText(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileParticleDescription(text, bytes, &error)) {
        // Marks the test failed without ending it, so the caller goes on with an empty string.
        ADD_FAILURE() << "the particle writer refused the text: " << error;
        return std::string();
    }
    return std::string(bytes.begin(), bytes.end());
}

void SetRampRandomTable()
{
    // Entry 25 becomes 0.25; the table is static, so the ramp outlives the calling test.
    for (uint32_t i = 0; i < sPart::kRandomCount; ++i)
        sPart::m_random_static[i] = static_cast<float>(i) / 100.f;
}

bool MountParticleFolder(const std::string& root, const std::string& mount)
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    RegisterParticleResourceTypes();
    manager->SetResourceRoot(root);
    return manager->LoadFile(mount);
}
