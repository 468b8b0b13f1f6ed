#pragma once
// cChip: one coloured piece on the grid.  A chip is a scene object under the
// board's clip of the cells (cBoard::GetChipRoot, in the effect root) that
// the board takes from its chip pool when a cell needs a piece and gives
// back when the piece leaves the field.  It has a
// colour, may carry a crystal and one bonus (cBonus), knows the cell that
// holds it, and owns a body in the board's physics world that a spring pulls
// towards its cell.  Its tree:
//
//     chip "chip"
//       jerker "jerker"           wobbles while a finger rests on the chip
//         the plane               the wobble's motion ("moving_plane")
//         the crystal's sparkle   ("chiparea"; crystal chips only)
//         model "model"           from the scene "chips"
//         the bonus               while one is carried
//
//     cChip* chip = chips.Create(cChipKey(board, CHIP_RED, false));   // the chip pool
//     cell->m_chip = chip;
//     chip->SetCell(cell);
//     chip->geometry().SetLocalMatrix(cMatrix4x4(cell->m_center));
//     chip->EnablePhysics(true);          // the body where the chip is
//     chip->CreateBonus("dynamite_bonus");
//     ...
//     chip->Explode("match3", true);      // fragments, flash, sand, score,
//                                         // crystal, bonus, back to the pool
//
// Chips are pooled by colour and crystal and keep both for life; a reused
// chip is reset by OnAdd and OnRemove, not rebuilt.  Game thread only (made
// on the thread that builds the board).
#include <memory>
#include <string>

#include "chip_color.h"
#include "game_object.h"
#include "object_manager.h"
#include "simple_animator.h"

class cBoard;
class cBonus;
class cChipModel;
class cGameEffectAnimation;
class cPhysActorImpl;
class cSceneResource;
struct sCell;
struct sObjectTemplate;

// The wobble of a chip under a held finger: it follows the looping motion
// of its plane more and more while touched (up to 0.7 of it after 1.4 s)
// and settles back at the same rate.
class cJerker : public cGameObject {
public:
    static constexpr float kRate = 0.5f;     // of the plane's motion per second
    static constexpr float kMostWobble = 0.7f;

    // With the plane made from "moving_plane/moving_plane" (none without it).
    cJerker(const std::string& name, cGameObject* parent);

    // No input of its own.
    bool DoProcessInput() override { return false; }
    // Wobble, float shake, then the object.
    void Update(float dt) override;
    // A short shake (half a second of random 3-unit steps), unless one runs.
    void AddFloating();

    float GetWobble() const { return m_wobble; }
    cGameObject* GetPlane() const { return m_plane; }
    bool IsFloating() const { return m_floating.m_playing; }

    // Set by the chip's input pass when the touch is on the chip; cleared by
    // every update.
    bool m_touched = false;

protected:
    ~cJerker() override;

private:
    cSimpleAnimator m_floating;
    cGameObject* m_plane = nullptr;
    float m_wobble = 0.f;
};

class cChip : public cGameObject, public cManagableObject {
public:
    // The spring that pulls a loose chip to its cell (per metre off).
    static constexpr float kSpring = 200.f;
    // The body's linear damping.
    static constexpr float kDamping = 10.f;

    // A chip of no colour yet (0xffff), enabled flag off, of the live board,
    // with its jerker.
    cChip(const std::string& name, cGameObject* parent);

    // Builds the chip for a colour: its model from the scene "chips"
    // ("chips/" + the colour's chip model, or its crystal chip model with
    // the sparkle of "chiparea" when a crystal is asked for; steel never
    // carries one) and its body, switched off.
    void LoadObject(eChipColor colour, bool crystal);
    // Replaces the model by a chip model loaded from a template (empty
    // without one), at the jerker's origin.
    void LoadObject(const sObjectTemplate* t);

    // Handed out: body on, shown, "reset" played, the crystal's sparkle
    // started at a random point of its loop.
    void OnAdd() override;
    // Given back: off its cell, body off, hidden, bonus given back.
    void OnRemove() override;

    // The touch on the chip (its cell unlocked) makes it wobble.  The chip
    // takes no input through the scene's walk (its enabled flag is off): the
    // board's input pass calls this for every chip on the field.
    bool DoProcessInput() override;
    // The object, then the spring towards the cell.
    void Update(float dt) override;

