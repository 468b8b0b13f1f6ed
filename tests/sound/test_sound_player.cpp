// The sound player on OpenAL Soft's loopback device: the state table with
// fades advancing on ticks (gains set and heard), streaming through three
// one-second buffers to the end of a sound, an underrun, cached sounds,
// pausing with the application and by disabling.
#include <algorithm>
#include <string>
#include <vector>

#include "sound_device.h"
#include "sound_player.h"
#include "support_sound.h"

using namespace testsound;

namespace {

constexpr float kMaster = 0.7f;      // the default master volumes
constexpr int16_t kAmplitude = 16384;  // a stereo square of level 0.5

class PlayerTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        AddSound("loop3", "wav", WaveBytes(SquareWave(3 * kRate, 2, kRate, kAmplitude)));
        AddSound("short", "wav", WaveBytes(SquareWave(kRate * 5 / 2, 2, kRate, kAmplitude)));
        AddSound("half", "ogg", OggBytes(SquareWave(kRate / 2, 2, kRate, kAmplitude)));
        Mount();
    }

    cSoundPlayer* Player(const char* name, bool looped)
    {
        cSoundPlayer* p = Snd()->create_player(Sound(name), false);
        EXPECT_NE(p, nullptr);
        if (p)
            p->set_looped(looped);
        return p;
    }

    // The level heard over 30 ms, as the gain it stands for (the test
    // signal has level 0.5).  The device ramps a new gain in over the next
    // block it mixes, so one block is rendered first.
    float Heard()
    {
        Render(0.02);
        return LevelOf(Render(0.03)).rms / 0.5f;
    }
};

