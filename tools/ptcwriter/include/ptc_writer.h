#pragma once
// Writes particle-kit files ("ptc") from a small text description, the form
// the game's particle effects are authored in (README.md beside this tool).
//
//     sPtcSource source;
//     std::string error;
//     if (!ParsePtcDescription(text, source, &error, folderOfTheText)) ...
//     std::vector<uint8_t> bytes;
//     WritePtcFile(source, bytes, &error);
//
// The records are the kit's own (kit_records.h) and are written through the
// same layout the kit reads them with.  Files carry header version 6 and a
// random non-zero file identifier unless the source names one.
#include <cstdint>
#include <string>
#include <vector>

#include "kit_records.h"

// Appends kit records to a byte block: the writing archive of the kit's
// record layout.
class cKitWriter {
public:
    static constexpr bool kReading = false;

    void u8(uint8_t& v) { m_out.push_back(v); }
    void b(bool& v) { m_out.push_back(v ? 1 : 0); }
    void u32(uint32_t& v) { Word(v, 4); }
    void i32(int32_t& v) { Word(static_cast<uint32_t>(v), 4); }
    void f32(float& v);
    void f64(double& v);
    void str(std::string& v);
    void raw(std::vector<uint8_t>& bytes, uint64_t size);
    void zlib(std::vector<uint8_t>& bytes, uint64_t size);
    bool Count(int64_t, uint64_t) { return m_ok; }
    bool Enter() { return m_ok; }
    void Leave() {}

    bool ok() const { return m_ok; }
    void Fail(const std::string& what);
    const std::string& error() const { return m_error; }

    size_t Tell() const { return m_out.size(); }
    std::vector<uint8_t>& bytes() { return m_out; }

private:
    void Word(uint64_t v, int n);

    std::vector<uint8_t> m_out;
    bool m_ok = true;
    std::string m_error;
};

// The bytes of one record as the kit reads it (tests build records this way).
template <class T>
std::vector<uint8_t> KitRecordBytes(T record)
{
    cKitWriter out;
    kit::Layout(out, record);
    return out.bytes();
}

// One entry of a file's tree: an emitter with its particle-system record, or
// a folder with its data record and the entries inside it.
struct sPtcEntry {
    bool folder = false;
    std::string name;
    kit::ParticleSystemRecord system;
    kit::FolderDataRecord folderData;
    std::vector<sPtcEntry> children;
};

struct sPtcSource {
    kit::FileHeader header;        // positions are filled in by the writer
    bool randomIdentifier = true;  // a fresh non-zero identifier for every file written
    bool treeMarkers = true;       // false: the tree's folders in the older layout (child count first)
    std::vector<sPtcEntry> entries;          // the top folder
    std::vector<kit::TextureFile> textures;  // the texture block (none when empty)
};

// Where the writer put the parts of a file.
struct sPtcLayout {
    int32_t treePosition = 0;
    int32_t texturePosition = 0;
    std::vector<std::pair<std::string, int32_t>> records;  // entry name, record position, in file order
};

bool WritePtcFile(const sPtcSource& source, std::vector<uint8_t>& out, std::string* error = nullptr,
                  sPtcLayout* layout = nullptr);

// Reads a description into a source; `baseDir` is where the files it embeds
// are found.  Errors name their line.
bool ParsePtcDescription(const std::string& text, sPtcSource& out, std::string* error = nullptr,
                         const std::string& baseDir = std::string());

// ParsePtcDescription, then WritePtcFile.
bool CompilePtcDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error = nullptr,
                           const std::string& baseDir = std::string());

// The tool: ptcwriter DESCRIPTION OUTPUT.ptc (0 written, 1 failed, 2 usage).
int PtcWriterMain(const std::vector<std::string>& args);
