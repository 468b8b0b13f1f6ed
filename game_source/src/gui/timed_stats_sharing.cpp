// The level results' share buttons (mail, the social network, a short
// message) with their "Sharing stats" event, and the level's analytics
// event sent when the form stops.
#include <string>
#include <vector>

#include "browser_api.h"
#include "converter.h"
#include "facebook_mng.h"
#include "game_core_hooks.h"
#include "game_message_box.h"
#include "game_stat.h"
#include "platform.h"
#include "profile.h"
#include "reporting_api.h"
#include "screen_tools.h"
#include "service_bridges.h"
#include "text_manager.h"
#include "timed_stats_form.h"
#include "twitter_mng.h"

namespace {

std::string Decimal(int n) { return std::to_string(n); }

// Gives 0 when there is no active profile.
int LevelNumber() { return Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_levelNumber : 0; }

int BonusLevel(const std::string& name) { return Profile::m_active != nullptr ? Profile::m_active->bonusLevel(name) : 0; }

// The hook is optional; without it the name is empty, and the report looks up plain "_totem".
std::string ChipName(int colour)
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    return hooks.chip_name != nullptr ? hooks.chip_name(colour) : std::string();
}

// The feed post of a total: the share text as the description of the
// game's link, with the share picture.
void PostFeedMessage(const std::string& text)
{
    // The dialog's result is ignored. As a free function that needs only the text, this can also
    // run from a login completion after the form has gone.
    fb::FacebookMng::instance()->ShowFeedMessageDialog("", "", GetAppSetting("links.share_picture", ""), "",
                                                       BrowserAPI::instance()->GetUrl(BrowserAPI::URL_GAME_LINK),
                                                       text, [](bool) {});
}

}  // namespace

// Replaces only the first %score% with the final total, crystals included. A text without the
// marker is returned unchanged.
std::string TimedStatsForm::ShareText(const std::string& textId) const
{
    std::string text = converter::to_utf8(Singletone<cTextManager>::instance()->get_text(textId));
    const std::string marker = "%score%";
    const std::size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), GroupDigits(m_total));
    return text;
}

void TimedStatsForm::SendFeedMessageToFBUser() { PostFeedMessage(ShareText("tellafriend_1")); }

void TimedStatsForm::SendTwitter()
{
    if (TwitterMng::instance()->SendMessage(ShareText("twitter")))
        cGameMessageBox(L" ", Singletone<cTextManager>::instance()->get_text("twitter_not_sent"));
}

// Returns false, and reports nothing, for null or for a button that is not one of the three.
bool TimedStatsForm::Share(cGameObject* button)
{
    std::string label;
    if (button == nullptr) {
        return false;
    } else if (button == m_mailButton) {
        OpenSendMessageWindow(ShareText("tellafriend_1"));
        label = "Email percentage";
    } else if (button == m_socialButton) {
        fb::FacebookMng* social = fb::FacebookMng::instance();
        if (social->IsAuthorized()) {
            SendFeedMessageToFBUser();
        } else {
            // The login answers in a later frame, maybe after the form has
            // gone: the completion keeps the text, not the form.
            const std::string text = ShareText("tellafriend_1");
            social->Login(true, [text](bool ok) {
                if (ok)
                    PostFeedMessage(text);
            });
        }
        label = "Facebook percentage";
    } else if (button == m_messageButton) {
        SendTwitter();
        label = "Twitter percentage";
    } else {
        return false;
    }
    // Records the press, not the delivery: a Facebook press counts even while its login is pending
    // or if it fails later.
    ReportingEvent event("Sharing stats");
    event.SetValue(label, "Pressed from the Level " + Decimal(LevelNumber()));
    return true;
}

// Called by Stop, once per run. The values are strings of numbers separated by spaces and known
// only by position, so changing the order changes their meaning.
void TimedStatsForm::ReportMarketingStuff()
{
    Profile* player = Profile::m_active;
    if (player == nullptr)
        return;
    const int level = LevelNumber();
    ReportingEvent event("Level " + Decimal(level) + ", difficulty " + player->GetVariable("global.difficultyLevel"));

    const MarketingStats* stats = Singletone<MarketingStats>::instance();
    // Seven use counts, a bar, then seven totem levels, both in colour order, as in " 0 2 0 0 0 0
    // 0 | 1 1 0 0 0 0 0". The count of 7 leaves out the steel chip.
    std::string totems;
    for (int c = 0; c < CHIP_COLOR_COUNT; ++c)
        totems += " " + Decimal(stats->GetTotemUsedCount(static_cast<eChipColor>(c)));
    totems += " |";
    for (int c = 0; c < CHIP_COLOR_COUNT; ++c)
        totems += " " + Decimal(BonusLevel(ChipName(c) + "_totem"));
    // Scores are cut to whole thousands: a level score of 12900 is sent as 12. The next line does
    // the same for the crystals' share, so a total of 15000 gives 2100 and is sent as 2.
    event.SetValue("Totems usage vs Level Score", Decimal(m_score / 1000) + totems);
    event.SetValue("Totems usage vs Gems Score", Decimal((m_total - m_score) / 1000) + totems);

    std::string bonuses = Decimal(m_total / 1000);
    std::vector<std::string> names;
    if (GetGameCoreHooks().bonus_names != nullptr)
        GetGameCoreHooks().bonus_names(names);
    // Added after the hook's names, so these three levels are always the last numbers of the
    // value.
    for (const char* upgrade : {"score_frenzy", "level_time", "crystal_count"})
        names.push_back(upgrade);
    for (const std::string& name : names)
        bonuses += " " + Decimal(BonusLevel(name));
    event.SetValue("Score vs bonuses", bonuses);
    event.SetValue("Level Score vs Gems", Decimal(m_score / 1000) + " " + Decimal(m_crystals));
    event.SetValue("Level Score vs Best Combos", Decimal(m_score / 1000) + " " + Decimal(stats->GetLongestCombo()));

    const sTimedLevelSaveData& save = player->GetTimedLevelSaveData(level);
    if (m_newMedal >= 0 && !m_notComplete) {
        // This play completed the level: the order the medals were won in.
        std::string general;
        for (int32_t medal : save.m_wonOrder)
            general += Decimal(medal) + " ";
        // Fills the list up to five places so that the numbers after it keep their position:
        // medals won in the order 2, 0, 1 give "2 0 1 X X ".
        for (std::size_t i = save.m_wonOrder.size(); i < 5; ++i)
            general += "X ";
        // Read before the reset below. With a count of 3 and the star won, the example above ends
        // as "2 0 1 X X 3 1".
        general += Decimal(player->GetVariableInt("global.levelsWithoutMedalsMarketing")) + " " +
                   (save.m_flag ? "1" : "0");
        event.SetValue("Chest opening stats: general", general);
        player->SetVariable("global.levelsWithoutMedalsMarketing", "0");
        // The stored count is raised by one for the report only: a stored 2 is sent as 3.
        event.SetValue("Chest opening stats: last medal attempt",
                       Decimal(player->GetVariableInt("global.lastMedalAttempt" + Decimal(level)) + 1));
        event.SetValue("Chest opening stats: bonus star attempt",
                       Decimal(player->GetVariableInt("global.starAttempt" + Decimal(level)) + 1));
        event.SetValue("Chest opening stats: auto balance", Decimal(player->GetAutoBalanceValue(level)));
    } else if (m_newMedal < 0 && !m_notComplete) {
        // Every medal was won before: the chest was open already.
        event.SetValue("Opened chest stats", m_starWonNow ? "1 1" : "1 0");
    }
}
