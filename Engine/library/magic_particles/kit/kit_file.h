#pragma once
// An open kit file: its header, entry tree and texture block, read when it
// is opened; the data records are read from its bytes when an entry is
// loaded, so the bytes stay where the caller keeps them while it is open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit_emitter.h"
#include "kit_records.h"

namespace kit {

struct OpenFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    FileHeader header;
    TreeEntry root;
    TextureBlock textures;  // empty when the file uses atlases
    unsigned serial = 0;    // tells a reopened handle from the file a search began on
};

// Reads the header, tree and texture block.  Answers MAGIC_SUCCESS, or the
// refusal code with the reason in `error`.
int ReadKitFile(const uint8_t* data, size_t size, OpenFile& file, std::string& error);

// Two files are the same when their non-zero identifiers are equal, or when
// their bytes are.
bool SameKitFile(const OpenFile& a, const OpenFile& b);

// The emitter of the top folder's entry of that name: null with the reason
// in `error` (empty when there is no such entry).
std::unique_ptr<Emitter> LoadKitEntry(const OpenFile& file, const std::string& name, std::string& error);

}  // namespace kit
