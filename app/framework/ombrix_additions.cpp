/*
 * Computes MD5 digests, converts between bytes and base64, checks, splits and joins texts, and
 * works out the device's ids, model name and tablet image names. The digest functions form a
 * chain: raw digest, hex text, then the text forms and device ids built on it. Both base64
 * functions handle line breaks and filtering themselves and leave the block coding to libcrypto.
 * Nothing is kept between calls, so the device values are asked for again each time.
 */
#include "ombrix_additions.h"

#include <openssl/evp.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app_settings.h"
#include "kg_utils.h"
#include "platform.h"

namespace {


// "=" does not count, so the decoder drops padding along with line breaks and rebuilds it from the
// number of characters kept.
bool InAlphabet(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    // Two digits and the terminating zero. The bytes are unsigned, so "%02x" gives exactly two
    // digits: 10 becomes "0a".
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        out += pair;
    }
    return out;
}

struct sModelName {
    const char* machine;
    const char* model;
};

// Searched by exact text. Several machines may share a model ("iPhone5,1" and "iPhone5,2"), so a
// model cannot be turned back into a machine.
const sModelName kModels[] = {
    {"i386", "iDevice simulator"},
    {"iPod1,1", "iPod Touch"},
    {"iPod2,1", "iPod Touch 2gen"},
    {"iPod3,1", "iPod Touch 3gen"},
    {"iPod4,1", "iPod Touch 4gen"},
    {"iPhone1,1", "iPhone"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2"},
    {"iPad3,1", "iPad 3"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},
    {"iPhone5,2", "iPhone 5"},
    {"iPad3,4", "iPad 4"},
    {"iPad2,5", "iPad Mini"},
    {"iPhone5,3", "iPhone 5c"},
    {"iPhone5,4", "iPhone 5c"},
    {"iPhone6,1", "iPhone 5s"},
    {"iPhone6,2", "iPhone 5s"},
    {"iPad4,1", "iPad Air - Wifi"},
    {"iPad4,2", "iPad Air - Cellular"},
    {"iPad4,4", "iPad Mini 2gen - Wifi"},
    {"iPad4,5", "iPad Mini 2gen - Cellular"},
};

}  // namespace

std::string NewBase64Encode(const void* buffer, size_t length, bool separateLines, size_t* outLength)
{
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    std::string out;
    // libcrypto encodes whole blocks without line breaks; the breaks go in
    // between blocks of 48 input bytes (64 characters).
    const size_t block = separateLines ? 48 : (length > 0 ? length : 1);
    // Four characters for each started group of three bytes, plus the zero EVP_EncodeBlock
    // appends: 65 for a block of 48.
    std::vector<unsigned char> chars(4 * ((block + 2) / 3) + 1);
    for (size_t at = 0; at < length; at += block) {
        // 48 is divisible by three, so with line separation "=" can appear only in the last,
        // shorter block.
        const size_t n = std::min(block, length - at);
        const int written = EVP_EncodeBlock(chars.data(), in + at, static_cast<int>(n));
        // Written before a later block, not after a finished one: 48 bytes give 64 characters
        // without a break, 49 give 64 + 2 + 4 = 70.
        if (at > 0)
            out += "\r\n";
        out.append(reinterpret_cast<const char*>(chars.data()), size_t(written));
    }
    if (outLength != nullptr)
        *outLength = out.size();
    return out;
}

std::vector<unsigned char> NewBase64Decode(const char* text, long length, size_t* outLength)
{
    const size_t size = text == nullptr ? 0 : length < 0 ? std::strlen(text) : size_t(length);
    std::string kept;
    kept.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (InAlphabet(static_cast<unsigned char>(text[i])))
            kept += text[i];
    // A last group of one character carries no whole byte.
    size_t rest = kept.size() % 4;
    if (rest == 1) {
        kept.pop_back();
        rest = 0;
    }
    // Counted before padding is added, because EVP_DecodeBlock also writes zero bytes for the "="
    // characters. "Zm8" has rest 3 and gives 0 + 2 = 2 bytes.
    const size_t bytes = kept.size() / 4 * 3 + (rest == 0 ? 0 : rest - 1);
    while (kept.size() % 4 != 0)
        kept += '=';
    std::vector<unsigned char> out(kept.size() / 4 * 3 + 1);
    if (!kept.empty())
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(kept.data()), static_cast<int>(kept.size()));
    // Cuts off the spare byte and the zeros that came from padding.
    out.resize(bytes);
    if (outLength != nullptr)
        *outLength = out.size();
    return out;
}

