#pragma once
// cSelectionFrame: the marker over the chip the player selected.  The game
// field makes one when it is attached to its board ("selection_frame", a
// child of the board, built from the scene "corner_border") and sets it
// through its selection; the frame follows the selected chip, wobble and
// all, at the selection frame's depth, takes the chip's crystal trail
// colour on its child "emitter_parent", plays "emitter" (looping) and then
// "show_check" with the click "button_click" when a chip is selected, and
// hides when the selection is cleared.
//
//     cSelectionFrame* frame = new cSelectionFrame("selection_frame", board);
//     frame->Set(cell);             // shown over the cell's chip
//     frame->Set(nullptr);          // hidden
//
// Without "corner_border" the frame is an empty object (a selection still
// clicks).  Game thread only.
#include <string>

#include "game_object.h"

struct sCell;

class cSelectionFrame : public cGameObject {
public:
    cSelectionFrame(const std::string& name, cGameObject* parent);

    // Selects a cell, or with null clears the selection.
    void Set(sCell* cell);
    // Onto the selected chip, when there is one.
    void UpdatePosition();
    // UpdatePosition, then the object.
    void Update(float dt) override;

    sCell* GetCell() const { return m_cell; }

protected:
    ~cSelectionFrame() override;

private:
    sCell* m_cell = nullptr;
};
