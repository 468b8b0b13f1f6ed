// The framework's helpers: MD5 texts (RFC 1321's vectors), base64 (RFC
// 4648's vectors) with the framework's line breaks and the characters its
// decoder skips, the text and dictionary checks, the device's identifiers
// and model names, and tablet image names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_settings.h"
#include "ombrix_additions.h"
#include "support_outside.h"

namespace {

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Encode(const std::string& bytes, bool lines)
{
    size_t length = 99;
    const std::string out = NewBase64Encode(bytes.data(), bytes.size(), lines, &length);
    EXPECT_EQ(length, out.size());
    return out;
}

TEST(FrameworkUtils, Md5TextsAreTheVectorsOfRfc1321)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OmbrixAdditions::MD5(c.text), c.digest) << c.text;
        const std::string text = c.text;
        EXPECT_EQ(OmbrixAdditions::MD5HexDigest(text.data(), text.size()), c.digest);
        EXPECT_EQ(OmbrixAdditions::MD5Digest(text.data(), text.size()).size(), 16u);
    }
    // A missing text has no digest; the empty one has the digest of no bytes.
    EXPECT_EQ(OmbrixAdditions::stringFromMD5(""), "");
    EXPECT_EQ(OmbrixAdditions::stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FrameworkUtils, Base64IsRfc4648WithLineBreaksEvery64Characters)
{
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(Encode(v.bytes, true), v.text) << v.bytes;
        EXPECT_EQ(Text(NewBase64Decode(v.text)), v.bytes) << v.text;
    }

    // 48 bytes are one whole line; a 49th starts a second after CR LF; no
    // break ends the text.
    const std::string line(48, '\xfb');
    EXPECT_EQ(Encode(line, true), Encode(line, false));
    EXPECT_EQ(Encode(line, true).size(), 64u);
    const std::string longer = Encode(line + "A", true);
    ASSERT_EQ(longer.size(), 64u + 2u + 4u);
    EXPECT_EQ(longer.substr(64, 2), "\r\n");
    EXPECT_EQ(longer.substr(66), "QQ==");
    EXPECT_EQ(Encode(line + line, true).size(), 64u + 2u + 64u);
    EXPECT_EQ(Encode(line + "A", false).find('\r'), std::string::npos);
}

TEST(FrameworkUtils, TheDecoderSkipsEverythingOutsideTheAlphabet)
{
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"Zm9vYmFy\r\n", "foobar"},   // a line break after the text
        {"Zm9v\r\nYmFy", "foobar"},   // inside it
        {"Zm9vYg", "foob"},           // a last group of two: one byte
        {"Zm9vYmE", "fooba"},         // of three: two bytes
        {"Zm9vY", "foo"},             // of one: nothing
        {"Z", ""},
        {"Zm=9v", "foo"},             // "=" is skipped wherever it stands
        {" Z m\t9 v !", "foo"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(NewBase64Decode(c.text)), c.bytes) << c.text;
    // A length stops the text; -1 reads to the zero.
    size_t length = 0;
    EXPECT_EQ(Text(NewBase64Decode("Zm9vYmFy", 4, &length)), "foo");
    EXPECT_EQ(length, 3u);

    // Every length round-trips through the line-broken form.
    std::string bytes;
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(Text(OmbrixAdditions::dataFromBase64String(OmbrixAdditions::base64EncodedString(bytes.data(), bytes.size()))), bytes) << n;
        bytes.push_back(static_cast<char>(n * 37 + 11));
    }
}

TEST(FrameworkUtils, TextAndDictionaryChecks)
{
    const struct {
        const char* text;
        bool valid;
    } texts[] = {{"", false}, {"  ", false}, {" \t ", false}, {"\n", true}, {" a ", true}};
    for (const auto& t : texts)
        EXPECT_EQ(OmbrixAdditions::isValidString(t.text), t.valid) << "[" << t.text << "]";

    EXPECT_EQ(OmbrixAdditions::validObjectForKey({{"a", "1"}, {"n", "<null>"}}, "a"), "1");
    EXPECT_EQ(OmbrixAdditions::validObjectForKey({{"a", "1"}, {"n", "<null>"}}, "n"), "");
    EXPECT_EQ(OmbrixAdditions::validObjectForKey({}, "x"), "");
    // Pairs in their order; blank values are left out.
    EXPECT_EQ(OmbrixAdditions::implode({{"b", "2"}, {"blank", " "}, {"a", "1"}, {"empty", ""}}, ":", ";"), "b:2;a:1;");
    EXPECT_EQ(OmbrixAdditions::implode({}, ":", ";"), "");
}

class DeviceUtils : public OutsideTest {};

TEST_F(DeviceUtils, IdentifiersAndModelNames)
{
    // The vendor id is the shell's device id.
    EXPECT_EQ(OmbrixAdditions::macaddress(), "DEVICE-1");
    EXPECT_EQ(OmbrixAdditions::uniqueGlobalDeviceIdentifier(), OmbrixAdditions::MD5("DEVICE-1"));
    Set("bundle_identifier", "com.example.jewels");
    EXPECT_EQ(OmbrixAdditions::uniqueDeviceIdentifier(), OmbrixAdditions::MD5("DEVICE-1com.example.jewels"));

    const struct {
        const char* machine;
        const char* model;
    } models[] = {{"iPhone5,2", "iPhone 5"}, {"iPad4,5", "iPad Mini 2gen - Cellular"}, {"i386", "iDevice simulator"},
                  {"iPod4,1", "iPod Touch 4gen"}, {"x86_64", "x86_64"}, {"iPhone9,9", "iPhone9,9"}};
    for (const auto& m : models) {
        Set("device.machine", m.machine);
        EXPECT_EQ(OmbrixAdditions::deviceModel(), m.model) << m.machine;
    }
    // Without the setting, the kernel's machine name, unchanged.
    cAppSettings::Shared().Erase("device.machine");
    EXPECT_FALSE(OmbrixAdditions::deviceModel().empty());

    EXPECT_EQ(OmbrixAdditions::fixediOSimageNamed("bundle/close.png", true), "bundle/close~iPad.png");
    EXPECT_EQ(OmbrixAdditions::fixediOSimageNamed("a.png/b.png", true), "a~iPad.png/b~iPad.png");
    EXPECT_EQ(OmbrixAdditions::fixediOSimageNamed("bundle/close.png", false), "bundle/close.png");
    EXPECT_EQ(OmbrixAdditions::fixediOSimageNamed("bundle/close.jpg", true), "bundle/close.jpg");
}

}  // namespace
