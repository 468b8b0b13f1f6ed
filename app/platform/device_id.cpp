// The device identifier: a random UUID made once per user folder.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>

#include "file.h"
#include "platform.h"
#include "platform_linux.h"

const char kDeviceIdFile[] = "device_id";

// Accepts one line of visible ASCII without blanks, after dropping line ends at its end. On
// failure id is left as it was.
bool ParseDeviceId(const std::string& bytes, std::string& id)
{
    if (bytes.size() > kDeviceIdFileLimit)
        return false;
    std::string line = bytes;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty() || line.size() > kDeviceIdMaxLength)
        return false;
    for (char c : line)
        if (c < 0x21 || c > 0x7E)
            return false;
    id = line;
    return true;
}

namespace {

std::string MakeUuid()
{
    std::random_device entropy;
    unsigned char bytes[16];
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(entropy() & 0xFF);
    // The masks keep the random low bits and force the marker bits: 0xAB becomes 0x4B here, and
    // 0xFF becomes 0xBF in byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
    // 32 hex digits, 4 dashes and the closing zero.
    char text[37];
    std::snprintf(text, sizeof(text),
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool ReadStoredId(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // One byte past the limit, so a longer file shows.
    char buffer[kDeviceIdFileLimit + 1];
    const size_t n = std::fread(buffer, 1, sizeof(buffer), file);
    std::fclose(file);
    return ParseDeviceId(std::string(buffer, n), out);
}

}  // namespace

void GetUDID(std::string& out)
{
    // A non-empty environment variable wins and is neither cached nor stored.
    const char* forced = std::getenv("ENGINE_DEVICE_ID");
    if (forced != nullptr && forced[0] != '\0') {
        out = forced;
        return;
    }
    static std::mutex lock;
    static std::string madeFor;  // the user folder the identifier below was made for
    static std::string made;
    // Held across reading, making and saving, so two threads asking at once cannot end up with
    // different identifiers.
    std::lock_guard<std::mutex> guard(lock);
    const std::string path = GetUserDirectory() + "/" + kDeviceIdFile;
    // The file is read again only when the user folder has changed. A missing or unacceptable file
    // leads to a new identifier, which is written in its place.
    if (madeFor != path || made.empty()) {
        if (!ReadStoredId(path, made)) {
            made = MakeUuid();
            // ParseDeviceId strips this line end when the file is read back.
            const std::string line = made + "\n";
            SaveFileReplacing(path, line.data(), line.size());
        }
        madeFor = path;
    }
    out = made;
}
