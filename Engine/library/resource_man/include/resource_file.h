#pragma once
// Mounts: one resource pack, or one folder tree of loose files, turned into
// resources.
//
// Resource pack file (integers u32 little-endian; a string is a u32 byte
// count followed by the bytes, no terminator):
//   0        4       magic "VDFZ" (the first byte may also be 'R')
//   4        4       L: length of the directory's archiver method name
//   8        L       the directory's method ("" = stored plain)
//   8+L      4       D: stored length of the directory block
//   12+L     D       directory block, compressed with that method
//   12+L+D   4       N: number of entries
//   16+L+D   20*N    the entries (sResourceFileHeader)
//   anywhere         the stored data of the entries
// The directory block, plain: u32 count + strings of the archiver methods,
// then of the type names, then of the resource names.
//
// A pack is outside input: every index, offset and size is checked against
// the tables and the file; a bad entry is skipped with a logged error and the
// others are mounted.
#include <cstdint>
#include <string>
#include <vector>

#include "stream.h"

class cResource;
class FilePathStack;

// One entry of a pack.
struct sResourceFileHeader {
    uint32_t offset = 0;       // stored data, from the start of the pack file
    uint32_t size = 0;         // stored size in bytes
    uint32_t typeIndex = 0;    // into the type names
    uint32_t nameIndex = 0;    // into the resource names
    uint32_t methodIndex = 0;  // into the archiver methods ("" = stored plain)
};

namespace ResourcePack {
// The magic as read little-endian; a value is accepted when, with bit 2 set,
// it equals kMagic.
constexpr uint32_t kMagic = 0x5A464456u;
constexpr uint32_t kMagicBit = 0x4u;
constexpr uint32_t kEntrySize = 20;
inline bool IsMagic(uint32_t value) { return (value | kMagicBit) == kMagic; }
}  // namespace ResourcePack

// A window of the open pack file holding one entry.  Every read takes the
// resource manager's file lock around its seek and read, since all entries of
// a pack share the one pack stream.
class cResourceFragmentStream : public cFragmentStream {
public:
    cResourceFragmentStream(cStream* pack, unsigned long start, unsigned long size);
    unsigned long read(void* data, unsigned long count) override;
};

class cResourceFile {
public:
    // Mounts the pack or the folder of that name (resolved against the
    // resource root of the manager).
    explicit cResourceFile(const std::string& name);
    // Unregisters and destroys every resource, then closes the pack.
    virtual ~cResourceFile();

    cResourceFile(const cResourceFile&) = delete;
    cResourceFile& operator=(const cResourceFile&) = delete;

    // The pack file of the name when one exists, else the folder of the name
    // when one exists; otherwise nothing.
    bool Load(const std::string& name);
    // Reads a pack file (path as resolved).
    bool LoadPack(const std::string& path);
    // Walks a folder tree: subfolders first (by name), then the files (by
    // name); folders named ".svn" are skipped with everything below them.
    bool LoadDirectory(const std::string& name);
    bool LoadDirectory(FilePathStack& paths);
    // One loose file, typed by its extension ("resource" = a resource list
    // file).  With a non-empty filter only the resources of that name that a
    // list file declares are kept.
    bool LoadFileEx(const std::string& path, const std::string& filter);

    // True when the mount holds at least one resource.
    bool IsValid() const { return !m_resources.empty(); }
    const std::vector<cResource*>& GetResources() const { return m_resources; }

private:
    void AddResource(cResource* resource);

    std::vector<cResource*> m_resources;  // owned, in creation order
    cStream* m_pack = nullptr;            // owned; null for a folder
};
