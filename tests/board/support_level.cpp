/*
 * Starts a level from the profile's level record and plays it in frames until a condition holds or
 * the time is up. SetUp builds on the board fixture, gives the board its own parts back and binds
 * four actions to delegates that write their names into one list. StartLevel fills the record,
 * runs the board and waits through PlayUntil, so a case goes on from a level in play.
 */
#include "support_level.h"

#include <cstdlib>
#include <functional>

#include "object_text.h"
#include "converter.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "xml_parameters.h"

namespace {

// Notes the name of an action the board raised.
class cNoteAction : public cDelegate<cGameObject*> {
public:
    cNoteAction(std::vector<std::string>* list, const std::string& name) : m_list(list), m_name(name) { }
    std::uintptr_t GetArg1() const override { return reinterpret_cast<std::uintptr_t>(m_list); }
    // The four actions SetUp binds share one list, so the first argument is the same for them and
    // the name's hash is what tells their delegates apart.
    std::uintptr_t GetArg2() const override { return std::hash<std::string>()(m_name); }
    void Call(cGameObject*) override { m_list->push_back(m_name); }

private:
    std::vector<std::string>* m_list;
    std::string m_name;
};

}  // namespace

void LevelTest::SetUp()
{
    BoardTest::SetUp();
    if (HasFatalFailure())
        return;
    std::srand(42);
    XmlParameters* params = Singletone<XmlParameters>::instance();
    if (params->Find("puzzle_levels/l1/round1/count") == nullptr)
        params->Load("puzzle_levels", "");
    board->GetParts() = parts.next;
    SeeTutorials(true);
    for (const char* action : {"on_ls", "on_ss", "on_shop", "on_menu"})
        board->SetAction(action, cCallback<cGameObject*>(new cNoteAction(&raised, action)));
}

void LevelTest::SeeTutorials(bool seen)
{
    for (const char* id : {"tutor_match3", "tutor_match4", "tutor_match5", "tutor_bonus", "tutor_totem",
                           "tutor_crystal", "tutor_time", "tutor_hint", "tutor_shuffle", "tutor_puzzle"})
        profile->SetHelpShown(id, seen);
}

bool LevelTest::StartLevel(int mode, int number)
{
    switch (mode) {
    case Match3Level::MODE_TIMED:
        Level().SetUpTimed(number);
        break;
    case Match3Level::MODE_PUZZLE:
        Level().SetUpPuzzle(number);
        break;
    default:
        Level().SetUpDefault(number);
        break;
    }
    board->Run();
    return PlayUntil([this] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING; },
                     12.f);
}

bool LevelTest::PlayUntil(const std::function<bool()>& condition, float seconds, float dt)
{
    for (float t = 0.f; t < seconds; t += dt) {
        Frames(1, dt);
        if (condition())
            return true;
    }
    return false;
}

void LevelTest::Play(float seconds, float dt)
{
    // The half frame keeps rounding in t from adding a frame: for 1 s at 1/30 s, t ends near 1
    // after 30 frames, and even slightly below 1 it fails the test. A length between frames goes
    // to the nearest count, so 0.04 s plays one frame.
    for (float t = 0.f; t + 0.5f * dt < seconds; t += dt)
        Frames(1, dt);
}

bool LevelTest::IsPlaying(const std::string& sound)
{
    return Singletone<cSoundManager>::instance()->IsPlaying(res_ptr<cSoundResource>(sound));
}

void LevelTest::StopSound(const std::string& sound)
{
    Singletone<cSoundManager>::instance()->StopSound(res_ptr<cSoundResource>(sound), 0.f);
}

std::string LevelTest::TextOf(const std::string& name)
{
    std::string text;
    converter::convert(GetObjectText(board->children().FindChildRec(name)), text);
    return text;
}

void LevelTest::SetFrenzy(bool on)
{
    m_frenzy.on = on;
    Field().GetParts().sand = &m_frenzy;
}

void LevelTest::Rebuild(const std::string& scene)
{
    // References taken from the old board, its field or its pools must not be used after this. The
    // parts and actions SetUp gave it are not set again here.
    cGameObject::Delete(board);
    board = new cBoard(scene, m_scene->GetCamera());
    m_scene->Update(0.f);
}
