/*
 * Decides for a service whether its calls are dropped, logged or answered from local files, and
 * holds the file formats behind that choice. Mode combines an app setting with a table of
 * defaults, and the backends ask it before they act or call Log. Log turns a call and its fields
 * into one escaped text line and appends it under a lock that ReadLog takes too; ReadLog turns the
 * lines back into records. Leaderboards and rewards live in XML files: a file that fails to load,
 * has another root or was cut short is refused whole, while a bad entry is skipped with a warning.
 */
#include "service_backends.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

#include "app_settings.h"
#include "backend_internal.h"
#include "file.h"
#include "http_client.h"
#include "log.h"
#include "platform.h"
#include "xml.h"

namespace {

// One row of the service table: "fallback" applies when the setting is missing or unusable, and
// "keeps_data" is what permits the "local" mode.
struct sServiceInfo {
    const char* name;
    enServiceMode fallback;
    bool keeps_data;
};

// A service without a row here falls back to off and cannot be "local", so a new service that
// keeps files needs a row with true.
const sServiceInfo kServices[] = {
    {"analytics", enServiceMode::Log, false},    {"attribution", enServiceMode::Off, false},
    {"rating", enServiceMode::Off, false},       {"browser", enServiceMode::Off, false},
    {"mail", enServiceMode::Off, false},         {"ads", enServiceMode::Off, false},
    {"offers", enServiceMode::Off, true},        {"leaderboards", enServiceMode::Off, true},
    {"social", enServiceMode::Off, false},       {"short_messages", enServiceMode::Off, false},
};

// One lock for the logs of all services, so that a reader in this process does not meet a record
// that is still being written.
std::mutex g_logLock;

// Control bytes (tab and line breaks among them), "%" and "=".
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%' || c == '='; }

// Makes text fit between the separators of a log line: "a=5%" becomes "a%3D5%25". Bytes from 0x80
// up pass unchanged, so UTF-8 text stays readable in the log.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            // Exactly "%", two hex digits and the closing null.
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) { return HexDigitValue(c); }

}  // namespace

// Undoes Escape and also decodes dialog answers. It is lenient: a "%" without two hex digits after
// it is copied as it stands, so "50%" and "%zz" come back unchanged. A "+" is not turned into a
// space.
std::string service_backend::PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: for "%3D" the last index is 2, which is below the
        // size 3, while a cut "%3" fails the test and is copied.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {

// Accepts a plain decimal number up to "max" and nothing around it; "out" is written only on
// success, so callers keep their preset value on failure.
bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out)
{
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge value, so the
    // first character has to be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success; a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || end == nullptr || *end != '\0' || value > max)
        return false;
    out = value;
    return true;
}

// A missing attribute and an empty one both give an empty string; pass "present" where the
// difference matters, as it does for "server_time".
std::string Attribute(const cXmlNode* node, const char* name, bool* present = nullptr)
{
    const cXmlNode* a = node->find_attrib(name);
    if (present != nullptr)
        *present = a != nullptr;
    return a != nullptr ? a->value : std::string();
}

}  // namespace

// Moves a damaged data file aside so that writing a new one loses nothing
// (".damaged", ".damaged2" ... : one damaged file never replaces another).
void service_backend::SetDataFileAside(const std::string& path)
{
    const std::string aside = NumberedCopyName(path, ".damaged");
    if (cFileSystem::RenameFile(path, aside))
        LOG_ERROR("\"%s\" is damaged; kept as \"%s\"", path.c_str(), aside.c_str());
    else
        LOG_ERROR("\"%s\" is damaged and could not be moved aside", path.c_str());
}

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

