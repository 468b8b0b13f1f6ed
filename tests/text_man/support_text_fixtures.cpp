#include "support_text_fixtures.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "singleton.h"

LogCapture::LogCapture()
{
    std::fflush(stderr);
    m_file = std::tmpfile();
    m_saved = dup(2);
    if (m_file && m_saved >= 0)
        dup2(fileno(m_file), 2);
}

LogCapture::~LogCapture()
{
    Stop();
    if (m_file)
        std::fclose(m_file);
}

void LogCapture::Stop()
{
    if (m_done)
        return;
    m_done = true;
    std::fflush(stderr);
    if (m_saved >= 0) {
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
}

std::string LogCapture::Text()
{
    Stop();
    std::string out;
    if (!m_file)
        return out;
    std::rewind(m_file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
        out.append(buffer, n);
    return out;
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

ScratchDir::ScratchDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/texts_test_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }
}  // namespace

ScratchDir::~ScratchDir()
{
    if (!m_path.empty())
        nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void ScratchDir::Write(const std::string& relative, const std::string& bytes) const
{
    std::string full = Abs(relative);
    for (size_t slash = full.find('/', m_path.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0755);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TextsTest::SetUp()
{
    ASSERT_FALSE(dir.path().empty());
    SingletoneManager::process().DeleteAll();
    Manager()->SetResourceRoot(dir.path());
}

void TextsTest::TearDown() { SingletoneManager::process().DeleteAll(); }
