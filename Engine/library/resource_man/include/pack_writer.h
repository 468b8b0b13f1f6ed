#pragma once
// Writes resource packs in the format cResourceFile reads (see
// resource_file.h).  Pack-building tools and tests use it.
//
//     cPackWriter pack("Zlib");                       // directory compressed
//     pack.AddEntry("xml", "game_params", bytes, n);  // stored plain
//     pack.AddEntry("data", "saveslots", bytes, n, "Zlib");
//     pack.WriteFile("data");
//
// String tables hold each distinct string once, in first-use order; the
// method table always starts with "" (stored plain).  Entry data follow the
// entry table, in the order the entries were added.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "resource_file.h"

class cResource;
class cStream;

// Where the parts of a written pack lie; tools print it, tests patch it.
struct sPackLayout {
    uint32_t directoryOffset = 0;   // the D field
    uint32_t entryCountOffset = 0;  // the N field
    uint32_t entryTableOffset = 0;  // first sResourceFileHeader
    std::vector<sResourceFileHeader> entries;
    std::vector<std::string> methods, types, names;
};

class cPackWriter {
public:
    explicit cPackWriter(const std::string& directoryMethod = std::string());

    void SetDirectoryMethod(const std::string& method) { m_directoryMethod = method; }
    const std::string& GetDirectoryMethod() const { return m_directoryMethod; }

    // Adds an entry whose bytes are stored under the method ("" as they are).
    // False (nothing added) when the method cannot compress them.
    bool AddEntry(const std::string& type, const std::string& name, const void* data, uint32_t size,
                  const std::string& method = std::string());
    bool AddEntry(const std::string& type, const std::string& name, const std::string& bytes,
                  const std::string& method = std::string());
    bool AddEntry(const std::string& type, const std::string& name, cStream* source,
                  const std::string& method = std::string());

    // Adds a mounted resource in the form its type is packed in: the bytes of
    // its source when IsPackRaw, else what its Save writes (the resource is
    // referenced for that).  With compress, types that allow it are stored
    // under "Zlib" (empty data always plain).
    bool AddResource(cResource* resource, bool compress);

    size_t GetEntryCount() const { return m_entries.size(); }

    // Writes the whole pack at the stream's position.  False when the
    // directory cannot be compressed or the stream does not take every byte.
    bool Write(cStream* out, sPackLayout* layout = nullptr) const;
    // Writes the pack to a file, replacing it only once complete.
    bool WriteFile(const std::string& path, sPackLayout* layout = nullptr) const;

private:
    struct sEntry {
        uint32_t typeIndex;
        uint32_t nameIndex;
        uint32_t methodIndex;
        std::string stored;  // the bytes as stored in the pack
    };
    // One string table with the index of each of its strings.
    struct sTable {
        std::vector<std::string> strings;
        std::unordered_map<std::string, uint32_t> index;
        // The string's index, appended when it is new.
        uint32_t IndexOf(const std::string& text);
    };

    std::string m_directoryMethod;
    sTable m_methods;  // always starts with ""
    sTable m_types;
    sTable m_names;
    std::vector<sEntry> m_entries;
};
