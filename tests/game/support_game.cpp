#include "support_game.h"

#include <cstring>

#include "profile.h"
#include "singleton.h"
#include "support_scene.h"
#include "stream.h"
#include "xml_parameters.h"
#include "xml_text.h"

namespace {

void CheckTrophy(const std::string& id, int value) { Hooks().trophies.emplace_back(id, value); }
void ProfileChanged() { Hooks().calls.push_back("menu"); }
void ResetScreenplay() { Hooks().calls.push_back("screenplay"); }
// Notes whether the profile being left was still the active one.
void RollbackScreenplay() { Hooks().calls.push_back(Profile::m_active != nullptr ? "rollback" : "rollback:no profile"); }
void CityBuildings(std::vector<sCityBuildingInfo>& out) { out = Hooks().city; }
void BonusNames(std::vector<std::string>& out) { out = Hooks().bonuses; }

std::string ChipName(int colour)
{
    const auto& names = Hooks().chipNames;
    return colour >= 0 && static_cast<std::size_t>(colour) < names.size() ? names[static_cast<std::size_t>(colour)] : "";
}

}  // namespace

GameHooksState& Hooks()
{
    static GameHooksState state;
    return state;
}

int GameHooksState::LastTrophy(const std::string& id) const
{
    // Searches from the back, because one trophy may be checked many times and the newest value
    // counts.
    for (auto it = trophies.rbegin(); it != trophies.rend(); ++it)
        if (it->first == id)
            return it->second;
    return -1;
}

void GameCoreTest::SetUp()
{
    SingletoneManager::process().DeleteAll();
    Profile::m_active = nullptr;
    Hooks() = GameHooksState();
    sGameCoreHooks& hooks = GetGameCoreHooks();
    hooks = sGameCoreHooks();
    hooks.check_win_trophy_greater = &CheckTrophy;
    hooks.profile_changed = &ProfileChanged;
    hooks.reset_screenplay = &ResetScreenplay;
    hooks.rollback_screenplay = &RollbackScreenplay;
    hooks.city_buildings = &CityBuildings;
    hooks.bonus_names = &BonusNames;
    hooks.chip_name = &ChipName;
}

void GameCoreTest::TearDown()
{
    SingletoneManager::process().DeleteAll();
    Profile::m_active = nullptr;
    GetGameCoreHooks() = sGameCoreHooks();
}

void SceneCoreTest::SetUp()
{
    GameCoreTest::SetUp();
    host.reset(new TestSceneHost);
    root = new cGameObject("root", nullptr);
}

void SceneCoreTest::TearDown()
{
    // The objects go first, while the host and the singletons they may use still exist.
    cGameObject::Delete(root);
    root = nullptr;
    host.reset();
    GameCoreTest::TearDown();
}

std::unique_ptr<cXmlFile> ParseXml(const std::string& text)
{
    bool ok = false;
    std::unique_ptr<cXmlFile> file = XmlFromText(text, &ok);
    // A bad text marks the test as failed but does not stop it.
    EXPECT_TRUE(ok) << text;
    return file;
}

void AddParams(const std::string& xml)
{
    std::unique_ptr<cXmlFile> file = ParseXml(xml);
    Singletone<XmlParameters>::instance()->Load(file->root(), "");
}

std::string U8(unsigned value) { return std::string(1, static_cast<char>(value & 0xFF)); }

std::string U32(uint32_t value)
{
    std::string s;
    // Low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

std::string I64(int64_t value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    return U32(static_cast<uint32_t>(v)) + U32(static_cast<uint32_t>(v >> 32));
}

std::string F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

std::string Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size())) + text; }

std::string WaveBytes(int frames, int rate)
{
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        // The sign flips every 50 frames, starting negative.
        const int16_t v = (i / 50) % 2 ? 8000 : -8000;
        pcm += static_cast<char>(v & 0xFF);
        pcm += static_cast<char>((v >> 8) & 0xFF);
    }
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal.
    std::string fmt = std::string("\x01\x00\x01\x00", 4) + U32(static_cast<uint32_t>(rate)) +
                      U32(static_cast<uint32_t>(rate * 2)) + std::string("\x02\x00\x10\x00", 4);
    // The RIFF size leaves out its own 8-byte header: 100 frames are 200 bytes of samples, so it
    // is 36 + 200 = 236.
    std::string body = "WAVE" + std::string("fmt ") + U32(16) + fmt + "data" + U32(static_cast<uint32_t>(pcm.size())) + pcm;
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}
