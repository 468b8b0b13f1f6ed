#pragma once
// Shared helpers of the resource tests: a scratch folder, the log's console
// captured, a fresh resource manager per test and a probe resource type that
// counts its loads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resource.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream_text.h"

class cPackWriter;
struct sPackLayout;

// Captures the log (standard error) while it lives.
using LogCapture = StderrCapture;

std::string ReadAll(cStream* stream);
// The bytes of the pack the writer makes (a failed write fails the test);
// the layout, when asked for, tells where its fields went.
std::string PackBytes(const cPackWriter& writer, sPackLayout* layout = nullptr);
void PutU32At(std::string& bytes, size_t offset, uint32_t value);

// Deletes every singleton (the resource manager with its mounts among them)
// so the next use starts afresh.
void ResetSingletons();

// A resource type of its own class that counts what happens to it.
class cProbeResource : public cResource {
public:
    cProbeResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}

    bool Load() override;
    bool Unload() override;
    bool LoadFromXml(cXmlNode* node) override;
    void RegisterObject() override;
    void UnregisterObject() override;
    const char* GetType() override { return "probe"; }

    int loads = 0;
    int unloads = 0;
    bool loaded = false;
    std::string bytes;      // the data read by the last load
    std::string xmlValue;   // the "value" attribute of its list element
    int xmlLoads = 0;

    // Loads in progress across all probes, and the most seen at once.
    static std::atomic<int> s_inLoad;
    static std::atomic<int> s_maxInLoad;
    static std::atomic<int> s_loadDelayUs;
};

// The test fixture: singletons reset, the resource root at a scratch folder
// and the probe type registered under "probe".
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }

    ScratchDir dir{"resource_test"};
};
