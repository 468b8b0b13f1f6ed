#pragma once
// Shared helpers of the particle-kit tests: kit files written from
// descriptions by the file writer, the log captured, the particles of an
// emitter collected, and a fixture that leaves the kit empty after a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "magic_kit.h"
#include "ptc_writer.h"
#include "stderr_capture.h"

using LogCapture = StderrCapture;

// The file a description gives (a failure fails the test and gives nothing).
std::vector<uint8_t> KitFile(const std::string& description);
std::vector<uint8_t> KitFile(const sPtcSource& source);

// Opens the bytes in the kit: a handle, or the refusal code.
int OpenKit(const std::vector<uint8_t>& bytes);

// Opens the bytes and loads the named entry (the first when empty); 0 when
// either fails.
int LoadKit(const std::vector<uint8_t>& bytes, const std::string& entry = std::string());

// The emitter's rendered lists with their particles.
struct sCollectedList {
    MAGIC_RENDERED_LIST list;
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
};
std::vector<sCollectedList> CollectParticles(int emitter);

// Advances the emitter in steps of `step` milliseconds for `total`
// milliseconds; answers the last Magic_Update.
bool Advance(int emitter, double total, double step = 50);

class KitTest : public ::testing::Test {
protected:
    void TearDown() override { Magic_DestroyAll(); }
};
