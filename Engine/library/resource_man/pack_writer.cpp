/*
 * Collects resources in memory and lays them out as one pack. Each AddEntry call runs its data
 * through the archiver at once and replaces type, name and method by indices into string tables;
 * AddResource first obtains the bytes from a resource object. Write then stores the tables as the
 * directory block, computes where everything falls, and emits header, directory, entry table and
 * data in the order cResourceFile::LoadPack reads them.
 */
#include "pack_writer.h"

#include "archiver.h"
#include "file.h"
#include "log.h"
#include "resource.h"
#include "stream.h"
#include "utils.h"

namespace {

void PutU32(cMemoryStream& s, uint32_t v)
{
    unsigned char b[4];
    utils::WriteLE32(b, v);
    s.write(b, 4);
}

void PutString(cMemoryStream& s, const std::string& text)
{
    PutU32(s, static_cast<uint32_t>(text.size()));
    if (!text.empty())
        s.write(text.data(), text.size());
}

// A count followed by length-prefixed strings, the form ReadTable expects. The table {"", "Zlib"}
// takes 16 bytes: 4 for the count, 4 for the empty string's length, and 4 + 4 for "Zlib".
void PutTable(cMemoryStream& s, const std::vector<std::string>& table)
{
    PutU32(s, static_cast<uint32_t>(table.size()));
    for (const std::string& text : table)
        PutString(s, text);
}

// Puts the data through the archiver under the given method, the empty method included. The copy
// is rewound so that Compress starts at its first byte. On failure out is left as it was.
bool Stored(const std::string& method, const void* data, uint32_t size, std::string& out)
{
    cMemoryStream plain;
    if (size)
        plain.write(data, size);
    plain.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream packed;
    if (!Singletone<cArchiver>::instance()->Compress(&plain, &packed, method))
        return false;
    if (packed.size())
        out.assign(reinterpret_cast<const char*>(packed.data()), packed.size());
    else
        out.clear();
    return true;
}

}  // namespace

cPackWriter::cPackWriter(const std::string& directoryMethod) : m_directoryMethod(directoryMethod)
{
    // Index 0 of the method table is reserved for the empty method, so uncompressed entries carry
    // method index 0 and the first other method gets 1.
    m_methods.IndexOf(std::string());
}

uint32_t cPackWriter::sTable::IndexOf(const std::string& text)
{
    // The size before insertion is the index a new string will get; emplace leaves an existing
    // entry alone. Adding "data", "xml", "data" gives 0, 1, 0 and a table of two strings.
    const auto found = index.emplace(text, static_cast<uint32_t>(strings.size()));
    if (found.second)
        strings.push_back(text);
    return found.first->second;
}

bool cPackWriter::AddEntry(const std::string& type, const std::string& name, const void* data, uint32_t size,
                           const std::string& method)
{
    sEntry entry;
    // Compression comes before the tables are touched, so a failed entry leaves no unused strings
    // behind. Equal type and name pairs are not rejected; both entries are kept, in the order
    // added.
    if (!Stored(method, data, size, entry.stored))
        return false;
    entry.typeIndex = m_types.IndexOf(type);
    entry.nameIndex = m_names.IndexOf(name);
    entry.methodIndex = m_methods.IndexOf(method);
    m_entries.push_back(std::move(entry));
    return true;
}

bool cPackWriter::AddEntry(const std::string& type, const std::string& name, const std::string& bytes,
                           const std::string& method)
{
    return AddEntry(type, name, bytes.data(), static_cast<uint32_t>(bytes.size()), method);
}

bool cPackWriter::AddEntry(const std::string& type, const std::string& name, cStream* source,
                           const std::string& method)
{
    if (!source)
        return false;
    // The stream is copied into memory first because the entry needs one contiguous block of known
    // size.
    cMemoryStream copy;
    copy.copyFrom(source, cStream::COPY_ALL);
    return AddEntry(type, name, copy.data(), static_cast<uint32_t>(copy.size()), method);
}

