#pragma once
// Where a resource's bytes are and how they are stored.  Every resource holds
// a copy of the loader it was created with; copies share the data stream.
//
//   pack entry:   data stream = a window on the open pack file, method = the
//                 archiver the entry was compressed with ("" = stored plain)
//   loose file:   absolute path, no stream until AcquireData opens the file
//   list file:    absolute path of the resource list file, list-file flag set
#include <cstdint>
#include <memory>
#include <string>

class cStream;
class cMemoryStream;

class cResourceLoader {
public:
    cResourceLoader() {}
    // Takes ownership of the stream; path empty, flag clear.
    cResourceLoader(cStream* stream, const std::string& method);
    // No stream, no method.
    cResourceLoader(const std::string& path, bool listFile);

    // Size of the data as stored: the stream's size, else the size of the
    // file at the path (0 when it is missing), else 0.  For a compressed
    // pack entry this is the compressed size.
    uint32_t GetDataSize() const;

    // Replaces the content of out by the whole data, decompressed, and
    // rewinds it.  False when the data cannot be had: no stream and no path,
    // a file that cannot be opened (removed since mounting), a compressed
    // entry that inflates to nothing, or a stream that delivers less than it
    // holds.
    bool Load(cMemoryStream& out) const;

    // The stream to read the data in place: the data stream, or the file at
    // the path opened for reading (kept as the data stream from then on), or
    // null when neither exists or the file cannot be opened.
    cStream* AcquireData();

    const std::shared_ptr<cStream>& GetStream() const { return m_stream; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetMethod() const { return m_method; }
    bool IsListFile() const { return m_listFile; }

private:
    std::shared_ptr<cStream> m_stream;
    std::string m_path;
    std::string m_method;
    bool m_listFile = false;
};
