#include "srt_resource.h"

#include <cstdint>

#include "log.h"
#include "resource_manager.h"
#include "stream.h"
#include "text_manager.h"

namespace {

// Damaged stretches of one file that are described in the log; beyond them
// only a count is written at the end.
constexpr unsigned kReportedDamages = 10;
// More digits than this in one time field is no time.
constexpr size_t kMaxFieldDigits = 9;

// Lines of the data: a line ends at a line feed or at the end; carriage
// returns are dropped wherever they stand.
class LineReader {
public:
    LineReader(const unsigned char* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool at_end() const { return m_pos >= m_size; }
    void skip(size_t count) { m_pos = count < m_size ? count : m_size; }
    // Number of the line last read (from 1).
    unsigned line() const { return m_line; }

    std::string next()
    {
        std::string text;
        while (m_pos < m_size) {
            const char c = static_cast<char>(m_data[m_pos++]);
            if (c == '\n')
                break;
            if (c != '\r')
                text.push_back(c);
        }
        ++m_line;
        return text;
    }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    unsigned m_line = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(const std::string& s, size_t& pos)
{
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
}

// An unsigned decimal field after optional blanks: at least one digit, at
// most kMaxFieldDigits.
bool ReadField(const std::string& s, size_t& pos, uint32_t& value)
{
    SkipBlanks(s, pos);
    const size_t begin = pos;
    value = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        if (pos - begin == kMaxFieldDigits)
            return false;
        value = value * 10 + static_cast<uint32_t>(s[pos] - '0');
        ++pos;
    }
    return pos > begin;
}

bool Expect(const std::string& s, size_t& pos, char a, char b = 0)
{
    if (pos < s.size() && (s[pos] == a || (b != 0 && s[pos] == b))) {
        ++pos;
        return true;
    }
    return false;
}

// hours ":" minutes ":" seconds "," milliseconds, from pos.
bool ReadTime(const std::string& s, size_t& pos, float& seconds)
{
    uint32_t h = 0, m = 0, sec = 0, ms = 0;
    if (!ReadField(s, pos, h) || !Expect(s, pos, ':') || !ReadField(s, pos, m) || !Expect(s, pos, ':') ||
        !ReadField(s, pos, sec) || !Expect(s, pos, ',', '.') || !ReadField(s, pos, ms))
        return false;
    if (m > 59 || sec > 59 || ms > 999)
        return false;
    const float whole = static_cast<float>(h) * 3600.0f + static_cast<float>(m) * 60.0f + static_cast<float>(sec);
    seconds = whole + static_cast<float>(ms) / 1000.0f;
    return true;
}

}  // namespace

cSrtResource::cSrtResource(const std::string& name, const cResourceLoader& loader) : cResource(name, loader) {}

cSrtResource::~cSrtResource() {}

void cSrtResource::Register()
{
    cResourceManager* manager = Singletone<cResourceManager>::instance();
    manager->Register("subtilte", ResCreate<cSrtResource>);
    manager->RegisterExtension("srt", "subtilte");
}

bool cSrtResource::Load()
{
    cMemoryStream data;
    if (!m_loader.Load(data)) {
        LOG_ERROR("subtitles \"%s\" cannot be read", m_name.c_str());
        return false;
    }
    parseSrt(data);
    return true;
}

bool cSrtResource::Unload() { return true; }

void cSrtResource::RegisterObject() { Singletone<cResourceManager>::instance()->Add<cSrtResource>(this); }

void cSrtResource::UnregisterObject() { Singletone<cResourceManager>::instance()->Remove<cSrtResource>(this); }

const cSrtResource::sSubtitle* cSrtResource::GetSubtitleAt(float seconds) const
{
    for (const sSubtitle& s : m_subtitles) {
        if (s.start <= seconds && seconds < s.end)
            return &s;
    }
    return nullptr;
}

bool cSrtResource::ParseTimeLine(const std::string& line, float& start, float& end)
{
    const size_t arrow = line.find("-->");
    if (arrow == std::string::npos)
        return false;
    const std::string left = line.substr(0, arrow);
    size_t pos = 0;
    float from = 0.0f, to = 0.0f;
    if (!ReadTime(left, pos, from))
        return false;
    SkipBlanks(left, pos);
    if (pos != left.size())
        return false;
    // Text after the end time (display coordinates of some writers) is
    // ignored.
    pos = arrow + 3;
    if (!ReadTime(line, pos, to))
        return false;
    if (pos < line.size() && !IsBlank(line[pos]))
        return false;
    if (to < from)
        return false;
    start = from;
    end = to;
    return true;
}

unsigned cSrtResource::parseSrt(cMemoryStream& data)
{
    m_subtitles.clear();
    LineReader reader(data.data(), data.size());
    if (data.size() >= 3 && data.data()[0] == 0xEF && data.data()[1] == 0xBB && data.data()[2] == 0xBF)
        reader.skip(3);

    cTextManager* texts = Singletone<cTextManager>::instance();
    unsigned damages = 0;
    bool inDamage = false;  // one report per damaged stretch
    auto report = [&](unsigned line, const char* what) {
        if (inDamage)
            return;
        inDamage = true;
        if (++damages <= kReportedDamages)
            LOG_ERROR("subtitles \"%s\", line %u: %s; block skipped", m_name.c_str(), line, what);
    };

    std::string pending;  // a line read ahead that starts the next block
    bool havePending = false;
    while (havePending || !reader.at_end()) {
        std::string first;
        unsigned firstLine = 0;
        if (havePending) {
            first.swap(pending);
            havePending = false;
            firstLine = reader.line();
        } else {
            first = reader.next();
            firstLine = reader.line();
        }
        if (first.empty())
            continue;  // blank lines between blocks

        float start = 0.0f, end = 0.0f;
        if (!ParseTimeLine(first, start, end)) {
            // `first` is the index line; the time line follows.
            if (reader.at_end()) {
                report(firstLine, "the file ends after an index line");
                break;
            }
            std::string timeLine = reader.next();
            if (timeLine.empty()) {
                report(firstLine, "no time line after the index line");
                continue;
            }
            if (!ParseTimeLine(timeLine, start, end)) {
                report(reader.line(), "bad time line");
                // The line may be the index of the next block.
                pending.swap(timeLine);
                havePending = true;
                continue;
            }
        } else if (!inDamage && ++damages <= kReportedDamages) {
            // A block without its index line is still read.
            LOG_ERROR("subtitles \"%s\", line %u: time line without an index line", m_name.c_str(), firstLine);
        }

        std::string key;
        bool hasText = false;
        while (!reader.at_end()) {
            std::string line = reader.next();
            if (line.empty())
                break;
            if (hasText)
                key += '\n';
            key += line;
            hasText = true;
        }
        if (!hasText) {
            report(firstLine, "subtitle without text");
            continue;
        }
        sSubtitle subtitle;
        subtitle.start = start;
        subtitle.end = end;
        subtitle.text = texts->get_text(key);
        m_subtitles.push_back(subtitle);
        inDamage = false;
    }
    if (damages > kReportedDamages)
        LOG_ERROR("subtitles \"%s\": %u damaged blocks in all", m_name.c_str(), damages);
    return damages;
}