bool cPackWriter::AddResource(cResource* resource, bool compress)
{
    if (!resource)
        return false;
    cMemoryStream bytes;
    bool ok;
    if (resource->IsPackRaw()) {
        ok = resource->GetLoader().Load(bytes);
    } else {
        // The first reference makes the resource load, so Save has content to write. The result is
        // kept in ok rather than returned at once, so the reference is released even when Save
        // fails.
        resource->AddRef();
        ok = resource->Save(&bytes);
        resource->Release();
    }
    if (!ok) {
        LOG_ERROR("cPackWriter: the data of \"%s\" cannot be had", resource->GetName().c_str());
        return false;
    }
    // An empty entry stays plain: stored under an archiver it would inflate
    // to nothing, which its load reports as a failure.
    const std::string method = compress && resource->IsArchivingAllowed() && bytes.size() != 0 ? "Zlib" : "";
    return AddEntry(resource->GetType(), resource->GetName(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                    method);
}

bool cPackWriter::Write(cStream* out, sPackLayout* layout) const
{
    if (!out)
        return false;
    cMemoryStream directory;
    PutTable(directory, m_methods.strings);
    PutTable(directory, m_types.strings);
    PutTable(directory, m_names.strings);
    directory.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream storedDirectory;
    if (!Singletone<cArchiver>::instance()->Compress(&directory, &storedDirectory, m_directoryMethod)) {
        LOG_ERROR("cPackWriter: the directory cannot be stored with \"%s\"", m_directoryMethod.c_str());
        return false;
    }

    sPackLayout result;
    result.methods = m_methods.strings;
    result.types = m_types.strings;
    result.names = m_names.strings;
    // Offsets are worked out before anything is emitted, because the entry table precedes the data
    // it points to. With "Zlib" the directory's length field is at 8 + 4 = 12; a stored directory
    // of 100 bytes puts the entry count at 12 + 4 + 100 = 116 and the entry table at 120.
    result.directoryOffset = 8 + static_cast<uint32_t>(m_directoryMethod.size());
    result.entryCountOffset = result.directoryOffset + 4 + static_cast<uint32_t>(storedDirectory.size());
    result.entryTableOffset = result.entryCountOffset + 4;
    // The position is summed in 64 bits so that the limit check below sees the true total. It only
    // grows, so a final value within the limit means that the narrowed offsets were exact as well.
    unsigned long long at =
        result.entryTableOffset + static_cast<unsigned long long>(m_entries.size()) * ResourcePack::kEntrySize;
    for (const sEntry& e : m_entries) {
        sResourceFileHeader h;
        h.offset = static_cast<uint32_t>(at);
        h.size = static_cast<uint32_t>(e.stored.size());
        h.typeIndex = e.typeIndex;
        h.nameIndex = e.nameIndex;
        h.methodIndex = e.methodIndex;
        result.entries.push_back(h);
        at += e.stored.size();
    }
    if (at > 0x7FFFFFFFull) {
        LOG_ERROR("cPackWriter: %llu bytes do not fit in a pack", at);
        return false;
    }

    // The whole pack is assembled first and goes out in one write, so the refusals above leave the
    // output stream untouched.
    cMemoryStream pack;
    PutU32(pack, ResourcePack::kMagic);
    PutString(pack, m_directoryMethod);
    PutU32(pack, static_cast<uint32_t>(storedDirectory.size()));
    if (storedDirectory.size())
        pack.write(storedDirectory.data(), storedDirectory.size());
    PutU32(pack, static_cast<uint32_t>(m_entries.size()));
    // Five 4-byte fields make 20 bytes per entry. Their number and order must agree with
    // kEntrySize and with the reader, or the data offsets computed above would be wrong.
    for (const sResourceFileHeader& h : result.entries) {
        PutU32(pack, h.offset);
        PutU32(pack, h.size);
        PutU32(pack, h.typeIndex);
        PutU32(pack, h.nameIndex);
        PutU32(pack, h.methodIndex);
    }
    for (const sEntry& e : m_entries)
        if (!e.stored.empty())
            pack.write(e.stored.data(), e.stored.size());

    const unsigned long written = out->write(pack.data(), pack.size());
    // The layout is filled in even when the stream accepted fewer bytes, so the return value
    // decides whether the pack is complete.
    if (layout)
        *layout = result;
    return written == pack.size();
}

bool cPackWriter::WriteFile(const std::string& path, sPackLayout* layout) const
{
    // The target path is not touched until the complete pack exists in memory.
    cMemoryStream pack;
    if (!Write(&pack, layout))
        return false;
    return SaveFileReplacing(path, pack.data(), pack.size());
}
