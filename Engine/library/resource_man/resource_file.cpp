/*
 * Mounts a pack file or a folder and owns the resources found there. Load picks the source;
 * LoadPack checks the header, directory and entry table against the real file size before using
 * them, while LoadDirectory recurses through subfolders and hands each file to LoadFileEx. Both
 * routes end in AddResource, which takes ownership and registers the object. Resources from a pack
 * read through fragments of the one open pack stream, so that stream has to outlive them.
 */
#include "resource_file.h"

#include <sys/stat.h>

#include <list>
#include <memory>

#include "archiver.h"
#include "file.h"
#include "log.h"
#include "resource.h"
#include "resource_manager.h"
#include "utils.h"

namespace {

// Folder trees deeper than this are taken for a link cycle.
constexpr int kMaxDirectoryDepth = 64;

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A short read gives false and sets value to 0, so a caller never sees a partly read number.
bool ReadU32(cStream* s, uint32_t& value)
{
    unsigned char b[4];
    if (s->read(b, 4) != 4) {
        value = 0;
        return false;
    }
    value = utils::ReadLE32(b);
    return true;
}

// One table of the directory block: u32 count, then count strings.  False
// when the block ends inside it; the strings read in full are kept.
bool ReadTable(cMemoryStream& s, std::vector<std::string>& out)
{
    uint32_t count = 0;
    if (!ReadU32(&s, count))
        return false;
    // Each string needs at least 4 bytes for its length, so a larger count cannot be genuine: 10
    // remaining bytes allow at most 2 strings. Checking first keeps a damaged count from reserving
    // a huge vector.
    if (count > s.remaining() / 4)
        return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        // The length is compared with what is left before the string is allocated, for the same
        // reason.
        if (!ReadU32(&s, length) || length > s.remaining())
            return false;
        std::string text(length, '\0');
        if (length != 0 && s.read(&text[0], length) != length)
            return false;
        out.push_back(std::move(text));
    }
    return true;
}

std::string LastComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// cResourceFragmentStream

cResourceFragmentStream::cResourceFragmentStream(cStream* pack, unsigned long start, unsigned long size)
    : cFragmentStream(pack, start, size)
{
}

unsigned long cResourceFragmentStream::read(void* data, unsigned long count)
{
    // The fragments of a mount share one pack stream, so reads are serialised by the manager's
    // file lock; otherwise two threads could disturb each other's position in it.
    cResourceManager::FileLock lock;
    return cFragmentStream::read(data, count);
}

// ---------------------------------------------------------------------------
// cResourceFile

cResourceFile::cResourceFile(const std::string& name) { Load(name); }

cResourceFile::~cResourceFile()
{
    // The order matters. All resources leave their registries before the first one is deleted, so
    // a lookup cannot return one that is already gone, and the pack closes last because the
    // loaders' fragments refer to it.
    for (cResource* resource : m_resources)
        resource->UnregisterObject();
    for (cResource* resource : m_resources)
        delete resource;
    m_resources.clear();
    delete m_pack;
    m_pack = nullptr;
}

void cResourceFile::AddResource(cResource* resource)
{
    // Null is ignored, so callers can pass the result of Create or CreateByExt without checking
    // it. From here on the mount owns the resource and deletes it in its destructor.
    if (!resource)
        return;
    m_resources.push_back(resource);
    resource->RegisterObject();
}

bool cResourceFile::Load(const std::string& name)
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    const std::string packPath = manager->ResolvePath(manager->GetPackFileNameWithExt(name));
    // A pack file takes precedence over a folder of the same name; the folder is used only when no
    // such regular file exists.
    if (IsRegularFile(packPath))
        return LoadPack(packPath);
    if (IsDirectory(manager->ResolvePath(name)))
        return LoadDirectory(name);
    return false;
}

