#pragma once
// A fresh scratch folder below the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when the object goes.  path() is
// empty when the folder could not be made.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

class ScratchDir {
public:
    // The folder's name starts with `prefix` and ends in six random characters.
    explicit ScratchDir(const std::string& prefix = "test")
    {
        const char* base = std::getenv("TMPDIR");
        const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~ScratchDir()
    {
        if (!m_path.empty())
            nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string Abs(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes a file at a path relative to the folder, creating its folders.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::string full = Abs(relative);
        for (size_t slash = full.find('/', m_path.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1))
            mkdir(full.substr(0, slash).c_str(), 0755);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

    std::string m_path;
};
