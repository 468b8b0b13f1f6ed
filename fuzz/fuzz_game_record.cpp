// The game's record inside a profile file: any bytes read as the record
// (staged: a refused record leaves the profile as it was), and a record
// that reads is written and read back to the same bytes.
// Seeds: the records of a new game and of a game played a while.
#include <string>

#include "fuzz_support.h"
#include "profile.h"
#include "profile_record.h"
#include "stream.h"

namespace {

std::string Bytes(cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

std::string Saved(Profile& p)
{
    cMemoryStream out;
    p.Save(&out);
    return Bytes(out);
}

}  // namespace

FUZZ_SEEDS(seeds)
{
    Profile fresh;
    cMemoryStream a;
    fresh.Save(&a);
    seeds.Add("new_game", a);

    Profile played;
    played.SetScore(1234567890123LL);
    played.SetCurrentLevel(17);
    played.flagSet('a');
    played.setBuildingStars("forge", 3);
    played.addAward("medals_count", 2);
    played.SetHelpShown("tutor_totem", true);
    played.GetTimedLevelSaveData(4).AddMedal(2);
    played.SetAutoBalanceValue(6, 1);
    played.GetLevel().SetUpTimed(9);
    played.GetLevel().CollectCrystal(CHIP_BLUE);
    played.GetLevel().m_board.write("grid", 4);
    played.GetLevelHistory().push_back(played.GetLevel());
    played.GetPlayedSections().push_back("intro");
    played.GetNameFlags()["seen"] = true;
    played.SaveState();
    cMemoryStream b;
    played.Save(&b);
    seeds.Add("played", b);
    seeds.Word(std::string("\xff\xff\xff\x7f", 4));
}

FUZZ_TARGET(data, size)
{
    Profile profile;
    profile.SetCurrentLevel(5);
    const std::string before = Saved(profile);
    cMemoryStream input = FuzzStream(data, size);
    profile.Load(&input, 0);
    const std::string after = Saved(profile);
    if (!profile.IsValid()) {
        FuzzCheck(after == before, "a refused record leaves the profile as it was");
        return;
    }
    cMemoryStream again;
    again.write(after.data(), static_cast<unsigned long>(after.size()));
    again.seek(0, SEEK_OFFSET_BEGIN);
    Profile copy;
    copy.Load(&again, 0);
    FuzzCheck(copy.IsValid(), "a written record reads again");
    FuzzCheck(Saved(copy) == after, "a record read back writes the same bytes");
}
