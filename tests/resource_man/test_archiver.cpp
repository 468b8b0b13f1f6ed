// The archivers: the "Zlib" block format, method lookup, damaged blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archiver.h"
#include "stream.h"
#include "support_resource_fixtures.h"

namespace {

std::string Compressed(const std::string& plain)
{
    cMemoryStream in = StreamOf(plain);
    cMemoryStream out;
    EXPECT_TRUE(cZlibArchiver().Compress(&in, &out));
    return StreamText(out);
}

std::string RandomBytes(size_t n)
{
    std::mt19937 gen(1234);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

cArchiver* Archiver() { return Singletone<cArchiver>::instance(); }

TEST(Archiver, ZlibRoundTrip)
{
    const std::vector<std::string> inputs = {
        "",
        "a",
        std::string(100000, 'x') + "tail",
        RandomBytes(70000),
        // Incompressible and larger than a fixed margin of slack allows for.
        RandomBytes(5u << 20),
    };
    for (const std::string& plain : inputs) {
        SCOPED_TRACE(plain.size());
        const std::string block = Compressed(plain);
        ASSERT_GE(block.size(), 4u);
        // The block begins with the plain length, little-endian.
        const uint32_t n = plain.size();
        EXPECT_EQ(block.substr(0, 4), std::string({static_cast<char>(n), static_cast<char>(n >> 8),
                                                   static_cast<char>(n >> 16), static_cast<char>(n >> 24)}));

        cMemoryStream packed = StreamOf(block);
        cMemoryStream memory;
        ASSERT_TRUE(Archiver()->UncompressMemory(&packed, &memory, "Zlib"));
        EXPECT_TRUE(StreamText(memory) == plain);

        cMemoryStream copied;
        ASSERT_TRUE(Archiver()->Uncompress(&packed, &copied, "Zlib"));
        EXPECT_TRUE(StreamText(copied) == plain);
    }
}

TEST(Archiver, MethodsByExactName)
{
    for (const std::string& plain : {std::string(), std::string("as it is")}) {
        cMemoryStream in = StreamOf(plain);
        cMemoryStream out;
        EXPECT_TRUE(Archiver()->Uncompress(&in, &out, ""));
        EXPECT_EQ(StreamText(out), plain);
    }
    LogCapture log;
    cMemoryStream in = StreamOf(Compressed("abc"));
    cMemoryStream out = StreamOf("untouched");
    EXPECT_FALSE(Archiver()->Uncompress(&in, &out, "zlib"));
    EXPECT_FALSE(Archiver()->UncompressMemory(&in, &out, "ZLIB"));
    EXPECT_EQ(StreamText(out), "untouched");
    EXPECT_EQ(CountOf(log.Text(), "): Error: archiver method not found \n"), 2);
}

TEST(Archiver, RegisteringASecondArchiverOfANameReplacesTheFirst)
{
    struct Upper : cArchiverInterface {
        std::string GetMethodName() const override { return "Zlib"; }
        bool Compress(cStream*, cMemoryStream*) override { return false; }
        bool Uncompress(cStream* source, cMemoryStream* destination) override
        {
            std::string s = ReadAll(source);
            for (char& c : s)
                c = static_cast<char>(toupper(c));
            destination->write(s.data(), s.size());
            return true;
        }
    };
    ResetSingletons();
    EXPECT_FALSE(Archiver()->RegisterArchiver(nullptr));
    EXPECT_TRUE(Archiver()->RegisterArchiver(new Upper));
    cMemoryStream in = StreamOf("shout");
    cMemoryStream out;
    EXPECT_TRUE(Archiver()->UncompressMemory(&in, &out, "Zlib"));
    EXPECT_EQ(StreamText(out), "SHOUT");
    ResetSingletons();  // the next user gets the zlib archiver again
    EXPECT_NE(dynamic_cast<cZlibArchiver*>(Archiver()->Find("Zlib")), nullptr);
}

TEST(Archiver, DamagedZlibBlocks)
{
    const std::string plain = std::string(4000, 'k') + "end of data";
    const std::string good = Compressed(plain);
    auto withSize = [&](uint32_t size) {
        std::string b = good;
        PutU32At(b, 0, size);
        return b;
    };
    std::string flipped = good;
    for (size_t i = 8; i < flipped.size(); ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x33);

    struct Case {
        const char* what;
        std::string block;
        bool ok;
        const char* logged;  // null: nothing logged
        size_t size;         // of the plain data on success
    };
    const Case cases[] = {
        {"empty block", "", false, nullptr, 0},
        {"shorter than the size word", good.substr(0, 3), false, "zlib uncompression failed", 0},
        {"size word only", good.substr(0, 4), false, "zlib uncompression failed", 0},
        {"zlib data cut short", good.substr(0, good.size() / 2), false, "zlib uncompression failed", 0},
        {"zlib data damaged", flipped, false, "zlib uncompression failed", 0},
        {"declared size too small", withSize(plain.size() - 1), false, "declares 4010 bytes but holds more", 0},
        // Declared sizes no zlib stream of this length can reach are refused
        // before any memory is asked for.
        {"declared size huge", withSize(0xFFFFFFF0u), false, "zlib uncompression failed", 0},
        {"declared size past the deflate bound", withSize(static_cast<uint32_t>(good.size()) * 1100u), false,
         "zlib uncompression failed", 0},
        // The real output must be the declared size, no more and no less.
        {"declared size larger than the data", withSize(plain.size() + 100), false, "zlib uncompression failed",
         0},
        {"declared size one byte larger", withSize(plain.size() + 1), false, "declares 4012 bytes but holds 4011",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cMemoryStream in = StreamOf(c.block);
        cMemoryStream out;
        LogCapture log;
        EXPECT_EQ(Archiver()->UncompressMemory(&in, &out, "Zlib"), c.ok);
        const std::string text = log.Text();
        if (c.logged)
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
        if (c.ok) {
            EXPECT_EQ(out.size(), c.size);
            EXPECT_TRUE(StreamText(out) == plain);
        } else {
            EXPECT_EQ(out.size(), 0u);
        }
        // The copying form leaves its destination as it was on failure.
        cMemoryStream kept = StreamOf("kept");
        kept.seek(0, SEEK_OFFSET_END);
        if (!c.ok) {
            LogCapture quiet;
            EXPECT_FALSE(Archiver()->Uncompress(&in, &kept, "Zlib"));
            EXPECT_EQ(StreamText(kept), "kept");
        }
    }
}

TEST(Archiver, MemoryFollowsWhatReallyInflates)
{
    // 100 KB of data that does not compress, declaring the most that many
    // bytes could ever inflate to (about 100 MB): refused once the data has
    // ended, having taken room only for what really came out.
    const std::string plain = RandomBytes(100000);
    std::string block = Compressed(plain);
    PutU32At(block, 0, static_cast<uint32_t>(cZlibArchiver::MaxPlainSize(block.size() - 4)));
    cMemoryStream in = StreamOf(block);
    cMemoryStream out;
    LogCapture log;
    EXPECT_FALSE(Archiver()->UncompressMemory(&in, &out, "Zlib"));
    EXPECT_NE(log.Text().find("zlib uncompression failed"), std::string::npos);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_LT(out.capacity(), 4 * plain.size());

    // The same data with its true size inflates in full.
    PutU32At(block, 0, static_cast<uint32_t>(plain.size()));
    cMemoryStream good = StreamOf(block);
    cMemoryStream plainOut;
    ASSERT_TRUE(Archiver()->UncompressMemory(&good, &plainOut, "Zlib"));
    EXPECT_TRUE(StreamText(plainOut) == plain);
}

}  // namespace