namespace service_backend {

std::string Number(long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters and the closing null.
    char text[24];
    std::snprintf(text, sizeof(text), "%lld", value);
    return text;
}

std::string Unsigned(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", value);
    return text;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace service_backend

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

std::string sServiceRecord::Get(const std::string& key) const
{
    // The first field wins when a key occurs twice. An absent key reads like an empty value; Has
    // tells the two apart.
    for (const auto& field : fields)
        if (field.first == key)
            return field.second;
    return std::string();
}

bool sServiceRecord::Has(const std::string& key) const
{
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
}

// ---------------------------------------------------------------------------
// cServiceBackends
// ---------------------------------------------------------------------------

enServiceMode cServiceBackends::Mode(const std::string& service)
{
    // The setting is looked up at every call and nothing is cached here, so two calls within one
    // operation can see different modes if the setting changes in between. The match is exact, so
    // "Log" is not "log".
    const sServiceInfo* info = nullptr;
    for (const sServiceInfo& s : kServices)
        if (service == s.name)
            info = &s;
    const enServiceMode fallback = info != nullptr ? info->fallback : enServiceMode::Off;
    const std::string text = cAppSettings::Shared().GetText("service." + service);
    if (text.empty())
        return fallback;
    if (text == "off")
        return enServiceMode::Off;
    if (text == "log")
        return enServiceMode::Log;
    // "local" counts only for a service that keeps data: "service.ads" set to "local" falls
    // through to the warning and yields the table's off.
    if (text == "local" && info != nullptr && info->keeps_data)
        return enServiceMode::Local;
    LOG_WARNING("app settings: \"service.%s\" cannot be \"%s\"; using \"%s\"", service.c_str(), text.c_str(),
                ModeName(fallback));
    return fallback;
}

const char* cServiceBackends::ModeName(enServiceMode mode)
{
    switch (mode) {
    case enServiceMode::Off:
        return "off";
    case enServiceMode::Log:
        return "log";
    case enServiceMode::Local:
        return "local";
    }
    // Reached only by a value outside the enumeration.
    return "off";
}

std::string cServiceBackends::Folder() { return GetUserDirectory() + "/services"; }

std::string cServiceBackends::LogPath(const std::string& service) { return Folder() + "/" + service + ".log"; }

std::string cServiceBackends::DataPath(const std::string& file) { return Folder() + "/" + file; }

// Writes the call and then a tab and key=value for each field. "SendMessage" with text "a=b" and
// shown "1" gives SendMessage, tab, text=a%3Db, tab, shown=1. As the parts are escaped, a raw tab,
// "=" or line break in the line is a separator and not data.
std::string cServiceBackends::FormatLogLine(const std::string& call, const tFields& fields)
{
    std::string line = Escape(call);
    for (const auto& field : fields) {
        line += '\t';
        line += Escape(field.first);
        line += '=';
        line += Escape(field.second);
    }
    line += '\n';
    return line;
}

// The inverse of FormatLogLine. It has no failure result: an empty line gives a record with an
// empty call and no fields.
sServiceRecord cServiceBackends::ParseLogLine(const std::string& text)
{
    std::string line = text;
    // Nothing of the data is lost here, since line breaks inside values were written as %0A and
    // %0D.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    sServiceRecord record;
    size_t start = 0;
    bool first = true;
    // The "<=" lets an empty part after a final tab through as one more field; after the last part
    // "start" is size + 1, which ends the loop.
    while (start <= line.size()) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos)
            tab = line.size();
        const std::string part = line.substr(start, tab - start);
        if (first) {
            record.call = service_backend::PercentDecode(part);
            first = false;
        } else {
            // The split comes before decoding, so a %3D inside a key or value cannot be taken for
            // the separator. A part without "=" becomes a key with an empty value.
            const size_t eq = part.find('=');
            if (eq == std::string::npos)
                record.fields.emplace_back(service_backend::PercentDecode(part), std::string());
            else
                record.fields.emplace_back(service_backend::PercentDecode(part.substr(0, eq)), service_backend::PercentDecode(part.substr(eq + 1)));
        }
        start = tab + 1;
    }
    return record;
}

// Returns false, after an error in the log, when the file cannot be opened or the line is not
// written in full.
bool cServiceBackends::Log(const std::string& service, const std::string& call, const tFields& fields)
{
    const std::string line = FormatLogLine(call, fields);
    const std::string path = LogPath(service);
    std::lock_guard<std::mutex> guard(g_logLock);
    // Done before every record, so logging works on a first run; if the folder cannot be made, the
    // failure shows at open.
    cFileSystem::CreateDirectory_(Folder());
    // O_APPEND places each write at the current end of the file, so earlier records are not
    // overwritten even if something else appends to it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        LOG_ERROR("cannot open the service log \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // One write per record keeps records whole.
    const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
    if (written != static_cast<ssize_t>(line.size())) {
        LOG_ERROR("cannot write the service log \"%s\"", path.c_str());
        return false;
    }
    return true;
}

