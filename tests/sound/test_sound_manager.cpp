// The sound manager: fire-and-forget effects deleted once finished, their
// queries, one music track with its one-second fade-in, stopping music and
// stopping everything.
#include <string>

#include "game_object.h"
#include "game_sound_control.h"
#include "motion_controller_interface.h"
#include "scene_services.h"
#include "sound_device.h"
#include "sound_manager.h"
#include "sound_player.h"
#include "support_sound.h"

using namespace testsound;

namespace {

// Gives each test a loopback device and a mounted folder with three playable sounds and a broken
// one. Fades move only when the test ticks, so gains can be compared with worked-out numbers.
class ManagerTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
        AddSound("loop", "wav", WaveBytes(SquareWave(3 * kRate, 2, kRate, 16384)));
        AddSound("theme", "ogg", OggBytes(SquareWave(2 * kRate, 2, kRate, 16384)));
        AddSound("other", "ogg", OggBytes(SquareWave(2 * kRate, 1, kRate, 16384)));
        // A format chunk with no data chunk after it: the file exists, but there is nothing to
        // play.
        AddSound("broken", "wav", WaveWriter().Format(1, kRate, 16).Bytes());
        Mount();
        loop = Sound("loop");
        theme = Sound("theme");
        other = Sound("other");
        sounds = Singletone<cSoundManager>::instance();
    }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so the references are let go by hand before the
        // base class takes the sound world down.
        loop = theme = other = res_ptr<cSoundResource>();
        SoundTest::TearDown();
    }
    cSoundPlayer* Music(size_t index)
    {
        // index must be below the size of the list. The player returned is good only until an
        // update drops its track.
        auto it = sounds->GetMusic().begin();
        std::advance(it, index);
        return it->player;
    }

    res_ptr<cSoundResource> loop, theme, other;
    cSoundManager* sounds = nullptr;
};

TEST_F(ManagerTest, EffectsAreQueriedStoppedAndDeletedOnceFinished)
{
    EXPECT_FLOAT_EQ(sounds->m_musicFadeTime, 1.1f);
    sounds->PlaySound(res_ptr<cSoundResource>(), false, 0.0f, 1.0f);
    sounds->PlaySound(Sound("broken"), false, 0.0f, 1.0f);  // no reader: nothing
    EXPECT_EQ(sounds->GetEffectCount(), 0u);

    // Playing one sound twice makes two effects with a player each, and the queries and StopSound
    // below go by the sound, so they cover both.
    sounds->PlaySound(loop, true, 0.0f, 1.0f);
    sounds->PlaySound(loop, true, 0.0f, 0.5f);
    EXPECT_EQ(sounds->GetEffectCount(), 2u);
    EXPECT_EQ(Snd()->GetPlayerCount(false), 2u);
    EXPECT_TRUE(sounds->IsPlaying(loop));
    EXPECT_TRUE(sounds->IsNotStoppingExist(loop));
    EXPECT_FALSE(sounds->IsPlaying(theme));
    EXPECT_FALSE(sounds->IsPlaying(res_ptr<cSoundResource>()));

    sounds->StopSound(loop, 0.3f);
    EXPECT_FALSE(sounds->IsNotStoppingExist(loop));  // both fade out
    EXPECT_TRUE(sounds->IsPlaying(loop));
    // Two ticks add up to 0.4 s, past the 0.3 s fade, yet the players still count as playing; it
    // takes the following tick to finish them.
    Tick(0.2f);
    Tick(0.2f);
    sounds->Update();
    EXPECT_TRUE(sounds->IsPlaying(loop));
    EXPECT_EQ(sounds->GetEffectCount(), 2u);
    Tick(0.2f);  // both finish
    EXPECT_FALSE(sounds->IsPlaying(loop));
    // Finishing and deleting are separate steps: a tick ends the player, while the effect and its
    // player are removed by the manager's Update.
    EXPECT_EQ(sounds->GetEffectCount(), 2u);  // until the next update
    sounds->Update();
    EXPECT_FALSE(sounds->IsPlaying(loop));
    EXPECT_EQ(sounds->GetEffectCount(), 0u);
    EXPECT_EQ(Snd()->GetPlayerCount(false), 0u);
}

