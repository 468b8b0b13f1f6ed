#pragma once
// cTotemBoard: turns the colours of the player's matches into totem
// actions.  The field reports every match colour; the totem board queues
// them and, between the totems' animations, prepares the totem of a matched
// colour, fires (activates) the prepared totem when its colour is matched
// again, and hides it when another colour comes or when it has fired as
// often as its level allows (twice from level 3 on, else once).  It owns
// the seven totems (cTotem), made under the board's "totem_place", and is a
// member of the level form, which sets it up, resets and stops it and
// updates it every frame, and the field's totem part (sFieldParts), which
// the matcher tells the colours.  In puzzle levels the totems take no part.
//
//     totems.Init(board);                 // the board's constructor
//     totems.Run();                       // a level starts: levels reloaded
//     totems.OnMatch3(CHIP_RED);          // the field, after a match
//     totems.Update(dt);                  // every frame
//     totems.Deactivate();                // the level ends
//
// Of a burst of matches only the last colour survives the queue, unless an
// older one is the prepared colour or is matched twice in a row.  Game
// thread only.
#include <deque>
#include <memory>
#include <vector>

#include "chip_color.h"
#include "field_parts.h"

class cBoard;
class cGameObject;
class cTexture;
class cTotem;

class cTotemBoard : public iFieldTotems {
public:
    // The help marked as shown once a totem was prepared.
    static const char kTotemHelpId[];  // "tutor_totem"

    // Inactive, without board, panel or totems.
    cTotemBoard();
    ~cTotemBoard() override;
    cTotemBoard(const cTotemBoard&) = delete;
    cTotemBoard& operator=(const cTotemBoard&) = delete;

    // Finds "totem_place" below the board, makes the seven totems, loads
    // each at the active player's level of it, then Reset.
    void Init(cBoard* board);
    // A level starts: every totem loaded again at its current level, then
    // Reset.
    void Run();
    // Active; every totem hidden at once; the queue emptied; nothing
    // prepared; in a puzzle level the small pictures are put away.
    void Reset();
    // The prepared totem (if any) hidden with its animation, the queue
    // emptied; inactive.
    void Deactivate();
    // The panel plays "show_big_totem" and is left at its end: the small
    // pictures are put away.
    void HideTotemPictures();

    // A match of that colour (a cascade's, or the board's cheat keys).
    void OnMatch3(eChipColor colour) override;
    // A swap that matched at both of its cells: the second colour when its
    // totem is the prepared one, else the first (when it is a colour), else
    // the second.
    void OnMatch3(eChipColor first, eChipColor second) override;

    // Between the totems' animations: hides a totem that is done, or
    // handles the queue's next colour.
    void Update(float dt);
    // Handles one colour (CHIP_EMPTY: none): activates the prepared totem
    // of that colour, hides a prepared totem of another colour or one that
    // is done, prepares the totem of the colour when none is prepared.
    void ProcessQueue(eChipColor colour);

    // Makes a totem of the kind under the panel (under the board without
    // one) and joins it: it enters the table at its colour.
    template <class T>
    T* CreateTotem()
    {
        T* totem = new T("totem", Parent());
        totem->Init(this, m_movieTexture);
        return totem;
    }
    // The table entry of a colour (totems call it from their Init).
    void SetTotem(eChipColor colour, cTotem* totem);

    // How often a totem of that level fires per preparation.
    static int Needed(int level) { return level >= 3 ? 2 : 1; }

    cBoard* GetBoard() const { return m_board; }
    cGameObject* GetTotemPanel() const { return m_panel; }
    // The totem of a colour 0..6, or null.
    cTotem* GetTotem(eChipColor colour) const;
    eChipColor GetPrepared() const { return m_prepared; }
    const std::deque<eChipColor>& GetQueue() const { return m_queue; }
    bool IsActive() const { return m_active; }

private:
    cGameObject* Parent() const;
    bool IsPuzzle() const;
    // The totem of the prepared colour, or null.
    cTotem* Prepared() const;
    // Each totem at the active player's level of it.
    void LoadLevels();
    void Queue(eChipColor colour);

    cBoard* m_board = nullptr;
    cGameObject* m_panel = nullptr;
    std::vector<cTotem*> m_totems;
    eChipColor m_prepared = CHIP_EMPTY;
    std::deque<eChipColor> m_queue;
    std::shared_ptr<cTexture> m_movieTexture;
    bool m_active = false;
};
