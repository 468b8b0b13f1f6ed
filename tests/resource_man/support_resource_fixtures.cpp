/*
 * Gives the resource tests small byte helpers, a probe resource that records how it is loaded, and
 * the fixture that ties them to a fresh manager. SetUp deletes the singletons first, because the
 * root and the probe type it sets next live in the manager and would go with it. The probe's
 * concurrency counters are static and outlive the singletons, so SetUp clears them itself.
 */
#include "support_resource_fixtures.h"

#include <chrono>
#include <thread>

#include "pack_writer.h"
#include "singleton.h"
#include "stream.h"
#include "xml.h"

std::string ReadAll(cStream* stream)
{
    std::string out;
    char buffer[257];
    unsigned long n;
    while ((n = stream->read(buffer, sizeof(buffer))) > 0)
        out.append(buffer, n);
    return out;
}

std::string PackBytes(const cPackWriter& writer, sPackLayout* layout)
{
    cMemoryStream out;
    EXPECT_TRUE(writer.Write(&out, layout));
    return StreamText(out);
}

void PutU32At(std::string& bytes, size_t offset, uint32_t value)
{
    // Low byte first: 0x01020304 is stored as 04 03 02 01. The string must already reach offset +
    // 4.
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
    // A failed exchange puts the current maximum into seen, so the loop ends once this thread's
    // count is stored or another thread has stored one at least as high.
    while (now > seen && !s_maxInLoad.compare_exchange_weak(seen, now)) {
    }
    // Sleeping while counted in s_inLoad widens the window in which other loads can overlap this
    // one.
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
