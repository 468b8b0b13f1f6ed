// Movie frames in GL textures, headless under OpenGL ES 2 (the movie
// shader's raw layout) and ES 1.1 (RGB converted on the CPU): a 320 x 240
// picture in its 512 x 256 texture is uploaded with the buffer's pitch, row
// by row without shear, and read back as it was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_view.h"
#include "graphics.h"
#include "support_device.h"
#include "support_movies.h"
#include "texture.h"
#include "webm_movie_manager.h"
#include "webm_movie_resource.h"
#include "webm_video_data.h"

namespace {

class MovieTextureTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(64, 64, GetParam())) << m_dev.LastError();
        WebmMovieManager::Initialize(0, false);
    }
    cTestDevice m_dev;
};

TEST_P(MovieTextureTest, APictureInAPaddedTextureIsUploadedRowByRow)
{
    sMoviePlan plan = testmovie::Video(320, 240, 30, 2);
    plan.draw = DrawColourBars;
    const std::vector<uint8_t> bytes = testmovie::Movie(plan);
    auto source = testmovie::Stream(bytes);
    WebmMovieReader reader(source.get());
    std::unique_ptr<cTexture> texture(reader.CreateTexture(false));
    ASSERT_NE(texture->GetTextureId(), 0u);
    ASSERT_EQ(texture->GetWidth(), 512u);
    ASSERT_EQ(texture->GetHeight(), 256u);
    EXPECT_EQ(texture->GetDesc().format, COLOR_FORMAT_RGBA8) << "the device has no 4:2:2 textures";

    sSoundFormatData playback;
    reader.Restart(playback);
    reader.Play(playback);
    WebmVideoTextureData target;
    target.SetTexture(texture.get());
    target.mode = WebmVideoTextureData::MODE_PLAIN;
    ASSERT_EQ(reader.GetCurrentFrame(playback, target), 1);
    ASSERT_TRUE(target.IsLocked());
    const sVideoLock& lock = target.Lock();
    ASSERT_EQ(lock.pitch, 2048);
    const std::vector<uint8_t> written(lock.pixels, lock.pixels + size_t(lock.pitch) * 256);
    target.FinalizeLock();

    // The first bar is white: raw luma and chroma for the movie shader under
    // ES 2 (red Y, green Cb, blue Cr), converted RGB under ES 1.1.
    const uint8_t* white = &written[size_t(120) * 2048 + 10 * 4];
    if (GetParam() == GlApi::Gles2) {
        EXPECT_NEAR(white[2], 235, 3);
        EXPECT_NEAR(white[1], 128, 3);
        EXPECT_NEAR(white[0], 128, 3);
    } else {
        EXPECT_GE(white[2], 248);
        EXPECT_GE(white[1], 248);
        EXPECT_GE(white[0], 248);
    }

    sTextureLock back;
    ASSERT_TRUE(texture->lock(back));
    const uint8_t* texels = static_cast<const uint8_t*>(back.pixels);
    int wrong = 0;
    sViewImage picture;
    picture.width = 320;
    picture.height = 240;
    picture.rgba.resize(size_t(320) * 240 * 4);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint8_t* w = &written[size_t(y) * 2048 + size_t(x) * 4];
            const uint8_t* t = texels + size_t(y) * back.pitch + size_t(x) * 4;
            // BGRA bytes in, RGBA texels out; right of the picture the
            // cleared buffer.
            const uint8_t expected[4] = {w[2], w[1], w[0], w[3]};
            if (x >= 320 && (w[0] | w[1] | w[2] | w[3]) != 0)
                ++wrong;
            if (std::memcmp(t, expected, 4) != 0 && ++wrong <= 5)
                ADD_FAILURE() << "texel " << x << ", " << y << " differs";
            if (x < 320)
                std::memcpy(&picture.rgba[(size_t(y) * 320 + x) * 4], t, 4);
        }
    }
    EXPECT_EQ(wrong, 0);
    std::free(back.pixels);
    EXPECT_TRUE(WritePngFile(TestOutputDir() + "/movie_frame_" + GlApiName(GetParam()) + ".png", picture));
}

INSTANTIATE_TEST_SUITE_P(Api, MovieTextureTest, ::testing::ValuesIn(AllGlApis()), GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace
