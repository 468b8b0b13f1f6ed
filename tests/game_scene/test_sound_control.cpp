// The sound control: its values read in the scene file's form, the sounds
// of the keys its motion passes (none at the start, none skipped over by a
// wrap), nothing while the motion stands, and its looping sounds stopped
// when it goes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_sound_control.h"
#include "resource.h"
#include "scene_services.h"
#include "support_scene.h"

namespace {

using FakeSound = TestSound;

// The sound library's part, recorded: "play NAME", "loop NAME", "stop NAME".
class RecordingSounds {
public:
    RecordingSounds()
    {
        sm_this = this;
        for (const char* name : {"start", "ten", "twenty", "thirty", "bell"})
            m_sounds[name].reset(new FakeSound(name));
        sSceneServices& hooks = GetSceneServices();
        m_saved = hooks;
        hooks.find_sound = [](const std::string& name) -> cResource* {
            const auto it = sm_this->m_sounds.find(name);
            return it != sm_this->m_sounds.end() ? it->second.get() : nullptr;
        };
        hooks.play_sound = [](cResource* sound, bool loop, float fade, float volume) {
            sm_this->calls.push_back((loop ? "loop " : "play ") + sound->GetName());
            EXPECT_EQ(fade, 0.f);
            EXPECT_EQ(volume, 1.f);
        };
        hooks.stop_sound = [](cResource* sound, float) { sm_this->calls.push_back("stop " + sound->GetName()); };
    }
    ~RecordingSounds()
    {
        GetSceneServices() = m_saved;
        sm_this = nullptr;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;

private:
    static RecordingSounds* sm_this;
    std::map<std::string, std::unique_ptr<FakeSound>> m_sounds;
    sSceneServices m_saved;
};

RecordingSounds* RecordingSounds::sm_this = nullptr;

TEST(SoundControlValues, AreReadInTheSceneFilesForm)
{
    const struct {
        const char* value;
        float key;
        const char* name;
        bool loop;
    } cases[] = {
        {"0.5, click", 0.5f, "click", false},
        {"10,click", 10.f, "click", false},
        {"1.5 ,  wind , loop", 1.5f, "wind ", true},  // blanks before the second comma stay in the name
        {"2,\twind,\tloop\t", 2.f, "wind", true},
        {"3, bell, once", 3.f, "bell", false},
        {"3, bell, loop, again", 3.f, "bell", false},
        {"no comma", 0.f, "", false},
        {"abc, x", 0.f, "x", false},
        {", x", 0.f, "x", false},
        {"7,", 7.f, "", false},
    };
    for (const auto& c : cases) {
        float key = -1.f;
        std::string name = "?";
        bool loop = true;
        cGameSoundControl::ParseSound(c.value, key, name, loop);
        EXPECT_FLOAT_EQ(key, c.key) << c.value;
        EXPECT_EQ(name, c.name) << c.value;
        EXPECT_EQ(loop, c.loop) << c.value;
    }
}

class SoundControlTest : public ::testing::Test {
protected:
    // A control with sounds at keys 0, 10, 20 (looping) and 30 of a motion
    // "walk", and a fifth value after a gap that is never read.
    cGameSoundControl* Make(cGameObject* parent)
    {
        cGameSoundControl* c = new cGameSoundControl("steps", parent);
        c->properties().SetVariable("sound1", "0, start");
        c->properties().SetVariable("sound2", "10, ten");
        c->properties().SetVariable("sound3", "20, twenty, loop");
        c->properties().SetVariable("sound4", "30, thirty");
        c->properties().SetVariable("sound6", "5, bell");
        c->PostLoad();
        m_motion = new TestMotion({{"walk", 100.f}});
        c->motion().SetController(m_motion);
        return c;
    }

    TestSceneHost m_host;
    RecordingSounds m_sounds;
    TestMotion* m_motion = nullptr;
};

TEST_F(SoundControlTest, PlaysTheSoundsOfTheKeysItsMotionPasses)
{
    cGameObject* root = new cGameObject("root", nullptr);
    cGameSoundControl* c = Make(root);
    ASSERT_EQ(c->GetSounds().size(), 4u) << "the numbers end at the first gap";
    EXPECT_FALSE(c->GetSounds()[0].sound.empty());

    m_motion->Play("walk");
    const struct {
        bool playing;   // the motion plays during the update
        float key;      // the key time the motion reaches
        std::vector<std::string> sounds;
        const char* what;
    } frames[] = {
        {true, 10.f, {}, "the first update plays nothing"},
        {true, 10.f, {"play ten"}, "from 0 to 10"},
        {true, 10.f, {}, "standing on 10"},
        {false, 30.f, {}, "the motion stands: nothing"},
        {true, 20.f, {"loop twenty"}, "a looping sound"},
        {true, 0.f, {}, "wrapped round to 0: the key at 0 never plays"},
        {true, 30.f, {"play ten", "loop twenty", "play thirty"}, "from 0 to 30"},
        {true, 15.f, {}, "wrapped round to 15: 10 is passed over"},
        {true, 25.f, {"loop twenty"}, "and 20 plays when reached"},
    };
    for (const auto& f : frames) {
        m_motion->playing = f.playing;
        m_motion->keyTime = f.key;
        c->Update(0.1f);
        EXPECT_EQ(m_sounds.Take(), f.sounds) << f.what;
    }
    EXPECT_FLOAT_EQ(c->GetPosition(), 25.f);

    // The looping sound it started stops when it goes (once for the entry).
    cGameObject::Delete(c);
    EXPECT_EQ(m_sounds.Take(), std::vector<std::string>{"stop twenty"});
    cGameObject::Delete(root);
}

TEST_F(SoundControlTest, WithoutAMotionOrASoundLibraryNothingPlays)
{
    cGameObject* root = new cGameObject("root", nullptr);
    cGameSoundControl* c = new cGameSoundControl("steps", root);
    c->properties().SetVariable("sound1", "10, ten");
    c->PostLoad();
    c->Update(0.1f);
    c->Update(0.1f);
    EXPECT_TRUE(m_sounds.Take().empty()) << "no motion: it never plays";

    // Sounds no resource bears, and no sound library at all.
    cGameSoundControl* d = Make(root);
    d->properties().SetVariable("sound1", "5, nothing_of_that_name");
    d->PostLoad();
    EXPECT_TRUE(d->GetSounds()[0].sound.empty());
    GetSceneServices() = sSceneServices();
    m_motion->Play("walk");
    m_motion->keyTime = 30.f;
    d->Update(0.1f);
    d->Update(0.1f);
    cGameObject::Delete(root);
}

}  // namespace