// Each script runs on a fresh looped streaming player; after every step the
// state, the gain given to the source and the gain heard are checked.
TEST_F(PlayerTest, StateTableWithFadesAdvancingOnTicks)
{
    enum Op { Play, Stop, Resume, Advance, Volume };
    struct Step {
        Op op;
        float arg;
        int state;
        float gain;  // before the master volume
    };
    struct Script {
        const char* what;
        std::vector<Step> steps;
    } scripts[] = {
        {"fade in, play, fade out, finish",
         {{Play, 1.0f, 1, 0.0f},
          {Advance, 0.25f, 1, 0.25f},
          {Advance, 0.25f, 1, 0.5f},
          {Advance, 0.25f, 1, 0.75f},
          {Advance, 0.25f, 1, 1.0f},
          {Advance, 0.25f, 2, 1.0f},
          {Stop, 0.5f, 4, 1.0f},
          {Advance, 0.2f, 4, 0.6f},
          {Advance, 0.2f, 4, 0.2f},
          {Advance, 0.2f, 4, 0.0f},
          {Advance, 0.2f, 5, 0.0f}}},
        {"stop half-way through a fade-in fades out from the same gain",
         {{Play, 2.0f, 1, 0.0f},
          {Advance, 1.0f, 1, 0.5f},
          {Stop, 1.0f, 4, 0.5f},
          {Advance, 0.0f, 4, 0.5f},
          {Advance, 0.25f, 4, 0.25f},
          {Advance, 0.25f, 4, 0.0f},
          {Advance, 0.2f, 5, 0.0f}}},
        {"resume during a fade-out climbs from the gain reached",
         {{Play, 0.0f, 2, 1.0f},
          {Stop, 1.0f, 4, 1.0f},
          {Advance, 0.75f, 4, 0.25f},
          {Resume, 1.0f, 1, 0.25f},
          {Advance, 0.0f, 1, 0.25f},
          {Advance, 0.75f, 1, 1.0f},
          {Advance, 0.2f, 2, 1.0f}}},
        {"a second fade-out leaves the running one alone",
         {{Play, 0.0f, 2, 1.0f},
          {Stop, 1.0f, 4, 1.0f},
          {Advance, 0.5f, 4, 0.5f},
          {Stop, 5.0f, 4, 0.5f},
          {Advance, 0.5f, 4, 0.0f},
          {Advance, 0.2f, 5, 0.0f}}},
        {"a volume change during a fade moves its target only",
         {{Play, 1.0f, 1, 0.0f},
          {Advance, 0.5f, 1, 0.5f},
          {Volume, 0.5f, 1, 0.5f},
          {Advance, 0.25f, 1, 0.375f},
          {Advance, 0.25f, 1, 0.5f},
          {Advance, 0.2f, 2, 0.5f},
          {Volume, 0.2f, 2, 0.2f}}},
        {"a volume above 1 is clamped during the fade only",
         {{Volume, 2.0f, 0, 1.0f},
          {Play, 1.0f, 1, 0.0f},
          {Advance, 0.75f, 1, 1.0f},
          {Advance, 0.25f, 1, 1.0f},
          {Advance, 0.2f, 2, 2.0f}}},
        {"stop without a fade, and stop on a finished player",
         {{Play, 0.5f, 1, 0.0f}, {Stop, 0.0f, 5, 0.0f}, {Stop, 1.0f, 5, 0.0f}, {Advance, 0.2f, 5, 0.0f}}},
        {"resume of a playing player changes nothing",
         {{Play, 0.0f, 2, 1.0f}, {Resume, 1.0f, 2, 1.0f}, {Advance, 0.2f, 2, 1.0f}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        cSoundPlayer* p = Player("loop3", true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->state(), SOUND_PLAYER_IDLE);
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& s = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (s.op) {
            case Play: p->play(s.arg); break;
            case Stop: p->stop(s.arg); break;
            case Resume: p->resume(s.arg); break;
            case Advance: Tick(s.arg); break;
            case Volume: p->set_volume(s.arg); break;
            }
            EXPECT_EQ(p->state(), s.state);
            if (s.state != SOUND_PLAYER_FINISHED && s.state != SOUND_PLAYER_IDLE) {
                EXPECT_NEAR(p->gain(), s.gain * kMaster, 1e-4f);
            }
            const float heard = s.state == SOUND_PLAYER_FINISHED || s.state == SOUND_PLAYER_IDLE ? 0.0f : s.gain;
            // The device clamps a source's gain at 1.
            EXPECT_NEAR(Heard(), std::min(heard * kMaster, 1.0f), 0.01f);
            EXPECT_EQ(p->is_playing(), s.state == 1 || s.state == 2 || s.state == 4);
            EXPECT_EQ(p->is_finished(), s.state == 5);
        }
        Snd()->DeletePlayer(p);
    }
}

// 2.5 s, not looped: buffers of 1 s, 1 s and 0.5 s; the player finishes on
// the tick that finds none queued.
TEST_F(PlayerTest, StreamingPlaysThreeOneSecondBuffersToTheEnd)
{
    cSoundPlayer* p = Player("short", false);
    p->play(0.0f);
    EXPECT_EQ(p->queued_buffers(), 3);
    EXPECT_FALSE(p->plays_cache());
    const int queuedAfter[] = {2, 1, 0};
    const double spans[] = {1.01, 1.0, 0.5};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<float> out = Render(spans[i]);
        EXPECT_NEAR(LevelOf(out, 2 * 300, 2 * 8000).rms, 0.5f * kMaster, 0.01f);
        EXPECT_TRUE(p->is_playing());
        Tick(0.2f);
        EXPECT_EQ(p->queued_buffers(), queuedAfter[i]);
    }
    EXPECT_EQ(p->state(), SOUND_PLAYER_FINISHED);
    EXPECT_FALSE(p->has_slot());
    EXPECT_LT(LevelOf(Render(0.2)).peak, 1e-4f);
}

TEST_F(PlayerTest, TimeCountsRefilledBuffersAndTheSourceOffset)
{
    cSoundPlayer* p = Player("loop3", true);
    p->play(0.0f);
    Render(1.01);
    Tick(0.2f);
    Render(1.0);
    Tick(0.2f);
    Render(0.29);
    EXPECT_NEAR(p->time(), 2.3f, 0.01f);
    // Stopping keeps the resume point; resuming goes on from there.
    p->stop(0.0f);
    EXPECT_NEAR(p->time(), 2.3f, 0.01f);
    p->resume(0.0f);
    EXPECT_EQ(p->state(), SOUND_PLAYER_PLAYING);
    EXPECT_NEAR(p->time(), 2.3f, 0.01f);
    Render(0.1);
    EXPECT_NEAR(p->time(), 2.4f, 0.01f);
}

