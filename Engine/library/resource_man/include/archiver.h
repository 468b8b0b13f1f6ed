#pragma once
// Archivers: the compression methods of resource packs, found by name.
//
// Every compressed block in a pack names its method ("Zlib"); cArchiver looks
// the name up (byte for byte, case-sensitive) among the registered archivers
// and turns the block back into plain bytes.  An empty method name means the
// block is stored as it is and is copied through unchanged.
//
// "Zlib" block:  u32 little-endian size of the plain data, then the zlib
// stream that zlib's compress() wrote for it.
#include <map>
#include <memory>
#include <string>

#include "singleton.h"

class cStream;
class cMemoryStream;

// One compression method.  Both directions read the whole source from its
// start and write at the destination's position; true on success.
class cArchiverInterface {
public:
    virtual std::string GetMethodName() const = 0;
    virtual ~cArchiverInterface() {}
    virtual bool Compress(cStream* source, cMemoryStream* destination) = 0;
    virtual bool Uncompress(cStream* source, cMemoryStream* destination) = 0;
};

// The "Zlib" method.
class cZlibArchiver : public cArchiverInterface {
public:
    std::string GetMethodName() const override { return "Zlib"; }
    // The size word, then the deflated bytes.  Logs "zlib compression failed"
    // and answers false when zlib fails.
    bool Compress(cStream* source, cMemoryStream* destination) override;
    // An empty source answers false silently.  A block shorter than the size
    // word, damaged zlib data, a declared size the zlib data could never
    // inflate to, or a block that inflates to more or fewer bytes than it
    // declares log "zlib uncompression failed" and answer false; the
    // destination is then left as it was.  The destination grows as the data
    // inflates, so a size word that lies costs no more memory than the data
    // really fills.
    bool Uncompress(cStream* source, cMemoryStream* destination) override;

    // The largest plain size a zlib stream of compressedSize bytes can
    // inflate to (deflate cannot expand by more than 1032 to 1).
    static unsigned long MaxPlainSize(unsigned long compressedSize);
};

// The registry of methods; constructing it registers cZlibArchiver.
class cArchiver : public Singletone<cArchiver> {
public:
    cArchiver();
    ~cArchiver() override;

    // Takes ownership; replaces (and releases) an archiver of the same name.
    // False only for a null archiver.
    bool RegisterArchiver(cArchiverInterface* archiver);
    // The archiver filed under the method, or null.
    cArchiverInterface* Find(const std::string& method) const;

    // Plain data of source into destination (at its position).  An empty
    // method copies the whole source; an unknown one logs "archiver method
    // not found " and answers false.  On failure the destination is untouched.
    bool Uncompress(cStream* source, cStream* destination, const std::string& method);
    // The same, written straight into a memory stream.
    bool UncompressMemory(cStream* source, cMemoryStream* destination, const std::string& method);
    // The inverse, for tools that build packs: the stored form of source
    // under the method (an empty method copies the bytes).
    bool Compress(cStream* source, cMemoryStream* destination, const std::string& method);

private:
    std::map<std::string, std::shared_ptr<cArchiverInterface>> m_archivers;
};
