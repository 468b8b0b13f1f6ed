#include "support_move.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "chip.h"
#include "xml_parameters.h"

namespace {

const char kLetters[] = "RGBOYPWS";

}  // namespace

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
    board->Run();
}

bool MoveLoopTest::Layout(const std::vector<std::string>& rows)
{
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            sCell* cell = Field().GetCell(x, y);
            if (c == '.' || cell == nullptr)
                continue;
            cell->Reset();
            const char* letter = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(c)));
            if (letter == nullptr)
                return false;
            cChip* chip = PutChip(x, y, static_cast<eChipColor>(letter - kLetters));
            if (chip == nullptr)
                return false;
            chip->EnablePhysics(true);
            if (std::islower(static_cast<unsigned char>(c)))
                chip->SetBlocked(true);
        }
    return true;
}

char MoveLoopTest::At(int x, int y)
{
    const sCell* cell = Field().GetCell(x, y);
    if (cell == nullptr || cell->m_chip == nullptr)
        return '.';
    const int colour = cell->m_chip->GetColor();
    const char letter = colour >= 0 && colour < 8 ? kLetters[colour] : '?';
    return cell->m_chip->IsBlocked() ? static_cast<char>(std::tolower(letter)) : letter;
}

std::string MoveLoopTest::Letters()
{
    std::string out;
    for (int y = 0; y < Field().GetHeight(); ++y) {
        for (int x = 0; x < Field().GetWidth(); ++x)
            out += At(x, y);
        out += '\n';
    }
    return out;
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
