#pragma once
// Screen orientation handling of the graphics device.
//
// The handler turns the application's orientation (an enOrientation value:
// 1 and 2 landscape, 4 and 8 portrait) into
//   - the rotation folded into every projection (the final matrix,
//     projection x final is what the device uses),
//   - a texture rotation that render-target textures put in front of their
//     texture matrices,
//   - in the game's handler, an aspect correction for portrait.
// The device owns one handler and re-applies it at every frame start (for
// the screen) and on every render-target change (for a texture target or
// the screen).
#include "math_lib.h"

class OrientationHandlerBase {
public:
    OrientationHandlerBase() = default;
    virtual ~OrientationHandlerBase() = default;

    // Recomputes the matrices for orientation `o` on the screen
    // (`toRenderTarget` false) or on an off-screen target.  Nothing changes
    // when both equal the last update.  A switch between landscape and
    // portrait is refused (the current orientation stays) when
    // CanChangeOrientation answers false.
    virtual void UpdateOrientation(int o, bool toRenderTarget);
    virtual bool CanChangeOrientation() { return true; }

    const cMatrix4x4& GetRotation() const { return m_rotation; }
    const cMatrix4x4& GetTextureRotation() const { return m_textureRotation; }
    const cMatrix4x4& GetScale() const { return m_scale; }
    // rotation x scale.
    const cMatrix4x4& GetFinal() const { return m_final; }
    int GetOrientation() const { return m_orientation; }
    bool IsRenderTarget() const { return m_renderTarget; }

protected:
    // Steps shared by every handler: answers false when nothing is to be
    // done; otherwise stores the (possibly kept) orientation and the target
    // flag, resets the rotation and answers true with `o` updated.
    bool BeginUpdate(int& o, bool toRenderTarget);

    cMatrix4x4 m_rotation;
    cMatrix4x4 m_textureRotation;
    cMatrix4x4 m_scale;
    cMatrix4x4 m_final;
    int m_orientation = 0;
    bool m_renderTarget = false;
};

// The game's handler: a fixed rotation per orientation, and for portrait
// orientations a scale that corrects the aspect of the screen viewport
// (x by height / width, y by width / height).
class OrientationHandler : public OrientationHandlerBase {
public:
    void UpdateOrientation(int o, bool toRenderTarget) override;
};

// A phone's surface is portrait, so a landscape picture is turned onto it.
// A window opened wider than tall (a desktop's) already is landscape: with
// this switch on, landscape orientations draw to such a screen unturned
// (off by default; the game's start-up turns it on).
void SetLandscapeWindowsUpright(bool upright);
