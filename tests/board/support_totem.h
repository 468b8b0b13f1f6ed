#pragma once
// The totems' fixture: the board's fixture with the shipped tuning
// ("game_params") and a city of seven buildings, one for each colour totem
// ("<colour>_shrine" upgrades "<colour>_totem"), so that the player's totem
// levels are the tests' to set.  The totem board
// is as the board made it: every totem at level 0 until a case sets levels.
//
//     class MyTotemTest : public TotemTest {};
//     TEST_F(MyTotemTest, ARedTotemFires) {
//         SetTotemLevels({{CHIP_RED, 2}});         // and the totem board runs
//         FillField();                             // a chip on every cell
//         Totems().OnMatch3(CHIP_RED);
//         Settle();                                // prepared
//         Totems().OnMatch3(CHIP_RED);
//         Settle();                                // fired
//     }
#include <map>
#include <string>
#include <vector>

#include "resource_manager.h"
#include "support_board.h"
#include "totem.h"
#include "totem_board.h"

// Takes a shipped resource out of the packs' registry while it lives, as if
// the packs lacked it.
template <class T>
class cHiddenResource {
public:
    explicit cHiddenResource(const std::string& name)
        : m_resource(Singletone<cResourceManager>::instance()->GetRawPtr<T>(name))
    {
        Singletone<cResourceManager>::instance()->Remove(m_resource);
    }
    ~cHiddenResource() { Singletone<cResourceManager>::instance()->Add(m_resource); }
    cHiddenResource(const cHiddenResource&) = delete;
    cHiddenResource& operator=(const cHiddenResource&) = delete;

private:
    T* m_resource;
};

class TotemTest : public BoardTest {
protected:
    void SetUp() override;

    cTotemBoard& Totems() { return board->GetTotemBoard(); }
    cTotem* Totem(eChipColor colour) { return Totems().GetTotem(colour); }

    // The player's levels of the totems named (the others at 0), then the
    // totem board runs (every totem loaded again, reset).
    void SetTotemLevels(const std::map<eChipColor, int>& levels);
    // The same level for every totem.
    void SetAllTotemLevels(int level);

    // A chip on every free cell: colours by diagonals (x + y) over the
    // seven colours, so no three of a colour line up.
    void FillField();
    // Frames until no totem plays a step and the queue is empty (at most
    // `seconds`); true when that happened.
    bool Settle(float seconds = 5.f);
    // Frames until the board holds no live effect (at most `seconds`).
    bool RunEffects(float seconds = 8.f);
    // The live effects of a type.
    template <class T>
    std::vector<T*> LiveEffects()
    {
        std::vector<T*> out;
        for (cGameEffect* e = Field().GetLiveEffects().First(); e != nullptr; e = Field().GetLiveEffects().Next(e))
            if (T* t = dynamic_cast<T*>(e))
                out.push_back(t);
        return out;
    }
    // The number of cells whose lock is set.
    int LockedCells();
    // The number of cells holding a chip.
    int ChipCount();
};
