#pragma once
// ciOSAd ("ad"): a rectangle of a screen where the platform shows an
// advertising banner while the screen that holds it is at work and in
// front.  The banner is asked for once the object's "working" motion plays
// in a frame in which the input pass reached the object; it is hidden when
// the "disappear" motion plays, when input no longer reaches the object and
// the top of the modal stack is not one of its ancestors, and when the
// object goes.  The rectangle is the object's world position (x, y) and the
// stored values "ad_width" and "ad_height" (pixels).
//
//     <ad name="banner" local="1 0 0 0 1 0 0 0 1 0 430 0" ad_width="320" ad_height="50"/>
//
// Each object takes a new banner id at every PostLoad (the first is 1 in the
// process).
#include <string>

#include "game_object.h"
#include "model_render.h"

class ciOSAd : public cGameObject {
public:
    static const char sm_typeKey[];  // "ad"
    ciOSAd(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    void PostLoad() override;
    bool DoProcessInput() override;
    void Update(float dt) override;

    int GetAdId() const { return m_adId; }
    bool IsShown() const { return m_shown; }
    sRect GetRect() const { return sRect(m_x, m_y, m_width, m_height); }

protected:
    ~ciOSAd() override;

private:
    void Hide();

    cModelRender m_render;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_adId = 0;
    bool m_shown = false;
    bool m_reached = false;
};
