#include "support_resource_fixtures.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "singleton.h"
#include "stream.h"
#include "xml.h"

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// ScratchDir

ScratchDir::ScratchDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/resource_test_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }
}  // namespace

ScratchDir::~ScratchDir()
{
    if (!m_path.empty())
        nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void ScratchDir::Write(const std::string& relative, const std::string& bytes) const
{
    std::string full = Abs(relative);
    for (size_t slash = full.find('/', m_path.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0755);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------

std::string ReadAll(cStream* stream)
{
    std::string out;
    char buffer[257];
    unsigned long n;
    while ((n = stream->read(buffer, sizeof(buffer))) > 0)
        out.append(buffer, n);
    return out;
}

std::string StreamText(cMemoryStream& stream)
{
    return stream.size() ? std::string(reinterpret_cast<const char*>(stream.data()), stream.size()) : std::string();
}

void PutU32At(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void ResetSingletons() { SingletoneManager::process().DeleteAll(); }

// ---------------------------------------------------------------------------
// cProbeResource

std::atomic<int> cProbeResource::s_inLoad{0};
std::atomic<int> cProbeResource::s_maxInLoad{0};
std::atomic<int> cProbeResource::s_loadDelayUs{0};

bool cProbeResource::Load()
{
    const int now = ++s_inLoad;
    int seen = s_maxInLoad.load();
    while (now > seen && !s_maxInLoad.compare_exchange_weak(seen, now)) {
    }
    if (const int delay = s_loadDelayUs.load())
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ++loads;
    cMemoryStream data;
    const bool ok = m_loader.Load(data);
    bytes = StreamText(data);
    loaded = true;
    --s_inLoad;
    return ok;
}

bool cProbeResource::Unload()
{
    ++unloads;
    loaded = false;
    bytes.clear();
    xmlValue.clear();
    return true;
}

bool cProbeResource::LoadFromXml(cXmlNode* node)
{
    ++xmlLoads;
    loaded = true;
    const cXmlNode* value = node ? node->find_attrib("value") : nullptr;
    xmlValue = value ? value->value : std::string();
    return true;
}

void cProbeResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cProbeResource>(this); }

void cProbeResource::UnregisterObject()
{
    Singletone<cResourceManager>::instance()->Remove<cProbeResource>(this);
}

// ---------------------------------------------------------------------------
// ResourceTest

void ResourceTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    ResetSingletons();
    cProbeResource::s_inLoad = 0;
    cProbeResource::s_maxInLoad = 0;
    cProbeResource::s_loadDelayUs = 0;
    Manager()->SetResourceRoot(dir.path());
    Manager()->Register("probe", ResCreate<cProbeResource>);
}

void ResourceTest::TearDown() { ResetSingletons(); }
