#pragma once
// cTextRender: the render component that shows one text with a bitmap font
// of the text renderer (cGraphicsText).  Every object type that shows text
// keeps one as a member ("text", "textedit", "editbox", "system_text", the
// text buttons, check boxes and menu items), points its render slot at it
// and registers the text properties on itself with the setters below as
// targets:
//
//     class cMyLabel : public cGameObject {
//         cTextRender m_text;
//     public:
//         cMyLabel(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
//         {
//             SetRender(&m_text);
//             m_text.set_object(this);
//             properties().RegisterFunctions<cTextRender, std::wstring>("text", &m_text, nullptr,
//                                                                       &cTextRender::OnSetText);
//             properties().RegisterFunctions<cTextRender, int>("font_id", &m_text, nullptr,
//                                                              &cTextRender::OnSetFontID);
//         }
//         ~cMyLabel() override { SetRender(nullptr); }
//     };
//
// The text is literal ("text") or localised by key ("text_id", read again
// when the language changes).  It is laid out in a box: the bounding box of
// a model (SetModel) or, without one, the screen.  The layout is rebuilt
// only when something changed, at the next draw.  Alignment letters: the
// first selects the horizontal placement ("c" centre, "r" right, anything
// else left), the second the vertical one ("c" centre, "t" top, anything
// else the default: the last line on the box's bottom).  A text may instead
// run along a polyline ("spline": x y z triples in the object's units),
// with its letters turned along it or kept upright.  Text that does not fit
// the box can be handed on (SetOnOverflow with SetOverflowHide) or ended
// with three dots ("short_text").  The object's bounding box follows the
// laid-out text and the component answers ray hits for the object.
//
// Until a font id is set the component lays out and draws nothing.  Game
// thread only.
#include <string>
#include <vector>

#include "callback.h"
#include "collision.h"
#include "graphics_text.h"
#include "model_controller.h"
#include "object_render.h"

class cTextRender : public cEmptyRender, public cCollisionInterface {
public:
    // Alignment code bits (the layout flags of the text renderer).
    enum : int {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_HORIZONTAL_MASK = 3,
        ALIGN_TOP = 4,
        ALIGN_VCENTER = 12,
        ALIGN_VERTICAL_MASK = 12,
    };
    // Layout options ORed into the layout flags.
    enum : int {
        OPTION_HIDE_OVERFLOW = 0x100,  // lines below the box become the overflow text
        OPTION_UPRIGHT_LETTERS = 0x200, // letters along a spline stay upright
    };

    cTextRender();
    ~cTextRender() override;

    // --- Animation interface: only the appear counter plays (the named
    // animation controls do nothing) ------------------------------------------------------
    // Remembers the object, becomes its collision shape and registers
    // "appear_text", "anim_text", "anim_restart" and "short_text" on it.
    void set_object(cGameObject* object) override;
    // True while the appear counter runs ("anim_text" and "appear_text" on).
    bool is_animation_playing() const override;
    const cModelControllerBase* model() const override { return &m_model; }
    sParsedText* text() override { return &m_parsed; }
    const cMatrix4x4& text_offset() const override { return m_offset; }
    const cBoundingBox& text_origin() const override { return m_box; }
    // The language changed: a text given by key is read again, the font of
    // the font id is looked up again.
    void ResetLocalization() override;

    // Lays the text out when needed, then draws it.
    void Render() override;
    // The appear counter.
    void Update(float dt) override;
    // The named model's box becomes the text box (an unknown model changes
    // nothing).
    void SetModel(const std::string& name) override;

    // --- Picking (in the object's local space) -------------------------------------------
    const cBoundingBox& bbox() const override { return m_box; }
    bool IsRayIntersect(const cRay& ray) const override;
    // The hit relative to the ray's origin (not the absolute point).
    bool GetIntersection(const cRay& ray, cVector3d& point) const override;

    // --- Property setters -------------------------------------------------------------------
    void OnSetText(const std::wstring& text);
    void OnSetTextID(const std::string& key);
    void OnSetFontID(const int& id);
    void OnSetAligment(const std::string& letters);
    void OnSetShortText(const bool& on);
    void OnSetReplaceMissingCharacters(const bool& on);
    void OnSetRotateLetters(const bool& on);
    void OnSetSpline(const std::string& numbers);
    void OnRestartAnimation(const bool& unused);

    // Called after every layout with the text that did not fit (empty when
    // all of it did).
    void SetOnOverflow(const cCallback<const std::wstring&>& callback) { m_onOverflow = callback; }
    void SetOverflowHide(bool hide);

    // Rebuilds the layout now when something changed since the last one.
    void UpdateLayout();

    // The box of the laid-out text (in the text box's frame).
    const cBoundingBox& bboxParsedText() const { return m_parsed.m_bbox; }
    const std::wstring& GetText() const { return m_text; }
    int GetFontID() const { return m_fontId; }
    int GetAlignment() const { return m_alignment; }
    int GetOptions() const { return m_options; }
    bool IsDirty() const { return m_dirty; }
    bool IsShortText() const { return m_shortText; }
    int GetAppearCounter() const { return m_appearCounter; }
    const std::vector<cVector3d>& GetSplinePoints() const { return m_spline; }

    // The alignment code of alignment letters.
    static int ParseAlignment(const std::string& letters);

private:
    void MarkDirty();
    void RestartAppear();

    cModelController m_model;
    cBoundingBox m_box;
    cMatrix4x4 m_offset;
    int m_fontId = -1;
    std::wstring m_text;
    sParsedText m_parsed;
    int m_alignment = 0;
    bool m_dirty = false;
    bool m_appearText = false;
    bool m_animText = false;
    int m_appearCounter = 0;
    float m_appearTimer = 0.05f;
    bool m_shortText = false;
    bool m_replaceMissing = false;
    int m_options = 0;
    std::string m_textId;
    std::vector<cVector3d> m_spline;
    cCallback<const std::wstring&> m_onOverflow;
};
