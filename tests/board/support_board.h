#pragma once
// The board's fixture: the level form "main_scene" built from the shipped
// packs (GameBundleTest) under the camera, as the form flow hangs it, shown
// but not run (no level starts), with the board's seams installed, the
// game's tuning ("game_params") loaded, a fresh profile active and the
// tutorial-hint manager handed to the board.  The parts chips report to
// (scorer, crystal receiver, sand) are a recorder that writes down what
// reaches them; what reaches the crystal receiver and the sand goes on to
// the board's own.  The profile's bonus levels read the fixture's city,
// which names one building per bonus ("<bonus>_building").  Every board test builds on
// it; a case that needs another device derives and answers TargetPlatform(),
// one that draws under both GL APIs derives and answers Api().
//
//     class MyBoardTest : public BoardTest {};
//     TEST_F(MyBoardTest, AChipLandsOnItsCell) {
//         cChip* chip = PutChip(2, 3, CHIP_RED);
//         Frames(10);
//         Press(CellCenter(2, 3));            // a touch on it, one input pass
//         Release(CellCenter(2, 3));
//         sViewImage frame;
//         Draw(frame, "board_chip.png");
//     }
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "board_parts.h"
#include "bonus.h"
#include "chip.h"
#include "game_effect.h"
#include "game_field.h"
#include "help_manager.h"
#include "object_manager.h"
#include "profile.h"
#include "stderr_capture.h"
#include "support_game_bundle.h"

// Writes down every call the board's parts get, one line each:
// "begin", "chip", "bonus", "crystal", "end X Y" (scorer); "fly <colour> X Y"
// (crystal receiver, the flight's start in board space); "sand <set>
// <settings> X Y", with " from X Y" when the explosion's centre is
// elsewhere.  Test bonuses write theirs into the same list.  What reaches
// the crystal receiver and the sand goes on to the board's own parts in
// `next`; the scorer's calls stop here (a case that wants the field's
// scorer puts it in place of the recorder).
class cBoardPartsRecorder : public iBoardScorer,
                            public iBoardCrystalReceiver,
                            public iBoardSand {
public:
    void BeginCompute() override { calls.push_back("begin"); }
    void CountChip() override { calls.push_back("chip"); }
    void CountBonus() override { calls.push_back("bonus"); }
    void CountCrystal() override { calls.push_back("crystal"); }
    void EndCompute(const cVector3d& at) override { calls.push_back("end " + At(at)); }
    void AnimateCrystal(eChipColor colour, const cMatrix4x4& from) override;
    void Burst(const std::string& set, const cVector3d& at, const std::string& settings,
               const cVector3d& centre) override;

    // "X Y" of a point, rounded to whole units.
    static std::string At(const cVector3d& p);

    std::vector<std::string> calls;
    sBoardParts next;
};

// A bonus kind of the tests ("recording_bonus", registered by the fixture):
// it writes "score <level>" and "apply <chip colour> <blocking>" into the
// fixture's recorder and, firing, goes as every kind goes (Remove).  Its
// level scenes do not exist: it shows nothing and leaves at once.
class cRecordingBonus : public cBonus {
public:
    static const char sm_typeKey[];  // "recording_bonus"
    static cBoardPartsRecorder* sm_recorder;

    cRecordingBonus(const std::string& name, cGameObject* parent) : cBonus(name, parent) { }
    const char* GetType() const override { return sm_typeKey; }
    void Score(sCell*) override;
    void Apply(sCell*) override;

protected:
    ~cRecordingBonus() override = default;
};

class BoardTest : public GameBundleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The target platform of the device the case runs on (0: 1024 x 768,
    // 1: a phone with a small screen, 7 x 7 cells).
    virtual int TargetPlatform() const { return 0; }

    // The upgrade level of a bonus: its building's stars (0 1 2 3 4 5 6
    // stars give the levels 0 1 2 2 3 3 4).
    void SetBonusStars(const std::string& bonus, int stars);

    cGameField& Field() { return board->GetGameField(); }
    cBoardObjectsManager& Pools() { return board->GetObjectsManager(); }
    // The board's pool of key type K.
    template <class K>
    cKeyObjectManager<K>& Pool()
    {
        return Pools().GetKeyObjectManager<cKeyObjectManager<K>>();
    }
    // A chip of the board's chip pool put on the cell at column x, row y,
    // its body switched on there.
    cChip* PutChip(int x, int y, eChipColor colour, bool crystal = false);
    // The centre of a cell (the origin for a cell off the grid).
    cVector3d CellCenter(int x, int y);
    // Puts chips by letters, row 0 first (R G B O Y P W S, lower case
    // blocked, '.' leaves the cell as it is); other cells stay as they are.
    // Answers false for a letter it does not know.
    bool Layout(const std::vector<std::string>& rows);
    // The colour letter of a cell ('.' empty, lower case blocked).
    char At(int x, int y);
    // The field as letters, one row a line.
    std::string Letters();
    // The rows of a full 8 x 8 grid without a single move: four colours in
    // diagonal stripes.
    static std::vector<std::string> RowsWithoutMoves();
    // The live effects of the field that are of class T, in start order.
    template <class T>
    std::vector<T*> Live()
    {
        std::vector<T*> out;
        cInterfaceHandler<cGameEffect>& live = Field().GetLiveEffects();
        for (cGameEffect* e = live.First(); e != nullptr; e = live.Next(e))
            if (T* t = dynamic_cast<T*>(e))
                out.push_back(t);
        return out;
    }

    // Frames of dt seconds each: the board's physics world, then the
    // scene's update (as the game object runs them).
    void Frames(int count, float dt = 1.f / 30.f);
    // The pointer at a point of the scene (x, y of the board's plane): goes
    // down there / is held and moved there / goes up there; each is one
    // frame's input: the input state, then the scene's input pass.
    void Press(const cVector3d& at);
    void Hold(const cVector3d& at);
    void Release(const cVector3d& at);

    cBoard* board = nullptr;
    HelpManager* help = nullptr;
    cBoardPartsRecorder parts;
    std::unique_ptr<Profile> profile;

private:
    void Pointer(int type, const cVector3d& at);
};

// A plain board effect that records what it went through.
class cRecordingEffect : public cGameEffect {
public:
    explicit cRecordingEffect(cBoard* board) : cGameEffect(board) { }
    void OnDelayExpired() override { ++delayHooks; }
    void DoStop() override
    {
        ++stops;
        if (onStop)
            onStop();
        cGameEffect::DoStop();
    }

    int delayHooks = 0;
    int stops = 0;
    std::function<void()> onStop;
};