TEST_F(ManagerTest, OneMusicTrackFadesInAndANewOneCutsTheOldOff)
{
    sounds->PlayMusic(theme, sounds->m_musicFadeTime, 0.8f, true);
    ASSERT_EQ(sounds->GetMusic().size(), 1u);
    cSoundPlayer* first = Music(0);
    EXPECT_TRUE(first->is_music());
    EXPECT_EQ(first->state(), SOUND_PLAYER_FADE_IN);
    EXPECT_EQ(first->gain(), 0.0f);
    Tick(0.5f);
    // Volume 0.8, half of the one-second fade-in and the default master volume 0.7 multiply to
    // 0.28. The 1.1 passed to PlayMusic does not stretch the fade-in.
    EXPECT_NEAR(first->gain(), 0.8f * 0.5f * 0.7f, 1e-4f);
    sounds->PlayMusic(theme, 0.0f, 0.8f, true);  // sounds already: nothing
    EXPECT_EQ(sounds->GetMusic().size(), 1u);
    Tick(0.5f);
    // The ticks before this one complete the second; the state is checked after a further tick, as
    // the end of a fade is taken up by a later one.
    Tick(0.2f);
    EXPECT_EQ(first->state(), SOUND_PLAYER_PLAYING);
    EXPECT_NEAR(first->gain(), 0.8f * 0.7f, 1e-4f);

    // The 0 ends the old track at once, but the new one still fades in over its second.
    sounds->PlayMusic(other, 0.0f, 0.5f, true);
    // The old track stays listed, marked as stopping, until Update runs, so the new one is at
    // index 1 for now and at 0 afterwards.
    ASSERT_EQ(sounds->GetMusic().size(), 2u);
    EXPECT_TRUE(first->is_finished());  // cut off at once
    EXPECT_TRUE(sounds->GetMusic().front().stopping);
    cSoundPlayer* second = Music(1);
    EXPECT_EQ(second->state(), SOUND_PLAYER_FADE_IN);
    for (int i = 0; i < 4; ++i)
        Tick(0.25f);
    // After four ticks of 0.25 s the fade-in is complete: 0.5 × 0.7 = 0.35.
    EXPECT_NEAR(second->gain(), 0.5f * 0.7f, 1e-4f);
    Tick(0.2f);
    EXPECT_EQ(second->state(), SOUND_PLAYER_PLAYING);
    sounds->Update();
    ASSERT_EQ(sounds->GetMusic().size(), 1u);
    EXPECT_EQ(Music(0), second);
    EXPECT_EQ(Snd()->GetPlayerCount(true), 1u);

    // A track without a reader stops the old music and starts nothing.
    sounds->PlayMusic(Sound("broken"), 0.0f, 1.0f, true);
    EXPECT_TRUE(second->is_finished());
    sounds->Update();
    EXPECT_TRUE(sounds->GetMusic().empty());
}

TEST_F(ManagerTest, StoppingMusicFadesItOutOnce)
{
    sounds->PlayMusic(theme, 0.0f, 1.0f, true);
    // 1.25 s in all, enough to take the track through its one-second fade-in, so the fade-out
    // starts from full volume.
    for (int i = 0; i < 5; ++i)
        Tick(0.25f);
    cSoundPlayer* track = Music(0);
    EXPECT_EQ(track->state(), SOUND_PLAYER_PLAYING);
    sounds->StopMusic(2.0f);
    Tick(0.5f);
    // A quarter of the two-second fade is over: 0.75 × 0.7 = 0.525.
    EXPECT_NEAR(track->gain(), 0.75f * 0.7f, 1e-4f);
    sounds->StopMusic(2.0f);  // changes nothing in the running fade
    Tick(0.5f);
    // One second of two is over, so half is left: 0.35. Had the second StopMusic begun the fade
    // anew, the gain would be higher here.
    EXPECT_NEAR(track->gain(), 0.5f * 0.7f, 1e-4f);
    // The fading track asked for again: nothing new, it fades out.
    sounds->PlayMusic(theme, 0.0f, 1.0f, true);
    EXPECT_EQ(sounds->GetMusic().size(), 1u);
    Tick(1.0f);
    // The fade's two seconds are used up by the tick before; this one lets the player finish.
    Tick(0.2f);
    EXPECT_TRUE(track->is_finished());
    sounds->Update();
    EXPECT_TRUE(sounds->GetMusic().empty());
}

TEST_F(ManagerTest, AMusicTrackThatEndsByItselfStaysUntilStopped)
{
    sounds->PlayMusic(theme, 0.0f, 1.0f, false);
    cSoundPlayer* track = Music(0);
    // The theme lasts 2 s and is not looped; three rounds render 3.03 s, enough to play it out.
    // Rendering does not run the sound thread, so each round needs its own tick.
    for (int i = 0; i < 3; ++i) {
        Render(1.01);
        Tick(0.2f);
    }
    EXPECT_TRUE(track->is_finished());
    // Unlike an effect, a finished track is kept by Update as long as nobody has asked for it to
    // stop.
    sounds->Update();
    EXPECT_EQ(sounds->GetMusic().size(), 1u);
    // The player has already finished, so the one-second fade has nothing to wait for and the next
    // Update removes the track without a tick.
    sounds->StopMusic(1.0f);
    sounds->Update();
    EXPECT_TRUE(sounds->GetMusic().empty());
}