namespace OmbrixAdditions {

std::vector<unsigned char> MD5Digest(const void* data, size_t length)
{
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    // A failed digest leaves an empty vector, which becomes "" as hex text. Otherwise the buffer
    // shrinks from libcrypto's maximum to the 16 bytes of MD5.
    if (EVP_Digest(data, length, digest.data(), &size, EVP_md5(), nullptr) != 1)
        size = 0;
    digest.resize(size);
    return digest;
}

std::string MD5HexDigest(const void* data, size_t length) { return Hex(MD5Digest(data, length)); }

std::string MD5(const std::string& text) { return MD5HexDigest(text.data(), text.size()); }

std::string stringFromMD5(const std::string& text) { return text.empty() ? std::string() : MD5(text); }

std::vector<std::string> componentsSeparatedBy(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Empty parts are kept: "a;;b" split at ';' gives "a", "" and "b".
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        // May equal the text's length after a trailing separator; find and substr accept that, and
        // the last part is then empty.
        start = at + 1;
    }
}

bool isValidString(const std::string& text) { return text.find_first_not_of(" \t") != std::string::npos; }

std::vector<unsigned char> dataFromBase64String(const std::string& text)
{
    // The length is passed on, so a zero byte inside the text is skipped like other foreign
    // characters and does not end it.
    return NewBase64Decode(text.data(), static_cast<long>(text.size()));
}

std::string base64EncodedString(const void* data, size_t length) { return NewBase64Encode(data, length, true); }

std::string validObjectForKey(const std::map<std::string, std::string>& dictionary, const std::string& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second == "<null>")
        return std::string();
    return it->second;
}

std::string implode(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& separator,
                    const std::string& terminator)
{
    std::string out;
    // Values are added untrimmed, and the terminator also follows the last pair: a=1 and a blank
    // b, with "=" and "&", give "a=1&".
    for (const auto& p : pairs)
        if (isValidString(p.second))
            out += p.first + separator + p.second + terminator;
    return out;
}

std::string macaddress()
{
    std::string id;
    GetUDID(id);
    return id;
}

std::string macAddress() { return macaddress(); }

std::string uniqueDeviceIdentifier() { return stringFromMD5(macaddress() + GetFullBundleName()); }

// An empty device identifier gives an empty id here, not the digest of no bytes.
std::string uniqueGlobalDeviceIdentifier() { return stringFromMD5(macaddress()); }

std::string machineName()
{
    // The setting wins over the kernel's name, which lets a run report a phone's machine name.
    const std::string configured = cAppSettings::Shared().GetText("device.machine");
    if (!configured.empty())
        return configured;
    utsname name{};
    if (uname(&name) != 0)
        return std::string();
    return name.machine;
}

std::string deviceModelFor(const std::string& machine)
{
    for (const sModelName& m : kModels)
        if (machine == m.machine)
            return m.model;
    return machine;
}

std::string deviceModel() { return deviceModelFor(machineName()); }

std::string fixediOSimageNamed(const std::string& name, bool tablet)
{
    if (!tablet)
        return name;
    std::string out;
    size_t start = 0;
    for (size_t at = name.find(".png"); at != std::string::npos; at = name.find(".png", start)) {
        out += name.substr(start, at - start) + "~iPad.png";
        // Continues behind the four characters of ".png" in the original name, so inserted text is
        // not searched again. "a.png" becomes "a~iPad.png"; without a match start stays 0 and the
        // name comes back whole.
        start = at + 4;
    }
    return out + name.substr(start);
}

std::string fixediOSimageNamed(const std::string& name) { return fixediOSimageNamed(name, KGUtils::IsDeviceiPad()); }

}  // namespace OmbrixAdditions