// Each refill of a looped stream moves the resume point a second on: it
// stays within the sound whatever the player's state (it ran past the int
// after a day of looping).  Seven seconds into the 3 s loop the point is
// 1 s in, and resuming goes on from there.
TEST_F(PlayerTest, TheResumePointOfALoopStaysWithinTheSoundInEveryState)
{
    const struct {
        const char* what;
        float fadeIn;
        float fadeOut;  // started after the first second (0: none)
        int state;      // while the seconds play
    } cases[] = {
        {"playing", 0.0f, 0.0f, SOUND_PLAYER_PLAYING},
        {"fading in", 30.0f, 0.0f, SOUND_PLAYER_FADE_IN},
        {"fading out", 0.0f, 30.0f, SOUND_PLAYER_FADE_OUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cSoundPlayer* p = Player("loop3", true);
        p->play(c.fadeIn);
        for (int second = 0; second < 7; ++second) {
            Render(1.01);
            Tick(0.2f);
            if (second == 0 && c.fadeOut > 0.0f)
                p->stop(c.fadeOut);
            EXPECT_EQ(p->state(), c.state) << second;
        }
        p->stop(0.0f);
        EXPECT_NEAR(p->time(), 7 * 1.01f - 6.0f, 0.02f);
        p->resume(0.0f);
        Render(0.1);
        EXPECT_NEAR(p->time(), 7 * 1.01f - 6.0f + 0.1f, 0.02f);
        Snd()->DeletePlayer(p);
    }
}

// Every queued buffer played before a refill: the source stops, the next
// tick refills and restarts it.
TEST_F(PlayerTest, AnUnderrunRestartsTheSourceAtTheNextTick)
{
    cSoundPlayer* p = Player("loop3", true);
    p->play(0.0f);
    Render(3.1);
    EXPECT_LT(LevelOf(Render(0.1)).peak, 1e-4f);  // ran dry
    EXPECT_EQ(p->state(), SOUND_PLAYER_PLAYING);
    Tick(0.2f);
    EXPECT_EQ(p->queued_buffers(), 3);
    EXPECT_NEAR(Heard(), kMaster, 0.01f);
    EXPECT_EQ(p->state(), SOUND_PLAYER_PLAYING);
}

TEST_F(PlayerTest, CachedSoundsPlayFromOneBufferAndLoopInTheDevice)
{
    res_ptr<cSoundResource> half = Sound("half");
    half->Cache(false);
    cSoundPlayer* looped = Player("half", true);
    cSoundPlayer* once = Player("half", false);
    looped->play(0.0f);
    once->play(0.0f);
    for (cSoundPlayer* p : {looped, once}) {
        EXPECT_TRUE(p->plays_cache());
        EXPECT_EQ(p->queued_buffers(), 1);
    }
    Render(0.3);
    Tick(0.2f);
    EXPECT_TRUE(once->is_playing());
    Render(0.3);  // past the end of the half-second sound
    Tick(0.2f);
    EXPECT_EQ(once->state(), SOUND_PLAYER_FINISHED);
    for (int i = 0; i < 10; ++i) {
        Render(0.3);
        Tick(0.2f);
    }
    EXPECT_EQ(looped->state(), SOUND_PLAYER_PLAYING);
    EXPECT_GT(LevelOf(Render(0.1)).rms, 0.2f);
}

// A sound cached while one of its players streams: that player streams on
// (its queue stays full), the next one plays the cache.
TEST_F(PlayerTest, CachingDoesNotDisturbAStreamingPlayer)
{
    cSoundPlayer* streaming = Player("loop3", true);
    streaming->play(0.0f);
    Render(1.01);
    Sound("loop3")->Cache(true);
    Tick(0.2f);
    EXPECT_FALSE(streaming->plays_cache());
    EXPECT_EQ(streaming->queued_buffers(), 3);
    cSoundPlayer* later = Player("loop3", true);
    later->play(0.0f);
    EXPECT_TRUE(later->plays_cache());
    EXPECT_EQ(later->queued_buffers(), 1);
    for (int i = 0; i < 4; ++i) {
        Render(1.01);
        Tick(0.2f);
    }
    EXPECT_TRUE(streaming->is_playing());
    EXPECT_TRUE(later->is_playing());
    // Two sounds of level 0.5 × 0.7 each, in phase or not: clearly both.
    EXPECT_GT(LevelOf(Render(0.1)).rms, 0.5f * kMaster * 1.2f);
}

// While the application is inactive ticks leave players alone; coming back,
// a fade goes on from the gain it had reached (not from full volume).
TEST_F(PlayerTest, DeactivationFreezesFadesAndActivationResumesAtTheirGain)
{
    cSoundPlayer* fading = Player("loop3", true);
    cSoundPlayer* steady = Player("loop3", true);
    fading->play(1.0f);
    steady->set_volume(0.5f);
    steady->play(0.0f);
    Tick(0.2f);
    EXPECT_NEAR(fading->gain(), 0.2f * kMaster, 1e-4f);

    FireActivation(false);
    EXPECT_LT(LevelOf(Render(0.1)).peak, 1e-4f);
    Tick(0.4f);
    EXPECT_EQ(fading->state(), SOUND_PLAYER_FADE_IN);
    EXPECT_NEAR(fading->gain(), 0.2f * kMaster, 1e-4f);

    FireActivation(true);
    EXPECT_NEAR(fading->gain(), 0.2f * kMaster, 1e-4f);
    EXPECT_NEAR(steady->gain(), 0.5f * kMaster, 1e-4f);
    EXPECT_NEAR(Heard(), 0.7f * kMaster, 0.01f);
    Tick(0.2f);
    EXPECT_NEAR(fading->gain(), 0.4f * kMaster, 1e-4f);
}

TEST_F(PlayerTest, DisablingPausesLoopsAndFinishesTheRest)
{
    cSoundPlayer* looped = Player("loop3", true);
    cSoundPlayer* once = Player("short", false);
    looped->play(0.0f);
    once->play(0.0f);
    Render(0.5);
    looped->set_enable(false);
    once->set_enable(false);
    EXPECT_EQ(looped->state(), SOUND_PLAYER_PAUSED);
    EXPECT_EQ(once->state(), SOUND_PLAYER_FINISHED);
    EXPECT_FALSE(looped->is_playing());
    Tick(0.2f);
    EXPECT_EQ(looped->state(), SOUND_PLAYER_PAUSED);
    EXPECT_LT(LevelOf(Render(0.1)).peak, 1e-4f);
    const float at = looped->time();
    looped->set_enable(true);
    EXPECT_EQ(looped->state(), SOUND_PLAYER_PLAYING);
    EXPECT_NEAR(looped->time(), at, 0.01f);
    EXPECT_NEAR(Heard(), kMaster, 0.01f);
}

// A reader of other content (a movie's sound track may be one) whose sound
// has no frames: a fade-in tick must not divide by its length.
class cEmptyTrackReader : public cSoundFormatReader {
public:
    cEmptyTrackReader() { m_format = sWaveFormat{1, 2, 22050, 88200, 4, 16, 0}; }
    float GetLength() override { return 0.0f; }
    int GetSoundDataSize() override { return 0; }
    const sWaveFormat* GetFormat() const override { return &m_format; }
    void SetStreamPosition(unsigned long) override {}
    int Read(sSoundFormatData& data, void* buffer, int bytes) override
    {
        // Silence for ever, from nowhere.
        std::fill(static_cast<char*>(buffer), static_cast<char*>(buffer) + bytes, 0);
        data.position = 0;
        return bytes;
    }

private:
    sWaveFormat m_format;
};

class cEmptyTrackResource : public cSoundResource {
public:
    using cSoundResource::cSoundResource;
    bool Load() override
    {
        SetReader(new cEmptyTrackReader());
        return true;
    }
};

TEST_F(PlayerTest, AFadeInOverASoundOfNoFramesDoesNotDivideByZero)
{
    cEmptyTrackResource track("track", cResourceLoader());
    {
        res_ptr<cSoundResource> handle(&track);
        cSoundPlayer* p = Snd()->create_player(handle, false);
        ASSERT_NE(p, nullptr);
        p->play(1.0f);
        for (int i = 0; i < 5; ++i)
            Tick(0.25f);
        EXPECT_EQ(p->state(), SOUND_PLAYER_PLAYING);
        Snd()->DeletePlayer(p);
    }
    EXPECT_EQ(track.ref_count(), 0);
}

}  // namespace
