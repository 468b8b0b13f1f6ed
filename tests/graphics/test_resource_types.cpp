// Texture and shader resource types on the headless device, under OpenGL ES
// 2 and 1.1: which type each file extension mounts as, lookups by name
// through res_ptr, loads and reloads, the resource dump size, and damaged
// images.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "shader_effect.h"
#include "shader_resource.h"
#include "stderr_capture.h"
#include "support_device.h"
#include "support_fonts.h"
#include "support_images.h"
#include "texture.h"
#include "texture_resource.h"

namespace {

// Copies by iterator range, so zero bytes inside an image survive; building the string from a C
// pointer would stop at the first one.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Returns w * h * 3 bytes with no row padding, so 100 x 60 gives 18000. The same w and h must go
// to the image maker that takes the result.
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

// Each test body runs once per API. The types registered for some extensions depend on the API, so
// the device is opened before they are registered.
class ResourceTypesTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with m_rm still
        // null.
        ASSERT_TRUE(m_dev.Open(32, 32, GetParam())) << m_dev.LastError();
        RegisterGraphicsTypesAsDevice();
        m_rm = Singletone<cResourceManager>::instance();
    }
    bool Gles2() const { return GetParam() == GlApi::Gles2; }

    // A fixture member outlives the locals of the test body, so every res_ptr there lets go of its
    // resource while the device still exists.
    cTestDevice m_dev;
    cResourceManager* m_rm = nullptr;
};

TEST_P(ResourceTypesTest, ExtensionsMapToTheTypesOfTheRunningApi)
{
    struct Case {
        const char* ext;
        const char* gles2;
        const char* gles1;
    };
    // fx changes its type with the API, while glsl and fxo keep theirs. jpg has a type of its own,
    // but jpeg shares the one of the other images.
    const Case cases[] = {
        {"gim", "texture", "texture"},   {"gtf", "texture", "texture"},      {"bmp", "texture", "texture"},
        {"png", "texture", "texture"},   {"jpeg", "texture", "texture"},     {"tga", "texture", "texture"},
        {"pvr", "texture", "texture"},   {"jpg", "jpg_texture", "jpg_texture"}, {"aimg", "alpha_texture", "alpha_texture"},
        {"fx", "glsl", "fx"},            {"fxh", "glsl", ""},                {"fxo", "fx", "fx"},
        {"glsl", "glsl", "glsl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_rm->GetTypeByExt(c.ext), Gles2() ? c.gles2 : c.gles1) << c.ext;
    EXPECT_TRUE(m_rm->IsRegistered("font"));
}

TEST_P(ResourceTypesTest, MountedFilesAreFoundByNameThroughTheirLookupClass)
{
    ScratchDir dir("restypes");
    dir.Write("pics/photo.jpg", Bytes(MakeJpeg(8, 8, Solid(8, 8, 200, 40, 40))));
    dir.Write("pics/scan.jpeg", Bytes(MakeJpeg(8, 8, Solid(8, 8, 40, 200, 40))));
    // Neither side is a power of two, so the width check below would notice a padded width such as
    // 128 being reported instead of 100.
    dir.Write("pics/icon.png", Bytes(MakeRgbPng(100, 60, Solid(100, 60, 1, 2, 3))));
    std::string shader;
    {
        std::ifstream in(ShaderDir() + "/default.glsl", std::ios::binary);
        shader.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A stream that fails to open throws nothing and just leaves the string empty. Stopping here
    // keeps a missing shader file from looking like a broken effect later.
    ASSERT_FALSE(shader.empty());
    dir.Write("pics/tint.fx", shader);
    dir.Write("pics/compiled.fxo", "not a shader at all");
    dir.Write("pics/plain.glsl", shader);
    ASSERT_TRUE(m_rm->LoadFile(dir.Abs("pics")));

    // Both JPEG spellings decode, through different kinds of one lookup class.
    struct TextureCase {
        const char* name;
        const char* type;
        int width;
    };
    for (const TextureCase& c : {TextureCase{"photo", "jpg_texture", 8}, TextureCase{"scan", "texture", 8},
                                 TextureCase{"icon", "texture", 100}}) {
        // The lookup name is the file name without folder or extension. The reference ends with
        // each pass of the loop.
        res_ptr<cTextureResource> t(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_STREQ(t->GetType(), c.type) << c.name;
        ASSERT_NE(t->texture(), nullptr) << c.name;
        EXPECT_NE(t->texture()->GetTextureId(), 0u) << c.name;
        EXPECT_EQ(t->texture()->GetUsedWidth(), c.width) << c.name;
    }

    // Shaders: a real effect under ES 2 only; placeholders load nothing and
    // stand where no shader lookup searches.
    res_ptr<cShaderResource> fx("tint");
    res_ptr<cShaderResource> glsl("plain");
    res_ptr<cShaderResource> fxo("compiled");
    if (Gles2()) {
        ASSERT_TRUE(fx);
        ASSERT_NE(fx->GetEffect(), nullptr);
        EXPECT_NE(fx->GetEffect()->GetProgram(), 0u);
        ASSERT_TRUE(glsl);
        EXPECT_NE(glsl->GetEffect(), nullptr);
    } else {
        EXPECT_FALSE(fx);
        EXPECT_FALSE(glsl);
        // The base class lookup finds the entry that the cShaderResource lookup above missed. A
        // count of 1 shows that the failed lookup, still in scope as fx, holds no reference.
        res_ptr<cResource> placeholder("tint");
        ASSERT_TRUE(placeholder);
        EXPECT_STREQ(placeholder->GetType(), "fx");
        EXPECT_EQ(placeholder->ref_count(), 1);
    }
    EXPECT_FALSE(fxo);
    res_ptr<cResource> fxoPlaceholder("compiled");
    ASSERT_TRUE(fxoPlaceholder);
    EXPECT_STREQ(fxoPlaceholder->GetType(), "fx");
}

TEST_P(ResourceTypesTest, EachLoadBuildsANewTextureAndTheDumpCountsUsedTexels)
{
    ScratchDir dir("restypes");
    dir.Write("t/icon.png", Bytes(MakeRgbPng(100, 60, Solid(100, 60, 9, 9, 9))));
    ASSERT_TRUE(m_rm->LoadFile(dir.Abs("t")));
    // A raw pointer takes no reference and so starts no load. It lets the test look at the
    // resource before the first res_ptr and after the last one.
    cTextureResource* raw = m_rm->GetRawPtr<cTextureResource>("icon");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->texture(), nullptr);  // nothing before the first reference
    {
        res_ptr<cTextureResource> t("icon");
        cTexture* first = t->texture();
        ASSERT_NE(first, nullptr);
        sResourceLogData info;
        t->LogInfo(info);
        EXPECT_EQ(info.name, "icon");
        // 24000 bytes: four per texel although the PNG is RGB, and only the 100 x 60 used texels.
        // Padded to 128 x 64 it would be 32768.
        EXPECT_EQ(info.size, 100u * 60u * 4u);
        // A second load while the first texture still lives: a new object.
        ASSERT_TRUE(t->Load());
        EXPECT_NE(t->texture(), nullptr);
        // Different addresses prove a new object only if both exist at once, since freed memory
        // can be handed out again. The old pointer is compared here, not followed.
        EXPECT_NE(t->texture(), first);
        EXPECT_NE(t->texture()->GetTextureId(), 0u);
    }
    EXPECT_EQ(raw->texture(), nullptr);  // the last release unloaded it
    res_ptr<cTextureResource> again("icon");
    // The resource stays mounted after its unload, so a new reference loads it from the file
    // again.
    ASSERT_NE(again->texture(), nullptr);
    EXPECT_NE(again->texture()->GetTextureId(), 0u);
}

TEST_P(ResourceTypesTest, DamagedImagesGiveNoTextureAndTheProgramGoesOn)
{
    ScratchDir dir("restypes");
    dir.Write("bad/badpng.png", "\x89PNG\r\n\x1a\n this is not an image");
    dir.Write("bad/badjpg.jpg", std::string("\xFF\xD8\xFF garbage", 12));
    // The first four bytes give a colour image length of 5, lowest byte first, but only two bytes
    // follow. The explicit 6 is needed because the text contains zero bytes.
    dir.Write("bad/torn.aimg", std::string("\x05\x00\x00\x00xx", 6));
    dir.Write("bad/empty.aimg", "");
    ASSERT_TRUE(m_rm->LoadFile(dir.Abs("bad")));

    struct Case {
        const char* name;
        bool textureObject;   // a texture object (with GL name 0) stays
        const char* message;  // the error logged ("" when the kind says nothing)
    };
    // The texts are searched for exactly, so the space before the closing bracket in the alpha
    // image messages matters.
    const Case cases[] = {
        {"badpng", true, ""},
        {"badjpg", true, "Texture ['badjpg'] loading failed."},
        {"torn", false, "Texture ['torn' ] empty."},
        {"empty", false, "Texture ['empty' ] empty."},
    };
    for (const Case& c : cases) {
        // The capture has to start before the res_ptr, whose constructor triggers the load and
        // with it the error message.
        StderrCapture log;
        res_ptr<cTextureResource> t(c.name);
        const std::string text = log.Text();
        // A failed load does not fail the lookup: the res_ptr still holds the resource, and only
        // its texture shows the damage.
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->texture() != nullptr, c.textureObject) << c.name;
        if (t->texture()) {
            EXPECT_EQ(t->texture()->GetTextureId(), 0u) << c.name;
        }
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    }
}

TEST_P(ResourceTypesTest, CompressionIsLeftToFilesThatAreNotCompressedAlready)
{
    struct Case {
        const char* file;
        bool allowed;
    };
    // Only the path's last three characters count, and only in paths of at
    // least four characters.
    for (const Case& c : {Case{"/nowhere/a.png", false}, Case{"/nowhere/b.jpg", false}, Case{"/nowhere/c.pvr", true},
                          Case{"/nowhere/d.jpeg", true}, Case{"/nowhere/e", true}, Case{"xpng", false},
                          Case{"png", true}, Case{"jpg", true}}) {
        // The resource is built directly, with no mount and no load, so the answer comes from the
        // path alone. d.jpeg ends in "peg" and is allowed; xpng is refused even without a dot; png
        // is one character too short to count.
        cResourceTexture t("t", cResourceLoader(std::string(c.file), false));
        EXPECT_EQ(t.IsArchivingAllowed(), c.allowed) << c.file;
    }
    cResourceJpgTexture jpg("j", cResourceLoader(std::string("/nowhere/j.jpg"), false));
    EXPECT_FALSE(jpg.IsArchivingAllowed());
}

// TEST_P bodies run only through this instantiation, once for each value of AllGlApis(). GlApiName
// supplies the suffix that tells the runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Api, ResourceTypesTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