TEST_F(ManagerTest, StopAllDeletesTheEffectsAndLeavesTheMusic)
{
    sounds->PlayMusic(theme, 0.0f, 1.0f, true);
    sounds->PlaySound(loop, true, 0.0f, 1.0f);
    sounds->PlaySound(other, true, 0.0f, 1.0f);
    // The effects and their players are gone on return, with no tick or Update in between.
    sounds->StopAll();
    EXPECT_EQ(sounds->GetEffectCount(), 0u);
    EXPECT_EQ(Snd()->GetPlayerCount(false), 0u);
    EXPECT_TRUE(Music(0)->is_playing());
    // The device deletes the music that is left when it goes.
}

// Forms name their sounds; forms and scene objects reach the manager through
// the services the sound device fills, and finds them empty once it is gone.
TEST_F(ManagerTest, FormsPlayTheirSoundsThroughTheSceneServices)
{
    {
        // The inner block releases these references before the singletons are deleted below. The
        // local theme hides the fixture's member of that name.
        cSoundRef click, theme, missing;
        click = "loop";
        theme = "theme";
        missing = "no_such_sound";
        ASSERT_FALSE(click.empty());
        // A name that matches no sound leaves the reference empty.
        EXPECT_TRUE(missing.empty());
        click.Play();
        EXPECT_EQ(sounds->GetEffectCount(), 1u);
        EXPECT_TRUE(sounds->IsPlaying(loop));
        theme.PlayAsMusic();
        ASSERT_EQ(sounds->GetMusic().size(), 1u);
        EXPECT_EQ(Music(0)->state(), SOUND_PLAYER_FADE_IN);
        EXPECT_TRUE(Music(0)->is_looped());
        theme.PlayAsMusic();  // plays already
        EXPECT_EQ(sounds->GetMusic().size(), 1u);
    }
    // The fixture's own references have to go as well before everything is deleted.
    loop = theme = other = res_ptr<cSoundResource>();
    // From here on sounds points to a deleted manager and must not be used.
    SingletoneManager::process().DeleteAll();
    // The table itself can still be asked for, but its entries are null again, so a caller has to
    // check an entry before calling it.
    EXPECT_EQ(GetSceneServices().find_sound, nullptr);
    EXPECT_EQ(GetSceneServices().play_sound, nullptr);
    EXPECT_EQ(GetSceneServices().play_music, nullptr);
}

// A scene object's looping sound keeps playing after the motion that
// started it ends, and stops when the object goes.
TEST_F(ManagerTest, ASoundControlsLoopStopsWhenItGoes)
{
    // A motion that stands on key time 5.
    class Standing : public iMotionController {
    public:
        void AddMotionInfo(const sObjectMotionTemplate*, const sObjectMotionTemplate*) override { }
        void Play(const std::string&) override { playing = true; }
        void Stop() override { playing = false; }
        void Resume() override { }
        void SetLoop(const std::string&, bool) override { }
        void SetSpeed(const std::string&, float) override { }
        void SetTime(float) override { }
        void update(float) override { }
        void SetOriginal(const cMatrix4x4&) override { }
        // Only Play and Stop change this answer; times and name stay fixed, so the test steers the
        // control through this one flag.
        bool IsPlaying() const override { return playing; }
        const std::string& GetCurrentName() const override { return name; }
        float length() const override { return 1.f; }
        float time() const override { return 0.f; }
        float length(const std::string&) const override { return 1.f; }
        float time(const std::string&) const override { return 0.f; }
        // Matches the 5 at the start of the sound1 property below.
        float GetKeyTime() const override { return 5.f; }
        bool playing = false;
        std::string name = "walk";
    };
    cGameObject* root = new cGameObject("root", nullptr);
    cGameSoundControl* control = new cGameSoundControl("hum", root);
    control->properties().SetVariable("sound1", "5, loop, loop");
    control->PostLoad();
    Standing* motion = new Standing();
    control->motion().SetController(motion);
    motion->Play("walk");
    control->Update(0.1f);
    // The key time is still 5 at the second update, and the count of 1 below shows that the sound
    // is not started again.
    control->Update(0.1f);
    ASSERT_EQ(sounds->GetEffectCount(), 1u);
    EXPECT_TRUE(sounds->IsNotStoppingExist(loop));
    motion->Stop();
    control->Update(0.1f);
    EXPECT_TRUE(sounds->IsNotStoppingExist(loop)) << "the end of the motion leaves it playing";
    // Only the root is deleted by hand; the control was made under it and goes with it.
    cGameObject::Delete(root);
    EXPECT_FALSE(sounds->IsNotStoppingExist(loop)) << "gone with the object";
    // No tick comes before this, so the loop must have ended at once rather than faded for the
    // count to reach 0.
    sounds->Update();
    EXPECT_EQ(sounds->GetEffectCount(), 0u);
}

}  // namespace
