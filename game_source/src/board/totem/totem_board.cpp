/*
 * Turns matches into totem actions. Matches put colours in a queue, and Update takes at most one
 * step per call, and none while a totem is animating. ProcessQueue decides whether the front
 * colour prepares its totem, activates the prepared one or sends it away; at most one colour is
 * prepared at a time. Run and Reset bring everything back to the start of a level, and in puzzle
 * mode no colours are queued or processed.
 */
#include "totem_board.h"

#include "blue_totem.h"
#include "board.h"
#include "game_stat.h"
#include "green_totem.h"
#include "log.h"
#include "orange_totem.h"
#include "profile.h"
#include "purple_totem.h"
#include "red_totem.h"
#include "special_bonus_panel.h"
#include "totem.h"
#include "white_totem.h"
#include "yellow_totem.h"

const char cTotemBoard::kTotemHelpId[] = "tutor_totem";

namespace {

const char kShowBig[] = "show_big_totem";

}  // namespace

// One slot per chip colour; a colour without a totem keeps null, so loops over m_totems have to
// check.
cTotemBoard::cTotemBoard() : m_totems(CHIP_COLOR_COUNT, nullptr) { }

// The totems are scene objects of the board's tree and go with it.
cTotemBoard::~cTotemBoard() = default;

void cTotemBoard::Init(cBoard* board)
{
    m_board = board;
    m_panel = board != nullptr ? board->children().FindChildRec("totem_place") : nullptr;
    if (board != nullptr && m_panel == nullptr)
        LOG_WARNING("the board has no \"totem_place\"; the totems stand on the board");
    CreateTotem<cBlueTotem>();
    CreateTotem<cGreenTotem>();
    CreateTotem<cOrangeTotem>();
    CreateTotem<cPurpleTotem>();
    CreateTotem<cRedTotem>();
    CreateTotem<cWhiteTotem>();
    CreateTotem<cYellowTotem>();
    // Levels are loaded before Reset so that the figures exist when Reset hides them.
    LoadLevels();
    Reset();
}

cGameObject* cTotemBoard::Parent() const
{
    if (m_panel != nullptr)
        return m_panel;
    return m_board;
}

void cTotemBoard::SetTotem(eChipColor colour, cTotem* totem)
{
    if (colour >= 0 && colour < CHIP_COLOR_COUNT)
        m_totems[static_cast<std::size_t>(colour)] = totem;
}

cTotem* cTotemBoard::GetTotem(eChipColor colour) const
{
    return colour >= 0 && colour < CHIP_COLOR_COUNT ? m_totems[static_cast<std::size_t>(colour)] : nullptr;
}

cTotem* cTotemBoard::Prepared() const { return m_prepared == CHIP_EMPTY ? nullptr : GetTotem(m_prepared); }

bool cTotemBoard::IsPuzzle() const
{
    return Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
}

// Without an active profile each totem gets level 0, which hides its small picture and keeps
// ProcessQueue from preparing it.
void cTotemBoard::LoadLevels()
{
    for (cTotem* totem : m_totems)
        if (totem != nullptr)
            totem->Load(Profile::m_active != nullptr ? Profile::m_active->bonusLevel(totem->GetTotemName()) : 0);
}

void cTotemBoard::Run()
{
    LoadLevels();
    Reset();
}

void cTotemBoard::Reset()
{
    m_active = true;
    // Hidden without animation, so that no hide movement is left running into the new level.
    for (cTotem* totem : m_totems)
        if (totem != nullptr)
            totem->Hide(false);
    m_queue.clear();
    m_prepared = CHIP_EMPTY;
    if (IsPuzzle())
        HideTotemPictures();
}

void cTotemBoard::Deactivate()
{
    if (cTotem* totem = Prepared()) {
        totem->Hide(true);
        m_queue.clear();
        m_prepared = CHIP_EMPTY;
    }
    // Queue and Update do nothing from here on, until Reset sets the flag again and clears
    // whatever is still queued.
    m_active = false;
}

