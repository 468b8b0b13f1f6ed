#pragma once
// Support for the libFuzzer harnesses.  A harness is one file
// fuzz/fuzz_<name>.cpp (nothing else to register):
//
//     #include "fuzz_support.h"
//
//     FUZZ_SEEDS(seeds)                      // inputs our own writers make
//     {
//         seeds.Add("small", WriteSomething());
//         seeds.Word("\x20\x00");               // bytes worth trying (optional)
//     }
//
//     FUZZ_TARGET(data, size)                // one input, read as the engine does
//     {
//         cMemoryStream stream = FuzzStream(data, size);
//         ...
//         FuzzCheck(roundTripped == original, "saved and read back unchanged");
//     }
//
// scripts/fuzz builds every such file with clang (libFuzzer, ASan, UBSan) in
// build/fuzz, writes each harness's seeds (FUZZ_WRITE_SEEDS=<folder>) and
// fuzzes it.  A sanitizer report or a failed FuzzCheck is a finding.  A line
// "// fuzz-options: ..." in the harness adds libFuzzer options of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stream.h"

// The seed inputs of a harness, written as files of a folder.
class cFuzzSeeds {
public:
    explicit cFuzzSeeds(std::string folder) : m_folder(std::move(folder)) { }
    void Add(const std::string& name, const std::string& bytes);
    void Add(const std::string& name, const std::vector<uint8_t>& bytes);
    void Add(const std::string& name, cMemoryStream& stream);
    // A word the fuzzer should try to put into inputs (a libFuzzer
    // dictionary entry, written beside the seeds).
    void Word(const std::string& bytes) { m_words.push_back(bytes); }
    int Count() const { return m_count; }
    // Writes the dictionary "<folder>.dict" when there are words.
    void WriteDictionary() const;

private:
    std::string m_folder;
    std::vector<std::string> m_words;
    int m_count = 0;
};

// Defined by each harness (FUZZ_SEEDS).
void FuzzWriteSeeds(cFuzzSeeds& seeds);
// Defined by each harness (FUZZ_TARGET).
void FuzzOneInput(const uint8_t* data, size_t size);

#define FUZZ_SEEDS(seeds) void FuzzWriteSeeds(cFuzzSeeds& seeds)
#define FUZZ_TARGET(data, size) void FuzzOneInput(const uint8_t* data, size_t size)

// The input as a memory stream positioned at its start.
cMemoryStream FuzzStream(const uint8_t* data, size_t size);
cMemoryStream FuzzStream(const std::string& bytes);
std::string FuzzText(const uint8_t* data, size_t size);

// A property of the engine that must hold: reported and ended as a finding.
void FuzzCheck(bool holds, const char* what);

class cXmlNode;
// Whether two XML trees hold the same names, values, attributes and
// children, in order.
bool FuzzSameXml(const cXmlNode* a, const cXmlNode* b);

class cSceneResource;
// Makes the objects of a loaded scene under the scene's root, lets them run
// a few updates (motions and animations), looks names up, deletes them.
void FuzzInstantiateScene(cSceneResource& scene);

// A headless GL view with the graphics device on it (made once, on the
// first call, and kept); false when none can be made.
bool FuzzDevice();

// Begins a frame on the device (FuzzDevice) with an orthographic camera
// over its 64 x 64 view made current; false without a device.  A frame
// begun is ended by FuzzEndScene.
bool FuzzBeginScene();
void FuzzEndScene();

// A scratch folder of this process (made once, removed at exit).
const std::string& FuzzScratch();

// The engine's source folder (seeds made from files our tools wrote).
std::string FuzzSourcePath(const std::string& relative);
// The bytes of a file of the source folder ("" when it cannot be read).
std::string FuzzSourceFile(const std::string& relative);
// The files of a source folder with that extension (".model"): file name
// and bytes, by name.
std::vector<std::pair<std::string, std::string>> FuzzSourceFiles(const std::string& folder,
                                                                 const std::string& extension);
// The bytes of any file ("" when it cannot be read).
std::string FuzzReadFile(const std::string& path);
