#pragma once
// cGameSlider, the scene object type "slider": an integer value between a
// minimum and a maximum, set by dragging the child marked "object"="button"
// (the thumb) along the child marked "object"="tracker" (the track), shown
// by the thumb's place and by the slider's "fill" motion and animation, and
// reported through "on_change" (called with the slider).
//
//     <slider name="volume" min="0" max="100" cur="50" release_snd="slider_release">
//       <object name="track" object="tracker" model="ui.track"/>
//       <button name="thumb" object="button" model="ui.thumb"/>
//     </slider>
//
// Properties: "min", "max", "cur" (every setting of "cur" calls
// "on_change", also with the same value; "min" and "max" apply the value
// again), "vertical" (the track runs along y; its lower end is the
// maximum), "release_snd" (played when a drag ends).  A drag starts on a
// press over the thumb or the track and ends when the pointer is let go;
// while it lasts the slider alone takes input (it is modal) and the value
// follows the pointer along the track, kept within the range.
#include <string>

#include "game_object.h"
#include "model_render.h"
#include "scene_services.h"

class cGameSlider : public cGameObject {
public:
    static const char sm_typeKey[];  // "slider"
    cGameSlider(const std::string& name, cGameObject* parent);

    // Finds the thumb and the track and measures the track.
    void PostLoad() override;
    void PreProcessInput() override;
    // The drag; answers false.
    bool DoProcessInput() override;
    const char* GetType() const override;

    // The value within the range; the thumb and the fill follow, and
    // "on_change" is called (not again from inside its own handler).
    void OnSetCur(const int& value);
    void OnGetCur(int& value);
    void OnSetMin(const int& value);
    void OnSetMax(const int& value);
    void OnSetSnd(const std::string& name);

    int GetValue() const { return m_value; }
    bool IsDragging() const { return m_dragging; }
    cGameObject* GetButton() const { return m_button; }
    cGameObject* GetTracker() const { return m_tracker; }

protected:
    ~cGameSlider() override;

private:
    // (v - minimum) / (maximum - minimum), 0 for an empty range.
    float Fraction(int v) const;

    cCallback<cGameObject*>& m_onChange;
    cModelRender m_render;
    cGameObject* m_tracker = nullptr;
    cGameObject* m_button = nullptr;
    cVector3d m_start;
    cVector3d m_length;
    cVector3d m_buttonOffset;
    bool m_changing = false;
    int m_value = 0;
    int m_min = 0;
    int m_max = 100;
    cBoundingBox m_trackerBox;
    bool m_vertical = false;
    bool m_dragging = false;
    cSoundRef m_releaseSound;
};
