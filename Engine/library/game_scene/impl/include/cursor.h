#pragma once
// cCursor: the engine's pointer cursor.  It keeps cursor models by name,
// each with a hot-spot offset, and the two saved settings
// "hardware_cursor" and "system_cursor" (whether the platform's own cursor
// stands in for a drawn one).  The game configuration adds the cursors at
// start-up; the frame calls update after the scene update and render after
// the scene is drawn.
//
//     cCursor* cursor = Singletone<cCursor>::instance();
//     cursor->add_cursor("hand", "cursor.hand");
//     cursor->add_cursor_offset("hand", cVector3d(5.f, 0.f, 0.f));
//     cursor->update(dt);
//     cursor->render();
//
// Nothing selects or shows a cursor in this system, so update and render
// leave the screen as it is; a cursor would be drawn with its own
// orthographic camera over the screen (screen_reset).  Game thread only.
#include <map>
#include <memory>
#include <string>

#include "camera.h"
#include "math_lib.h"
#include "singleton.h"

class cModelController;

class cCursor : public Singletone<cCursor> {
public:
    ~cCursor() override;

    // The camera over the screen: orthographic from (0, 0) to the screen's
    // size, near 1, far 2000, viewed from (0, 0, -1000) towards the origin.
    void screen_reset();
    // Loads the model of the named cursor (replacing an earlier one) with
    // the shader "default".
    void add_cursor(const std::string& name, const std::string& model);
    // Sets, or replaces, the hot-spot offset of the named cursor.
    void add_cursor_offset(const std::string& name, const cVector3d& offset);

    // Per-frame hooks; with no cursor selected neither does anything.
    void update(float dt);
    void render();

    // The settings (their getters and setters in the settings store).
    void GetHardwareCursor(bool& on) { on = m_hardware; }
    void SetHardwareCursor(const bool& on) { m_hardware = on; }
    void GetSystemCursor(bool& on) { on = m_system; }
    void SetSystemCursor(const bool& on) { m_system = on; }

    bool HasCursor(const std::string& name) const { return m_models.count(name) != 0; }
    // The model of a cursor, or null.
    const cModelController* GetModel(const std::string& name) const;
    // False when the cursor has no offset.
    bool GetOffset(const std::string& name, cVector3d& offset) const;
    const cCamera& GetCamera() const { return m_camera; }

private:
    friend class Singletone<cCursor>;
    cCursor();

    std::map<std::string, std::unique_ptr<cModelController>> m_models;
    std::map<std::string, cVector3d> m_offsets;
    std::string m_selected;
    cModelController* m_selectedModel = nullptr;
    bool m_shown = false;
    cCamera m_camera;
    bool m_hardware = false;
    bool m_system = false;
};
