#pragma once
// The game field's match finder.  cGameFieldGridAccessor shows the field's
// cells to cMatcher (matcher.h): a cell's kind is its chip's colour and
// blocked state, and a locked cell (a swap or fall moves its chip, an
// effect claimed it) counts as empty.  cGameFieldMatcher turns what it
// finds into match-three destruction effects (v2::cMatch3, tag 11), counts
// each match in the profile's statistics and the field's combo, tells the
// totem board the colours a swap matched and, after a big match outside
// puzzle levels, offers a random bonus.
//
//     field.GetMatcher().Match();                 // the cascade check: every match on the field
//     if (field.GetMatcher().Match(second, first)) ...   // the check after a swap
//
// Game thread only.
#include <cstdint>
#include <vector>

#include "matcher.h"

class cGameField;
namespace v2 {
class cMatch3;
}
struct sCell;

// A search reads each cell's colour once: Prepare takes the colours of the
// field (a locked or empty cell none) and clears the marks, which are the
// accessor's own.
struct cGameFieldGridAccessor {
    int GetIndex(int x, int y) const { return x + y * width; }
    cChipType GetType(int index) const;
    eChipColor GetColor(int index) const { return colors[static_cast<std::size_t>(index)]; }
    int GetMark(int index) const { return marks[static_cast<std::size_t>(index)]; }
    void SetMark(int index, int mark) { marks[static_cast<std::size_t>(index)] = static_cast<uint16_t>(mark); }
    void Prepare();
    int GetSizeX() const { return width; }
    int GetSizeY() const { return height; }

    cGameField* field = nullptr;
    // As Prepare found the field.
    int width = 0;
    int height = 0;
    std::vector<eChipColor> colors;
    std::vector<uint16_t> marks;  // not a char type, as cMatcher's m_inRun
};

class cGameFieldMatcher : public cMatcher<cGameFieldGridAccessor> {
public:
    static constexpr int kLastDoubleMatchId = 2147483646;

    // Binds the matcher to the field; the next double-match id is 1.
    void Init(cGameField* field);

    // The cascade check: an effect for every match on the field, in the
    // order found.
    void Match();
    // Starts the destruction of one match: the effect (loaded, started,
    // tag 11), one match counted in the statistics and one more in the
    // field's combo.
    v2::cMatch3* Match(sMatch* match);
    // The match through a cell, when there is one: its effect started, the
    // totem board told its colour with `notify`, and a random bonus offered
    // for more than three cells outside puzzle levels.  Null without one.
    v2::cMatch3* Match(sCell& cell, bool notify);
    // The check after a swap, the cell holding the selected chip first:
    // both matched share a double-match id and reach the totem board in one
    // call.  True when either matched.
    bool Match(sCell& first, sCell& second);

    int GetNextDoubleMatchId() const { return m_nextDoubleMatchId; }
    void SetNextDoubleMatchId(int id) { m_nextDoubleMatchId = id; }

private:
    int m_nextDoubleMatchId = 1;
    // The cascade check's matches, kept for their room.
    std::vector<sMatch> m_found;
};