bool cResourceFile::LoadPack(const std::string& path)
{
    if (m_pack)
        return false;  // one pack per mount
    cFileStream* file = new cFileStream(path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    if (!file->is_valid()) {
        delete file;
        return false;
    }
    // From here the destructor closes the file, so the error returns below do not delete it.
    m_pack = file;
    const unsigned long long fileSize = file->size();
    file->seek(0, SEEK_OFFSET_BEGIN);

    uint32_t magic = 0;
    if (!ReadU32(file, magic) || !ResourcePack::IsMagic(magic)) {
        LOG_ERROR("cResourceFile::Load MAKE_ID dont match");
        return false;
    }

    // Header: the directory's method and the directory block.
    uint32_t methodLength = 0;
    // The read is tested first: once it succeeds the file has at least 8 bytes, so fileSize - 8
    // cannot wrap around.
    if (!ReadU32(file, methodLength) || methodLength > fileSize - 8) {
        LOG_ERROR("cResourceFile::Load: header of %s is truncated or damaged", path.c_str());
        return false;
    }
    std::string directoryMethod(methodLength, '\0');
    if (methodLength != 0 && file->read(&directoryMethod[0], methodLength) != methodLength) {
        LOG_ERROR("cResourceFile::Load: header of %s is truncated or damaged", path.c_str());
        return false;
    }
    // The directory block starts after the magic, two length fields and the method name: 12 + 4 =
    // 16 for "Zlib".
    const unsigned long long directoryAt = 12ull + methodLength;
    uint32_t directoryLength = 0;
    // Testing directoryAt against the file size first keeps the subtraction from wrapping, and the
    // length is bounded before anything is copied into memory.
    if (!ReadU32(file, directoryLength) || directoryAt > fileSize || directoryLength > fileSize - directoryAt) {
        LOG_ERROR("cResourceFile::Load: header of %s is truncated or damaged", path.c_str());
        return false;
    }
    cMemoryStream stored;
    if (directoryLength != 0)
        stored.copyFrom(file, directoryLength);
    if (stored.size() != directoryLength) {
        LOG_ERROR("cResourceFile::Load: directory of %s is truncated", path.c_str());
        return false;
    }
    stored.seek(0, SEEK_OFFSET_BEGIN);
    cMemoryStream directory;
    if (!Singletone<cArchiver>::instance()->Uncompress(&stored, &directory, directoryMethod)) {
        LOG_ERROR("cResourceFile::Load: directory of %s cannot be unpacked", path.c_str());
        return false;
    }
    directory.seek(0, SEEK_OFFSET_BEGIN);

    std::vector<std::string> methods, types, names;
    // A damaged directory is logged but does not end the mount. Strings read in full stay usable,
    // and entries that point past them are skipped one by one below.
    if (directory.size() != 0) {
        if (!ReadTable(directory, methods) || !ReadTable(directory, types) || !ReadTable(directory, names))
            LOG_ERROR("cResourceFile::Load: directory of %s is damaged (%u methods, %u types, %u names read)",
                      path.c_str(), static_cast<unsigned>(methods.size()), static_cast<unsigned>(types.size()),
                      static_cast<unsigned>(names.size()));
    }

    // The entry table, bounded by what the file holds.
    const unsigned long long tableAt = directoryAt + directoryLength + 4ull;
    uint32_t count = 0;
    if (!ReadU32(file, count)) {
        LOG_ERROR("cResourceFile::Load: entry count of %s is missing", path.c_str());
        return false;
    }
    // Counts the whole entries that fit between the table's start and the end of the file. With
    // 20-byte entries, 90 remaining bytes hold 4, so a declared count of 6 is cut to 4 and
    // mounting goes on.
    const unsigned long long fit = tableAt <= fileSize ? (fileSize - tableAt) / ResourcePack::kEntrySize : 0;
    if (count > fit) {
        LOG_ERROR("cResourceFile::Load: %s declares %u entries, the file holds %llu", path.c_str(), count, fit);
        count = static_cast<uint32_t>(fit);
    }
    // The table is copied out in one read, so creating the resources below does not depend on the
    // position of the shared pack stream.
    std::vector<unsigned char> table(static_cast<size_t>(count) * ResourcePack::kEntrySize);
    if (!table.empty() && file->read(table.data(), table.size()) != table.size()) {
        LOG_ERROR("cResourceFile::Load: entry table of %s cannot be read", path.c_str());
        return false;
    }

    cResourceManager* manager = Singletone<cResourceManager>::instance();
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* raw = table.data() + static_cast<size_t>(i) * ResourcePack::kEntrySize;
        sResourceFileHeader entry;
        entry.offset = utils::ReadLE32(raw);
        entry.size = utils::ReadLE32(raw + 4);
        entry.typeIndex = utils::ReadLE32(raw + 8);
        entry.nameIndex = utils::ReadLE32(raw + 12);
        entry.methodIndex = utils::ReadLE32(raw + 16);

        const char* fault = nullptr;
        // The indices are checked before they are used on the tables, and the offset before the
        // size, so that fileSize - entry.offset cannot wrap. Data may end exactly at the end of
        // the file: in a file of 1000 bytes, offset 900 passes with size 100 and fails with 101. A
        // faulty entry is skipped and the others still load.
        if (entry.typeIndex >= types.size())
            fault = "type index out of the table";
        else if (entry.nameIndex >= names.size())
            fault = "name index out of the table";
        else if (entry.methodIndex >= methods.size())
            fault = "method index out of the table";
        else if (entry.offset > fileSize)
            fault = "data offset beyond the end of the file";
        else if (entry.size > fileSize - entry.offset)
            fault = "data reach beyond the end of the file";
        if (fault) {
            LOG_ERROR("cResourceFile::Load: %s: entry %u skipped: %s (offset %u, size %u, type %u, name %u, "
                      "method %u)",
                      path.c_str(), i, fault, entry.offset, entry.size, entry.typeIndex, entry.nameIndex,
                      entry.methodIndex);
            continue;
        }
        // The resource gets a window onto the open pack, not a copy of its data, together with the
        // method needed to unpack it.
        cResourceLoader loader(new cResourceFragmentStream(m_pack, entry.offset, entry.size),
                               methods[entry.methodIndex]);
        AddResource(manager->Create(types[entry.typeIndex], names[entry.nameIndex], loader));
    }
    return IsValid();
}

