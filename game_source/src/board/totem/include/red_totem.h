#pragma once
// The red totem (chip colour 0) throws comets onto the areas of the grid
// where an explosion destroys the most chips.  Two kinds of explosion, small
// and big, lay the masks "red_totem_exp_1" and "red_totem_exp_2" over the
// grid; the totem's level decides how many comets of which kind fly:
//
//     level                      comets
//     1                          2 small
//     2                          4 small
//     3, first activation        2 small and 2 big, in turns
//     3 later, and 4 and up      4 big
//
// A comet leaves from one of the figure's starts "totem_activate/
// comet_start_<n>" (in turn), after that start's "delay".  Each comet is a
// pooled effect (cRedTotemExplosion): it waits its delay, flies, explodes
// the chips of its mask where it lands and holds the field until its
// picture has played for "red_totem/delay" seconds.
//
//     std::vector<sCellAccum> best;
//     red->FindCells(1, best);              // every cell, most chips first
//
// Game thread only (the pool may be filled where the board is built).
#include <string>
#include <vector>

#include "game_effect.h"
#include "totem.h"
#include "totem_flight.h"

class cGameField;
class cMask;
struct sCell;

// One candidate target: a cell and the chips the mask would destroy there.
struct sCellAccum {
    sCell* cell = nullptr;
    int count = 0;

    // Larger counts first.
    bool operator<(const sCellAccum& other) const { return count > other.count; }
};

// The chips of a mask explode from the explosion's point.
struct sRedTotemExplosionMaskFunctor {
    cGameField* m_field = nullptr;
    sCell* m_center = nullptr;
    cVector3d m_point;
    std::string m_explosion;

    // A free cell's chip explodes with the explosion's settings.
    void ApplyToCell(sCell* cell);
};

class cRedTotemExplosion : public cManagableGameEffect {
public:
    explicit cRedTotemExplosion(cBoard* board);

    // The kind (0 small, 1 big) and the pictures of "red_totem_explosion"
    // ("back_parent" and "front_parent", flat at their depths).
    void Load(int kind);
    // Aims at a cell from `source`: the small kind lands between the cell
    // and its neighbour below on the right (on the cell itself at the
    // grid's edge), the big one on the cell.  Then starts.
    void Start(cGameObject* parent, const cVector3d& source, sCell* cell);

    // The comet leaves once the delay has run out.
    void OnDelayExpired() override;
    void SpawnComet();
    // The comet has landed: shake, push, picture, the mask's chips, sound.
    void OnCometArrive(sFlyObjectDesc& desc);
    // Back to the pool once landed and nothing plays any more.
    void Update(float dt) override;
    // Until landed, and then while the picture's "effect" has played less
    // than "red_totem/delay".
    bool IsGameFieldUpdateBlocked() override;
    // Taken back: no comet is waited for any more.
    void OnRemove() override;

    int GetKind() const { return m_kind; }
    bool IsArrived() const { return m_arrived; }
    sCell* GetTargetCell() const { return m_cell; }
    const cVector3d& GetTargetPoint() const { return m_point; }
    cGameObject* GetBackPart() const { return m_back; }
    cGameObject* GetFrontPart() const { return m_front; }

protected:
    ~cRedTotemExplosion() override;

private:
    cGameObject* m_back = nullptr;
    cGameObject* m_front = nullptr;
    bool m_arrived = false;
    cVector3d m_source;
    sCell* m_cell = nullptr;
    int m_kind = 0;
    cVector3d m_point;
    cFlightTicket m_ticket;
};

// The pool key of the red explosions: by kind.
struct cRedTotemExplosionKey {
    cRedTotemExplosionKey(cBoard* board, int kind) : m_board(board), m_kind(kind) { }

    cRedTotemExplosion* Create() const;
    bool operator<(const cRedTotemExplosionKey& other) const { return m_kind < other.m_kind; }

    cBoard* m_board;
    int m_kind;
};

class cRedTotem : public cTotem {
public:
    // The masks of the small and the big explosion ("%i": kind + 1).
    static const char kMaskName[];  // "red_totem_exp_"

    cRedTotem(const std::string& name, cGameObject* parent);

    // The figure, its comet starts, ten explosions of each kind ready.
    void Load(int level) override;
    // One activation: comets by the level (see above).  Without a comet
    // start or a mask it is counted and nothing flies (logged).
    void Activate() override;

    // Every cell of the board's field with the chips the mask of the kind
    // destroys around it, most first (equal counts in random order).
    // Nothing without the mask.
    void FindCells(int kind, std::vector<sCellAccum>& out) const;
    // The mask of a kind, or null.
    static const cMask* FindMask(int kind);

    const std::vector<cGameObject*>& GetCometStarts() const { return m_cometStarts; }

protected:
    ~cRedTotem() override;

private:
    std::vector<cGameObject*> m_cometStarts;
};