// Goes straight to the end pose of "show_big_totem" on the panel: play, jump to the end, stop.
void cTotemBoard::HideTotemPictures()
{
    if (m_panel == nullptr)
        return;
    m_panel->motion().Play(kShowBig);
    m_panel->animation().Play(kShowBig);
    m_panel->motion().SetTime(kShowBig, m_panel->motion().length(kShowBig));
    m_panel->animation().SetTime(kShowBig, m_panel->animation().length(kShowBig));
    m_panel->motion().Stop(kShowBig);
    m_panel->animation().Stop(kShowBig);
}

void cTotemBoard::Queue(eChipColor colour)
{
    if (m_active && !IsPuzzle())
        m_queue.push_back(colour);
}

void cTotemBoard::OnMatch3(eChipColor colour) { Queue(colour); }

void cTotemBoard::OnMatch3(eChipColor first, eChipColor second)
{
    if (!m_active || IsPuzzle())
        return;
    // A match queues at most one colour. The prepared colour wins even in second place: with red
    // prepared, a match of blue and red queues red, whereas blue would send the red totem away.
    if (m_prepared != CHIP_EMPTY && second == m_prepared)
        Queue(second);
    else if (first != CHIP_EMPTY)
        Queue(first);
    else if (second != CHIP_EMPTY)
        Queue(second);
}

void cTotemBoard::Update(float)
{
    if (!m_active || IsPuzzle())
        return;
    for (const cTotem* totem : m_totems)
        if (totem != nullptr && totem->IsAnimating())
            return;
    cTotem* prepared = Prepared();
    if (m_queue.empty()) {
        // No new match is needed to dismiss a used-up totem. CHIP_EMPTY differs from the prepared
        // colour, so ProcessQueue takes its hide branch, and there is no queue entry to lose.
        if (prepared != nullptr && !prepared->IsActivationPlaying() &&
            prepared->GetActivations() >= Needed(prepared->GetLevel()))
            ProcessQueue(CHIP_EMPTY);
        return;
    }
    if (prepared != nullptr && prepared->IsActivationPlaying())
        return;
    // Drops stale colours until the front is the prepared one, is followed by the same colour, or
    // stands alone. With nothing prepared, red, blue, blue loses red, and the two blues prepare
    // and then activate; red, green, blue shrinks to blue.
    while (m_queue.size() > 1) {
        const eChipColor oldest = m_queue.front();
        if (oldest == m_prepared || oldest == m_queue[1])
            break;
        m_queue.pop_front();
    }
    ProcessQueue(m_queue.front());
}

// An entry is consumed when it activates or prepares a totem, or when its colour has no usable
// totem. When a prepared totem has to go first, the entry stays at the front and a later Update
// handles it.
void cTotemBoard::ProcessQueue(eChipColor colour)
{
    const auto consume = [this]() {
        if (!m_queue.empty())
            m_queue.pop_front();
    };
    cTotem* prepared = Prepared();
    if (prepared != nullptr && colour == m_prepared) {
        if (prepared->GetActivations() >= Needed(prepared->GetLevel())) {
            // Done: hidden; the colour stays queued and prepares it anew.
            prepared->Hide(true);
            m_prepared = CHIP_EMPTY;
            return;
        }
        Singletone<MarketingStats>::instance()->OnTotemUsed(colour);
        prepared->Activate();
        consume();
        return;
    }
    if (prepared != nullptr) {
        // Another colour came: the prepared totem goes, the colour waits.
        prepared->Hide(true);
        m_prepared = CHIP_EMPTY;
        return;
    }
    cTotem* totem = GetTotem(colour);
    if (totem != nullptr && totem->GetLevel() > 0) {
        totem->Prepare();
        m_prepared = colour;
        // With this bonus the match that prepares the totem also activates it, so no second match
        // is needed for the first effect.
        if (m_board != nullptr &&
            m_board->GetSpecialBonusPanel().GetBonusLevel(SpecialBonusType::SUPER_TOTEM) > 0)
            totem->Activate();
        if (m_board != nullptr && m_board->GetHelpManager() != nullptr)
            m_board->GetHelpManager()->SetHelpShown(kTotemHelpId, true);
    }
    consume();
}
