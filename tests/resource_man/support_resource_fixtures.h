#pragma once
#include "stderr_capture.h"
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

// Captures the log (standard error) while it lives.
using LogCapture = StderrCapture;

// How often a text occurs in another.
int CountOf(const std::string& text, const std::string& part);

// A fresh scratch folder below the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return m_path; }
    // Writes a file at a path relative to the folder, creating its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Abs(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

std::string ReadAll(cStream* stream);
std::string StreamText(cMemoryStream& stream);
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

    ScratchDir dir;
};
