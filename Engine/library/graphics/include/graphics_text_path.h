#pragma once
// Text along a path.
//
// Besides laying text out in lines, the text renderer can set a text along a
// polyline: each glyph is centred on the path, turned with it (unless the
// parsed text's flags hold TEXT_PATH_NO_ROTATE) and pushed forward until its
// box no longer overlaps the glyph before it (Box2D's convex-polygon overlap
// test, polygon radius 0.01).  The result is the same sParsedText record
// (quads per font page, bounding box) that cGraphicsTextBase::RenderText
// draws.
//
//     sParsedText text;
//     text.m_font = renderer->font(0);
//     text.m_flags = TEXT_ALIGN_CENTER;
//     cGraphicsTextPath::ParseText(*renderer, path, &text, L"along the road", 0);
//     renderer->RenderText(&text, sColor(1, 1, 1, 1));
//
// The path is a list of points read as consecutive segments; lengths along
// it are measured in three dimensions, directions in the xy-plane.  A glyph
// placed beyond the path's end lies on the extension of the last segment.
// The alignment bits of the parsed text's flags (and the renderer's
// inversion switch) choose where the text starts: 0 (left), path length -
// text length (right) or half of it (centred); a right or centred text whose
// laid length differs from its measured length by more than 5 % of the path
// is laid out again from the laid length, at most three more times.
//
// These are the path forms of cGraphicsTextBase's ParseText and
// GenerateTextVertices and its CreateSplineText, kept beside the renderer's
// class.  Render thread only.
#include <vector>

#include "font_resource.h"
#include "graphics_text.h"
#include "math_lib.h"
#include "resource_manager.h"

class cGraphicsTextPath {
public:
    // PrepareForParse, then, when it made parse helpers, GenerateTextVertices.
    static void ParseText(cGraphicsTextBase& renderer, const std::vector<cVector3d>& path, sParsedText* text,
                          const wchar_t* str, unsigned long flags);
    // Places the glyphs (CreateSplineText) and writes their quads into the
    // buffer PrepareForParse locked.  Fewer than two points lay nothing out.
    static void GenerateTextVertices(const cGraphicsTextBase& renderer, const std::vector<cVector3d>& path,
                                     sParsedText* text, const wchar_t* str, unsigned long flags,
                                     std::vector<cGraphicsTextBase::sParseHelper>& helpers);
    // Places the glyphs of `str` from the distance `start` along the path and
    // appends four corners per glyph (bottom-left, top-left, top-right,
    // bottom-right of its box); answers the distance reached after the last
    // glyph.  Blanks take no corners but open a gap of the font's space
    // width each after the point where the next glyph stops overlapping.
    static float CreateSplineText(const std::vector<cVector3d>& path, const wchar_t* str,
                                  res_ptr<cFontResource> font, float start, bool rotate,
                                  std::vector<cVector3d>& corners);

    // Sum of the lengths of the path's segments.
    static float PathLength(const std::vector<cVector3d>& path);
    // Sum of the widths of the characters: a blank takes the space width, a
    // character with a symbol its rectangle width x scale + left + right,
    // any other 0.
    static float TextLength(const cFontResource& font, const wchar_t* str);
    // Whether two glyph boxes (four corners each, in the order above)
    // overlap in the xy-plane.  Boxes with a side shorter than 0.01, or with
    // corners that are not finite, overlap nothing.
    static bool BoxesOverlap(const cVector3d* a, const cVector3d* b);
};
