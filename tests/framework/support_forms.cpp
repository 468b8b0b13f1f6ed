/*
 * Gives form tests one in-memory journal and a scene whose sound hooks write to it instead of
 * playing anything. FindSound hands out raw pointers into a shared table that AddSound fills, and
 * the play hooks turn such a pointer into a line of text. Forms and callbacks write to the same
 * journal, so a test can compare the order of events across all of them.
 */
#include "support_forms.h"

#include "resource_manager.h"
#include "singleton.h"

namespace {

std::map<std::string, std::unique_ptr<FakeSound>>& Sounds()
{
    static std::map<std::string, std::unique_ptr<FakeSound>> sounds;
    return sounds;
}

cResource* FindSound(const std::string& name)
{
    const auto it = Sounds().find(name);
    return it == Sounds().end() ? nullptr : it->second.get();
}

void PlaySound(cResource* sound, bool loop, float fade, float volume)
{
    // A flag is added when a setting differs from the plain case: "click" looped at volume 0.5
    // without a fade gives "sound:click:loop:quiet". A volume above 1 is marked quiet too.
    TestJournal().Add("sound:" + sound->GetName() + (loop ? ":loop" : "") + (fade != 0.f ? ":fade" : "") +
                      (volume != 1.f ? ":quiet" : ""));
}

void PlayMusic(cResource* music, float volume, bool loop)
{
    TestJournal().Add("music:" + music->GetName() + (loop ? ":loop" : "") + (volume != 1.f ? ":quiet" : ""));
}

std::string Name(const cGameObject* object) { return object != nullptr ? object->GetName() : "-"; }

}  // namespace

void Journal::Add(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(line);
}

std::vector<std::string> Journal::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void Journal::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

Journal& TestJournal()
{
    static Journal journal;
    return journal;
}

void CallRecorder::Call(cGameObject* object) { TestJournal().Add(m_tag + ":" + Name(object)); }

JournalForm::JournalForm(const std::string& name, cGameObject* parent)
    : cGameForm(name, parent), builtOn(std::this_thread::get_id())
{
    TestJournal().Add("built:" + name + (parent != nullptr ? ":with-parent" : ""));
}

JournalForm::~JournalForm() { TestJournal().Add("deleted:" + GetName()); }

void JournalForm::OnStopped() { TestJournal().Add("stopped:" + GetName()); }

void JournalForm::OnStateChange(enGameFormState state) { TestJournal().Add("changed:" + std::to_string(state)); }

void FormTest::SetUp()
{
    // Deleted before the journal is cleared, so lines written by dying forms do not reach the new
    // test.
    SingletoneManager::process().DeleteAll();
    TestJournal().Clear();
    scene = Singletone<cGameScene>::instance();
    camera = scene->GetCamera();
    sSceneServices& hooks = GetSceneServices();
    hooks.find_sound = &FindSound;
    hooks.play_sound = &PlaySound;
    hooks.play_music = &PlayMusic;
}

void FormTest::TearDown()
{
    // Singletons go before the sound table is emptied, because they may still hold raw pointers
    // from FindSound.
    SingletoneManager::process().DeleteAll();
    GetFrameworkHooks() = sFrameworkHooks();
    GetSceneServices() = sSceneServices();
    Sounds().clear();
}

// Adding a name again destroys its earlier sound, so pointers found for it before become invalid.
void FormTest::AddSound(const std::string& name) { Sounds()[name].reset(new FakeSound(name)); }
