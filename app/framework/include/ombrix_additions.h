#pragma once
// The maker's framework helpers: MD5 texts and digests, base64, text and
// dictionary checks, the device's identifiers and model name, and
// tablet-aware image names.  The statistics protocol and the newsletter
// forms depend on their exact output.  MD5 and base64 come from libcrypto;
// the line breaks and the decoding rules are the framework's own:
//
//     OmbrixAdditions::MD5("")                  // "d41d8cd98f00b204e9800998ecf8427e"
//     NewBase64Encode(bytes, 49, true)          // 64 characters, "\r\n", "xx=="
//     NewBase64Decode("Zm9v\r\n")               // "foo": line breaks are skipped
//     OmbrixAdditions::deviceModel()            // "iPhone 5" for "iPhone5,2"
//
// On this machine the device's identifier (the vendor id of the phone) is
// the shell's device_id (GetUDID) and the machine name is the setting
// "device.machine", else the kernel's machine name (uname).
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Standard base64 (RFC 4648 alphabet, "=" padding).  With `separateLines`
// a "\r\n" follows every 64 output characters (48 input bytes) when more
// input follows; no line break ends the output.  `outLength` (when given)
// receives the number of characters.
std::string NewBase64Encode(const void* buffer, size_t length, bool separateLines, size_t* outLength = nullptr);
// Every character outside the base64 alphabet ("=" and line breaks
// included) is skipped; each four alphabet characters give three bytes, a
// final group of three or two characters two or one bytes, a final single
// character nothing.  `length` -1: up to the terminating zero.
std::vector<unsigned char> NewBase64Decode(const char* text, long length = -1, size_t* outLength = nullptr);

namespace OmbrixAdditions {

// Texts.
// The MD5 digest of the text's bytes as 32 lower-case hex digits ("%02x" per
// byte); of the empty text, the digest of no bytes.
std::string MD5(const std::string& text);
// The same, but "" for the empty text (a missing text of the phone).
std::string stringFromMD5(const std::string& text);
// False when the text, with spaces and tabs trimmed from both ends, is
// empty (line breaks are not trimmed: "\n" is valid).
bool isValidString(const std::string& text);

// The parts between the separators, in order (the empty text: one empty
// part).
std::vector<std::string> componentsSeparatedBy(const std::string& text, char separator);

// Data.
std::vector<unsigned char> MD5Digest(const void* data, size_t length);
std::string MD5HexDigest(const void* data, size_t length);
std::vector<unsigned char> dataFromBase64String(const std::string& text);
// NewBase64Encode with line separation on.
std::string base64EncodedString(const void* data, size_t length);

// Dictionaries (texts by key).  The value for the key, or "" when it is
// missing or the platform's null ("<null>").
std::string validObjectForKey(const std::map<std::string, std::string>& dictionary, const std::string& key);
// Walking the pairs in their order, key, separator, value and terminator
// for every value that is a valid text; "" for none.
std::string implode(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& separator,
                    const std::string& terminator);

// Device.
// The vendor identifier's text (the shell's device_id).
std::string macaddress();
std::string macAddress();
// stringFromMD5 of macaddress followed by the bundle identifier.
std::string uniqueDeviceIdentifier();
// stringFromMD5 of macaddress (the statistics user id).
std::string uniqueGlobalDeviceIdentifier();
// The machine name ("device.machine", else the kernel's), and its entry of
// the model table; a name missing from the table is answered unchanged.
std::string machineName();
std::string deviceModel();
std::string deviceModelFor(const std::string& machine);

// Images: on the tablet idiom every ".png" in the name becomes "~iPad.png".
std::string fixediOSimageNamed(const std::string& name);
std::string fixediOSimageNamed(const std::string& name, bool tablet);

}  // namespace OmbrixAdditions
