#pragma once
// CellSwapper: one running swap of the chips of two neighbouring cells.
// Both cells are locked and both chips' bodies off while the chips travel
// past each other (the first chip 10 units nearer, the second 10 units
// further away); the chips speed up to half way and slow down after it,
// never below the start speed ("match3/chip_swapper/v0" progress per
// second, "match3/chip_swapper/a" per second squared, both 1.2 times
// during the score frenzy).  At the end the cells exchange their chips and
// are free again.  A swap that made no match is sent back (Revert),
// accelerating "match3/chip_swapper/revert_speed_up" times harder.
//
//     CellSwapper* s = field.CreateCellSwapper();   // from the field's pool
//     s->SetCells(&a, &b, frenzy);
//     while (s->m_moving) s->Update(dt);          // the field's update pass
//     if (!matched && !s->m_ended) s->Revert();
//
// Game thread only.
struct sCell;

class CellSwapper {
public:
    static constexpr float kFrenzyFactor = 1.2f;
    static constexpr float kDepthOffset = 10.f;

    CellSwapper() = default;
    // The cells that still point at this swap forget it.
    ~CellSwapper();
    CellSwapper(const CellSwapper&) = delete;
    CellSwapper& operator=(const CellSwapper&) = delete;

    // Starts the swap of first's chip with second's.
    void SetCells(sCell* first, sCell* second, bool frenzy);
    // One step; at the end the chips are exchanged and the cells free.
    void Update(float dt);
    // Back the same way, faster; no revert follows.
    void Revert();

    sCell* m_first = nullptr;
    sCell* m_second = nullptr;
    float m_baseSpeed = 0.f;
    float m_speed = 0.f;
    float m_acceleration = 0.f;
    float m_progress = 0.f;
    bool m_moving = false;
    bool m_frenzy = false;
    // No revert may follow: the swap is on its way back, or a cell lost its
    // chip on the way.
    bool m_ended = false;

private:
    void Forget();
};
