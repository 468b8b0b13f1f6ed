#include "game_finish_window.h"

#include <cinttypes>
#include <cstdio>

#include "profile.h"
#include "scene_resource.h"
#include "screen_tools.h"
#include "xml_parameters.h"

namespace {

int Param(const std::string& key) { return Singletone<XmlParameters>::instance()->GetInt(key); }

std::string Int64Text(int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return text;
}

}  // namespace

sFinalScore sFinalScore::Of(const Profile& profile, bool withDiamond)
{
    sFinalScore s;
    s.score = profile.GetScore();
    s.stars = profile.GetTotalStars() > 0 ? profile.GetTotalStars() : 0;
    s.perStar = Param("endgame/scoreForExtraStars");
    s.starBonus = s.perStar * s.stars;
    s.diamond = withDiamond ? Param("endgame/scoreForDiamond") : 0;
    s.total = s.score + s.starBonus + s.diamond;
    return s;
}

GameFinishWindow::GameFinishWindow(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    res_ptr<cSceneResource> scene("game_finish_window");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    ApplyActionRec("center", "on_click", MakeCallback(this, &GameFinishWindow::OnClose));
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, -1000.f)));
    geometry().MarkMatrixChanged();
}

GameFinishWindow::~GameFinishWindow() = default;

std::string GameFinishWindow::Millions(int64_t points)
{
    // Whole tenths of a million, cut (never rounded up).
    const bool negative = points < 0;
    const int64_t tenths = (negative ? -points : points) / 100000;
    std::string text = (negative && tenths != 0 ? "-" : "") + Int64Text(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + Int64Text(tenths % 10);
    return text + " M";
}

int GameFinishWindow::RankOf(int64_t total, float* progress)
{
    int rank = 0;
    int64_t prev = 0;
    int64_t next = 0;
    for (int i = 1; i <= 8; ++i) {
        const int64_t threshold = static_cast<int64_t>(Param(Numbered("ranks/l", i))) * 1000000;
        if (threshold > total) {
            next = threshold;
            break;
        }
        prev = threshold;
        rank = i;
    }
    if (progress != nullptr) {
        if (rank >= 8)
            *progress = 1.f;
        else
            *progress = (static_cast<float>(rank) +
                         static_cast<float>(static_cast<double>(total - prev) / static_cast<double>(next - prev))) *
                        0.125f;
    }
    return rank;
}

void GameFinishWindow::Run()
{
    cGameForm::Run();
    m_step = 0;
    Profile* profile = Profile::m_active;
    if (profile != nullptr) {
        const sFinalScore s = sFinalScore::Of(*profile, true);
        SetLabel(children().FindChildRec("res_score"), GroupDigits(s.score));
        SetLabel(children().FindChildRec("res_stars"), Millions(s.starBonus));
        SetLabel(children().FindChildRec("res_diamond"), Millions(s.diamond));
        SetLabel(children().FindChildRec("stars_factor"), Int64Text(s.perStar / 1000) + " K");
        SetLabel(children().FindChildRec("stars_number"), Int64Text(s.stars));
        SetLabel(children().FindChildRec("res_total_score"), GroupDigits(s.total));
        for (int n = 1; n <= 8; ++n)
            SetLabel(FindNumbered(this, "text_rang", n), Numbered("", Param(Numbered("ranks/l", n))) + "M");
        m_rank = RankOf(s.total, &m_progressTarget);
        profile->SetVariableInt("global.playerRank", m_rank);
        profile->SetVariable("global.playerScore", Int64Text(s.total));
    }
    PlayEffect("win");
}

void GameFinishWindow::SelectState(enGameFormState state)
{
    cGameForm::SelectState(state);
    if (state == FORM_STATE_WORKING) {
        PlayName(this, "show_score");
        m_step = 1;
    }
}

void GameFinishWindow::Update(float dt)
{
    switch (m_step) {
    case 1:
        if (!IsPlayingName(this, "show_score")) {
            PlayName(this, "progress");
            m_step = 2;
        }
        break;
    case 2: {
        const float p = NameProgress(this, "progress");
        // A bar that ended short of its target (no "progress" to play) stops too.
        if (p >= m_progressTarget || !IsPlayingName(this, "progress")) {
            PlayName(this, "progress");
            SetNameProgress(this, "progress", p);
            StopName(this, "progress");
            if (m_rank != 0) {
                SetLabel(children().FindChildRec("res_rank"), LocalText(Numbered("player_rank_", m_rank)));
                PlayName(this, "show_rank");
            }
            m_step = 3;
        }
        break;
    }
    case 3:
        if (!IsPlayingName(this, "show_rank"))
            m_step = 4;
        break;
    default:
        break;
    }
    if (cGameObject* center = children().FindChildRec("center"))
        center->SetEnable(m_step == 4);
    cGameForm::Update(dt);
}

void GameFinishWindow::OnClose(cGameObject*) { Stop(); }