bool cResourceFile::LoadDirectory(const std::string& name)
{
    FilePathStack paths{FilePath(name)};
    return LoadDirectory(paths);
}

bool cResourceFile::LoadDirectory(FilePathStack& paths)
{
    // Counts the nested calls on this thread, so mounts running on different threads do not add to
    // each other's depth. The early returns come before the increment and leave the count
    // balanced.
    static thread_local int depth = 0;
    const std::string dir = paths.Top().str();
    if (LastComponent(dir) == ".svn")
        return IsValid();
    if (depth >= kMaxDirectoryDepth) {
        LOG_ERROR("cResourceFile::LoadDirectory: %s is nested too deep, skipped", dir.c_str());
        return IsValid();
    }
    ++depth;
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    std::list<std::string> dirs;
    std::list<cFileName> files;
    // Listings come sorted by name, so which of two equal names wins does
    // not depend on the file system.
    ReadDirectory(dirs, files, manager->ResolvePath(FilePath(dir).Append("*.*").str()));
    // Subfolders are loaded before the files of this folder, so a file here is registered after an
    // equally named one further down. cPackBuilder::Walk keeps the same order. Each Push is
    // matched by a Pop, which leaves the shared path stack as this call found it.
    for (const std::string& sub : dirs) {
        paths.Push(sub);
        LoadDirectory(paths);
        paths.Pop();
    }
    for (const cFileName& file : files)
        LoadFileEx(FilePath(dir).Append(file.m_nameExt).str(), std::string());
    --depth;
    return IsValid();
}

bool cResourceFile::LoadFileEx(const std::string& path, const std::string& filter)
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    const cFileName split(path);
    const std::string absolute = manager->ResolvePath(path);
    const size_t before = m_resources.size();

    // A list file can declare several resources, and the filter applies only to these; for other
    // extensions it is not looked at.
    if (split.m_ext == "resource") {
        std::vector<cResource*> declared;
        manager->ParseXmlFile(absolute, declared);
        // A list that yields nothing is mounted as plain data under its whole lower-case path,
        // whereas ordinary files are named without folder and extension.
        if (declared.empty())
            declared.push_back(manager->Create("data", utils::to_lower(path), cResourceLoader(absolute, false)));
        for (cResource* resource : declared) {
            // A resource that does not match was never added to the mount, so it has to be deleted
            // here. An empty filter accepts them all.
            if (!filter.empty() && resource->GetName() != filter) {
                delete resource;
                continue;
            }
            AddResource(resource);
        }
    } else {
        AddResource(manager->CreateByExt(split.m_ext, utils::to_lower(split.m_name), cResourceLoader(absolute, false)));
    }
    // True only if at least one resource was added: a null from the manager, or a filter that
    // matches nothing, gives false.
    return m_resources.size() > before;
}
