/*
 * Supplies a resource's bytes from either a stream, which may be compressed, or a file path. Load
 * copies or unpacks everything into memory, while AcquireData hands out a stream to read from
 * directly. Both test the stream first, so once AcquireData has opened the path and kept the
 * result, later calls work on that stream.
 */
#include "resource_loader.h"

#include <sys/stat.h>

#include "archiver.h"
#include "log.h"
#include "stream.h"

cResourceLoader::cResourceLoader(cStream* stream, const std::string& method)
    : m_stream(stream), m_method(method)
{
}

cResourceLoader::cResourceLoader(const std::string& path, bool listFile)
    : m_path(path), m_listFile(listFile)
{
}

// Counts the stored bytes, so for a compressed stream this is the packed size, not the size Load
// produces.
uint32_t cResourceLoader::GetDataSize() const
{
    if (m_stream)
        return static_cast<uint32_t>(m_stream->size());
    if (m_path.empty())
        return 0;
    struct stat info;
    if (stat(m_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Clamps instead of wrapping: a 5 GiB file reports 4294967295, where a plain cast would give
    // 1073741824.
    return info.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
}

bool cResourceLoader::Load(cMemoryStream& out) const
{
    out.resize(0);
    out.seek(0, SEEK_OFFSET_BEGIN);
    if (m_stream) {
        if (!m_method.empty()) {
            // An empty result counts as a failure here, whereas an empty uncompressed stream loads
            // successfully with 0 of 0 bytes.
            if (!Singletone<cArchiver>::instance()->UncompressMemory(m_stream.get(), &out, m_method) ||
                out.size() == 0) {
                out.resize(0);
                return false;
            }
        } else {
            const unsigned long expected = m_stream->size();
            out.copyFrom(m_stream.get(), cStream::COPY_ALL);
            if (out.size() != expected) {
                LOG_ERROR("resource data: %lu of %lu bytes could be read", out.size(), expected);
                out.resize(0);
                out.seek(0, SEEK_OFFSET_BEGIN);
                return false;
            }
        }
    } else {
        if (m_path.empty())
            return false;
        // The file layer logs a file that cannot be opened (removed since
        // mounting, say); that is a failed load, not empty data.
        cFileStream file(m_path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
        if (!file.is_valid())
            return false;
        const unsigned long expected = file.size();
        out.copyFrom(&file, cStream::COPY_ALL);
        if (out.size() != expected) {
            LOG_ERROR("resource data: %lu of %lu bytes could be read from %s", out.size(), expected,
                      m_path.c_str());
            out.resize(0);
            out.seek(0, SEEK_OFFSET_BEGIN);
            return false;
        }
    }
    out.seek(0, SEEK_OFFSET_BEGIN);
    return true;
}

// The loader keeps the stream, so the caller must not delete it. m_method is not applied:
// compressed data comes out still packed.
cStream* cResourceLoader::AcquireData()
{
    if (m_stream)
        return m_stream.get();
    if (m_path.empty())
        return nullptr;
    std::shared_ptr<cFileStream> file = std::make_shared<cFileStream>(m_path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    if (!file->is_valid())
        return nullptr;
    m_stream = file;
    return m_stream.get();
}