// Returns the records in file order, oldest first. A file that is missing or cannot be opened
// gives an empty list, not an error.
std::vector<sServiceRecord> cServiceBackends::ReadLog(const std::string& service)
{
    std::vector<sServiceRecord> records;
    std::lock_guard<std::mutex> guard(g_logLock);
    std::ifstream in(LogPath(service), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            records.push_back(ParseLogLine(line));
    return records;
}

// Starts a new run inside the same process: among other things it drops the kept rating and reward
// callbacks, lets the offers send their base line again and logs the social player out.
void cServiceBackends::Restart()
{
    service_backend::RestartRating();
    service_backend::RestartOffers();
    service_backend::RestartLeaderboards();
    service_backend::RestartSocial();
}

// ---------------------------------------------------------------------------
// Local leaderboard
// ---------------------------------------------------------------------------

bool sLocalLeaderboard::Read(const std::string& path)
{
    // Clearing first means that a false result leaves an empty board and no remains of an earlier
    // read. A missing file is a valid empty board and returns true, so false stands for a file
    // that exists but is damaged.
    scores.clear();
    achievements.clear();
    if (!cFileSystem::IsFileExists(path))
        return true;
    cXmlFile file;
    if (!file.LoadFromFile(path) || file.root()->name != "leaderboards")
        return false;
    // Checked before any entry is taken, so a partial board is not passed off as the whole one.
    if (file.IsTruncated()) {
        LOG_ERROR("\"%s\" was cut short", path.c_str());
        return false;
    }
    for (const cXmlNode* node = file.root()->first_child(); node != nullptr; node = node->next()) {
        unsigned long long value = 0;
        if (node->name == "score") {
            const std::string board = Attribute(node, "board");
            // Scores are limited to 32 bits. Entries go through SetScore, so a board listed twice,
            // with 50 and then 30, ends at 50.
            if (!board.empty() && ParseUnsigned(Attribute(node, "value"), 0xFFFFFFFFull, value))
                SetScore(board, static_cast<unsigned long>(value));
            else
                LOG_WARNING("\"%s\": skipped a score without a board or a number", path.c_str());
        } else if (node->name == "achievement") {
            const std::string id = Attribute(node, "id");
            // A percent above 100 in the file is skipped, whereas SetAchievement called directly
            // would clamp it.
            if (!id.empty() && ParseUnsigned(Attribute(node, "percent"), 100, value))
                SetAchievement(id, static_cast<int>(value));
            else
                LOG_WARNING("\"%s\": skipped an achievement without an id or a percent", path.c_str());
        }
    }
    return true;
}

// Writes the whole board anew; the element and attribute names must stay in step with Read.
bool sLocalLeaderboard::Write(const std::string& path) const
{
    cXmlFile file("leaderboards");
    for (const auto& score : scores) {
        cXmlNode* node = file.root()->create_child("score");
        node->create_attrib("board")->value = score.first;
        node->create_attrib("value")->value = service_backend::Unsigned(score.second);
    }
    for (const auto& achievement : achievements) {
        cXmlNode* node = file.root()->create_child("achievement");
        node->create_attrib("id")->value = achievement.first;
        node->create_attrib("percent")->value = service_backend::Number(achievement.second);
    }
    return file.SaveToFile(path);
}

namespace {

// Keeps the higher of the stored and the new value; answers whether it
// changed.
template <class T>
bool KeepHigher(std::vector<std::pair<std::string, T>>& entries, const std::string& key, T value)
{
    for (auto& entry : entries) {
        if (entry.first != key)
            continue;
        // An equal value counts as no change: with 70 stored, 50 and 70 answer false and 90
        // answers true.
        if (entry.second >= value)
            return false;
        entry.second = value;
        return true;
    }
    // The first value for a key is stored even if it is 0, and that counts as a change.
    entries.emplace_back(key, value);
    return true;
}

// An unknown key gives zero, which looks the same as a stored zero.
template <class T>
T ValueOf(const std::vector<std::pair<std::string, T>>& entries, const std::string& key)
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return entry.second;
    return T();
}

}  // namespace

bool sLocalLeaderboard::SetScore(const std::string& board, unsigned long score)
{
    return KeepHigher(scores, board, score);
}

bool sLocalLeaderboard::SetAchievement(const std::string& id, int percent)
{
    // Clamped before the comparison: 130 is kept as 100, and -5 as 0.
    return KeepHigher(achievements, id, std::max(0, std::min(100, percent)));
}

unsigned long sLocalLeaderboard::GetScore(const std::string& board) const { return ValueOf(scores, board); }

int sLocalLeaderboard::GetAchievement(const std::string& id) const { return ValueOf(achievements, id); }

// ---------------------------------------------------------------------------
// Local rewards
// ---------------------------------------------------------------------------

bool sLocalRewards::Read(const std::string& path)
{
    // Reset first, so an object can be read again. Unlike the leaderboard, a missing file returns
    // false here, and without an error.
    has_server_time = false;
    server_time = 0;
    stamps.clear();
    if (!cFileSystem::IsFileExists(path))
        return false;
    cXmlFile file;
    if (!file.LoadFromFile(path) || file.root()->name != "rewards" || file.IsTruncated()) {
        LOG_ERROR("offer rewards \"%s\" cannot be read%s", path.c_str(), file.IsTruncated() ? " (cut short)" : "");
        return false;
    }
    bool present = false;
    const std::string time = Attribute(file.root(), "server_time", &present);
    if (present) {
        // On failure the flag stays false, and the offer request then uses the device clock as its
        // base line. The largest value is refused because it marks the end of a batch.
        has_server_time = ParseUnsigned(time, ~0ull - 1, server_time);
        if (!has_server_time)
            LOG_WARNING("\"%s\": \"server_time\" is not a number", path.c_str());
    }
    for (const cXmlNode* node = file.root()->first_child(); node != nullptr; node = node->next()) {
        if (node->name != "reward")
            continue;
        unsigned long long stamp = 0;
        // The all-ones value ends a batch; it is never a reward.
        if (ParseUnsigned(Attribute(node, "stamp"), ~0ull - 1, stamp) && stamp != 0)
            stamps.push_back(stamp);
        else
            LOG_WARNING("\"%s\": skipped a reward without a stamp", path.c_str());
    }
    // unique removes only neighbouring duplicates, so the sort has to come first: 30, 10, 30
    // becomes 10, 30, and rewards go out in rising order.
    std::sort(stamps.begin(), stamps.end());
    stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
    return true;
}