    // --- The explosion ---------------------------------------------------------
    // A blocked chip only loses its block: the chip stays on its cell, which
    // is unlocked; nothing is scored or thrown.  Any other chip throws its
    // fragments (`fragmentSet`, at its place, the named explosion settings
    // from `centre`), flashes, pours sand (with `sand`, not in puzzle levels,
    // not for steel), is scored (chip, bonus, crystal) and leaves its cell,
    // collecting its crystal and then firing its bonus.  The chip must sit
    // on a cell.
    void Explode(const std::string& settings, const std::string& fragmentSet, const cVector3d& centre, bool sand);
    // The set "chip_frag04" from the chip's own place.
    void Explode(const std::string& settings, bool sand);

    // --- Bonuses ---------------------------------------------------------------
    // Whether the chip carries the blocking bonus.
    bool IsBlocked() const;
    // Puts the blocking bonus on (dropping any other) or takes it off.
    void SetBlocked(bool blocked);
    // Puts a bonus on the chip at the player's level of it (at least 1).
    void CreateBonus(const std::string& name);
    // Puts a bonus on the chip at that level, replacing the one it carried;
    // a name the bonus factory does not know leaves the chip without one.
    void CreateBonus(const std::string& name, int level);
    // Gives the carried bonus back to its pool without firing it.
    void RemoveBonus();
    // Fires the carried bonus (when the chip has one and a cell).
    void CollectBonus();
    // The carried crystal is collected into the level's record and flies to
    // the crystal receiver.
    void CollectCrystal();

    // --- Physics ---------------------------------------------------------------
    // Switches the body on (moved to where the chip is, standing still) or
    // off.
    void EnablePhysics(bool on);
    // (Re)makes the body from the model "g_chip_physics" of "chips" in the
    // board's physics world, at the chip's place.  Without it the chip has
    // no body.
    void CreatePhysics();
    cPhysActorImpl* GetPhysActor() const { return m_actor.get(); }

    cBoard* GetBoard() const { return m_board; }
    eChipColor GetColor() const { return m_color; }
    bool HasCrystal() const { return m_crystal; }
    cBonus* GetBonus() const { return m_bonus; }
    cJerker* GetJerker() const { return m_jerker; }
    cChipModel* GetModel() const { return m_model; }
    cGameObject* GetCrystalEmitter() const { return m_crystalEmitter; }
    sCell* GetCell() const { return m_cell; }
    void SetCell(sCell* cell) { m_cell = cell; }

protected:
    ~cChip() override;

private:
    // Hands the carried bonus the chip's colour and whether it blocks,
    // drops it and fires it on the board where the chip stands, so that it
    // plays out there whatever becomes of the chip.
    void FireBonus(sCell* cell);

    cBoard* m_board;
    eChipColor m_color = CHIP_EMPTY;
    bool m_crystal = false;
    cBonus* m_bonus = nullptr;
    cGameObject* m_crystalEmitter = nullptr;
    cJerker* m_jerker = nullptr;
    cChipModel* m_model = nullptr;
    std::unique_ptr<cPhysActorImpl> m_actor;
    sCell* m_cell = nullptr;
};

// The key of the chip pool: equal when colour and crystal are.
struct cChipKey {
    cChipKey(cBoard* board, eChipColor colour, bool crystal) : m_board(board), m_color(colour), m_crystal(crystal) { }

    // A new chip under the board's clip of the cells, loaded for the key.
    cChip* Create() const;
    bool operator<(const cChipKey& other) const
    {
        if (m_color != other.m_color)
            return static_cast<int>(m_color) < static_cast<int>(other.m_color);
        return !m_crystal && other.m_crystal;
    }

    cBoard* m_board;
    eChipColor m_color;
    bool m_crystal;
};

// Starts a pooled one-shot animation of a scene's template at a placement,
// under the live board's effect root, with the motion "effect"; null when
// the scene is not loaded or there is no live board.
cGameEffectAnimation* CreateAnim(const res_ptr<cSceneResource>& scene, const std::string& templateName,
                                 const cMatrix4x4& matrix);
// Switches the scene variable "filter" of an object and its whole subtree
// ("true" / "false"), keeping each one's old value in "__old_filter".
void SetFilterRec(cGameObject* object, bool on);
