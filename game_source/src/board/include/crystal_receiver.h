#pragma once
// cCrystalReceiver: the board's crystal bar.  Every crystal a chip gives up
// flies on a curved path with a coloured trail from the chip to the bar's
// start, waits there, and moves onto the bar: the row of crystals slides
// one place along, or, once the bar shows its most crystals (50), spreads
// evenly from start to end.  Markers on the bar stand at the crystal counts
// where the crystal multiplier rises; when the count passes one, the
// multiplier bar rises to the marker, and only once it is there does the
// new multiplier count (GetCurrentMultiplier, which the scorer applies),
// with a badge, a shake of the board and a sound.
//
//     cCrystalReceiver receiver;                          // a member of the board
//     receiver.Init(board, board->children().FindChildRec("crystal_receiver"));
//     receiver.Reset();                                   // each level's start
//     receiver.AnimateCrystal(CHIP_RED, chipPlacement);   // a chip's crystal
//     receiver.Update(dt);                                // every frame
//     if (receiver.IsFinished()) ...                      // all of them are in
//
// The receiver object "crystal_receiver" stands at the board's origin: the
// local positions of its children "progress" (the bar's start) and
// "progress_end" (its end) are the board's coordinates, as are the flights.
// Its child "multiply_progress" plays "progress_multiply" (its progress 0
// to 1 from the bar's start to its end) and "hide_progress_multiply".  The
// markers and badges are the scene "crystal_receiver_effects"'s
// "degree_parent/degree<m>" and "multiply_parent_x<m>" (m 2 to 13; a badge
// plays "show_multiplier"); the crystals are the scene "chips"'s crystal of
// each colour.  A level without crystals to collect (its total 0) drops
// every crystal that lands; a crystal whose picture cannot be made is
// counted as collected and shows nothing.  Game thread only.
#include <deque>
#include <vector>

#include "board_parts.h"
#include "field_parts.h"
#include "fly_object_animator.h"
#include "resource_manager.h"
#include "simple_animator.h"
#include "sound_resource.h"

class cBoard;
class cGameObject;

class cCrystalReceiver : public iBoardCrystalReceiver, public iFieldCrystals {
public:
    // The most crystals the bar shows.
    static constexpr int kVisibleCap = 50;
    // The markers and badges made: multipliers 2 to this.
    static constexpr int kTopMarker = 13;

    // One shelf move.
    struct cAnimation {
        void OnUpdate(float dt) { m_animator.Update(dt); }
        bool IsStopped() const { return !m_animator.m_playing; }
        bool OnAnimationEnd() { return true; }

        cSimpleAnimator m_animator;
    };

    class cAnimations : public cSimpleAnimationArray<cAnimation> {
    public:
        // A new animator, absolute placement, playing.
        cSimpleAnimator& Start(cGameObject* target);
        void Clear() { RequestClear(); }
        bool IsPlaying() const { return !m_animations.empty() || !m_pending.empty(); }

    private:
        void ClearAll() override
        {
            m_animations.clear();
            m_pending.clear();
        }
    };

    cCrystalReceiver() = default;
    cCrystalReceiver(const cCrystalReceiver&) = delete;
    cCrystalReceiver& operator=(const cCrystalReceiver&) = delete;

    // Once, from the board's constructor: the bar's objects, the markers and
    // badges of every multiplier step the tuning defines.
    void Init(cBoard* board, cGameObject* receiver);
    // A level starts: the bar empty, the level's markers shown, the
    // multiplier at its first value.
    void Reset();
    // The shelf moves, the multiplier's rise, and at most one waiting
    // crystal onto the bar.
    void Update(float dt);
    void Stop() { }

    // A crystal of that colour flies from `from` (board space) to the bar.
    void AnimateCrystal(eChipColor colour, const cMatrix4x4& from) override;
    // The end of a flight: its crystal lands.
    void OnAnimationEnd(sFlyObjectDesc& flight);
    // Lands a crystal object at the bar's start (null: counted, not shown).
    void AddCrystal(cGameObject* crystal);
    // Makes and lands a crystal without a flight, while the bar has room.
    void AddCrystal(eChipColor colour);
    // A new crystal object of that colour under the board, or null.
    cGameObject* CreateCrystal(eChipColor colour);
    // Rebuilds the bar from the colours a saved level collected.
    void LoadCrystals(const std::vector<eChipColor>& colours);

    // The multiplier a crystal count gives.
    int GetCrystalMultiplier(int count) const;
    // The highest multiplier of the level.
    int GetMaxCrystalMultiplier() const;
    // The multiplier the scorer applies (a new one once the bar has reached
    // its marker).
    int GetCurrentMultiplier() const override;
    // The crystals the bar stands for.
    int GetTotalCrystals() const;
    int GetCollectedCrystals() const { return m_processed + static_cast<int>(m_arrived.size()); }
    bool IsAnimationPlaying() const { return m_animations.IsPlaying(); }
    // Every crystal of the level has come in and the shelf rests.
    bool IsFinished() const;

    // --- State, open to the board and its tests -------------------------------
    int GetMultiplier() const { return m_multiplier; }
    int GetMultiplierState() const { return m_multiplierState; }
    int GetProcessed() const { return m_processed; }
    const std::vector<cGameObject*>& GetShelf() const { return m_shelf; }
    const std::deque<cGameObject*>& GetArrived() const { return m_arrived; }
    const std::vector<cGameObject*>& GetMarkers() const { return m_markers; }
    const std::vector<cGameObject*>& GetBadges() const { return m_badges; }
    const cVector3d& GetBarStart() const { return m_barStart; }
    const cVector3d& GetBarEnd() const { return m_barEnd; }
    cGameObject* GetMultiplierBar() const { return m_multiplierBar; }

private:
    // The level of the special bonus "score_multiplier".
    int BonusLevel() const;
    // Crystals for multiplier step k.
    static int Need(int k);
    // The smaller of the total and the visible cap.
    int Cap() const;
    // A point of the bar at the place of a crystal count.
    cVector3d BarPoint(int count) const;
    float Fraction(int count) const;
    bool IsPuzzle() const;
    void PlaceMarker(std::size_t i, int count);
    void StartSlideAnim();
    void StartCompressAnim();
    void Play(const res_ptr<cSoundResource>& sound);

    cBoard* m_board = nullptr;
    cGameObject* m_receiver = nullptr;
    cGameObject* m_multiplierBar = nullptr;
    cVector3d m_barStart;
    cVector3d m_barEnd;
    std::vector<cGameObject*> m_shelf;
    std::deque<cGameObject*> m_arrived;
    std::vector<cGameObject*> m_markers;
    std::vector<cGameObject*> m_badges;
    int m_multiplier = 0;
    int m_multiplierState = 0;  // 1 rising to a new multiplier, 2 risen
    cAnimations m_animations;
    int m_processed = 0;
    cGameObject* m_progress = nullptr;
    int m_visibleCap = kVisibleCap;
    res_ptr<cSoundResource> m_gemOut;
    res_ptr<cSoundResource> m_gemBar;
    res_ptr<cSoundResource> m_multiplierSound;
};
