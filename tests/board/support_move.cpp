/*
 * Plays moves on the board by taps and frames while a recorder stands in for the parts the field
 * reports to. SetUp seeds the random numbers, fills the field's table with the recorder and hands
 * scoring to the field's own scorer. A case then taps cells, runs until the field is idle and
 * looks at the recorder's lists or at the lines left.
 */
#include "support_move.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "chip.h"
#include "chip_mixer.h"
#include "match_hints.h"
#include "xml_parameters.h"

void sRecordingParts::InstallInto(sFieldParts& table)
{
    table.sand = this;
    table.totems = this;
    table.crystals = this;
    table.shake = this;
    table.hints = this;
    table.mixer = this;
    table.rewards = this;
}

void MoveLoopTest::SetUp()
{
    BoardTest::SetUp();
    if (HasFatalFailure())
        return;
    std::srand(37);
    // The game's tuning, as the start-up loads it.
    XmlParameters* params = Singletone<XmlParameters>::instance();
    if (params->Find("match3/score/forMatch3") == nullptr)
        params->Load("game_params", "");
    others.InstallInto(Field().GetParts());
    // The field's own scorer scores (the board fixture's recorder stands for
    // the rest).
    board->GetParts().scorer = &Field().GetScorer();
    // Run comes last, so that the board starts with the tuning loaded and the recorder in place.
    if (RunsBoard())
        board->Run();
}

void MoveLoopTest::UseBoardParts()
{
    sFieldParts& table = Field().GetParts();
    table.sand = board->GetSand();
    table.crystals = &board->GetCrystalReceiver();
    table.shake = board;
    table.hints = &Field().GetHintManager();
    table.mixer = &Field().GetChipMixer();
    table.rewards = &Field();
}

void MoveLoopTest::Tap(int x, int y)
{
    Press(CellCenter(x, y));
    Frames(1, 1.f / 60.f);
    Release(CellCenter(x, y));
    Frames(1, 1.f / 60.f);
}

bool MoveLoopTest::RunUntilIdle(int limit)
{
    for (int i = 0; i < limit; ++i) {
        Frames(1, 1.f / 60.f);
        if (Field().IsIdle())
            return true;
    }
    return false;
}

bool MoveLoopTest::HasLine()
{
    cGameField& f = Field();
    auto colour = [&](int x, int y) {
        const sCell* c = f.GetCell(x, y);
        // One value, -1, stands for a cell that is off the grid, locked or empty. The look-ahead
        // to x + 2 and y + 2 therefore needs no bounds check: a start of -1 is passed over, and no
        // real colour equals it.
        return c == nullptr || c->m_locked || c->m_chip == nullptr ? -1 : static_cast<int>(c->m_chip->GetColor());
    };
    for (int y = 0; y < f.GetHeight(); ++y)
        for (int x = 0; x < f.GetWidth(); ++x) {
            const int c = colour(x, y);
            if (c < 0 || c == CHIP_STEEL)
                continue;
            if (colour(x + 1, y) == c && colour(x + 2, y) == c)
                return true;
            if (colour(x, y + 1) == c && colour(x, y + 2) == c)
                return true;
        }
    return false;
}
