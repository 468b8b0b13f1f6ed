// Text along a path: glyph placement along a polyline with Box2D's overlap
// test, and the quads of the placed glyphs.
#include "graphics_text_path.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log.h"

namespace {

// Lays a string out glyph by glyph along a polyline and writes the result as textured quads into a
// parsed text's vertex buffer. ParseText has the renderer prepare the text and one helper per
// texture page, then GenerateTextVertices picks a start distance, has CreateSplineText compute
// four corners per glyph, and turns those corners into vertices. Spacing comes from collision: a
// glyph slides forward until its box clears the one before it. Layout and quad writing walk the
// string separately and must skip the same characters, since only their order ties corners to
// glyphs.
constexpr wchar_t kBlank = 32;
// Radius of the two Box2D polygons.
constexpr float kPolygonRadius = 0.01f;
// Boxes with a side shorter than this are too small for a convex polygon.
constexpr float kMinBoxSide = 0.01f;
// Pushes one glyph may take before it is accepted where it is (a glyph too
// narrow for its push to move it along the path).
constexpr int kMaxPushes = 10000;

struct sPathVertex {
    float x, y, z, u, v;
};
// Quads are copied as raw bytes at pos * sizeof(sPathVertex), so padding or an extra field would
// shift every vertex after the first.
static_assert(sizeof(sPathVertex) == 20, "text vertex layout");

enum class eAlign { Left, Right, Centre };

// Inversion swaps left and right but leaves centre alone. The right flag is tested first, so it
// wins when both flags are set.
eAlign Alignment(unsigned long flags, bool invert)
{
    if (flags & TEXT_ALIGN_RIGHT)
        return invert ? eAlign::Left : eAlign::Right;
    if (flags & TEXT_ALIGN_CENTER)
        return eAlign::Centre;
    return invert ? eAlign::Right : eAlign::Left;
}

// A path of 100 and a text of 40 start at 60 for right and 30 for centre. A text longer than the
// path gives a negative start for both.
float StartDistance(eAlign align, float pathLength, float textLength)
{
    switch (align) {
    case eAlign::Right:
        return pathLength - textLength;
    case eAlign::Centre:
        return (pathLength - textLength) * 0.5f;
    case eAlign::Left:
    default:
        return 0.0f;
    }
}

// Walks the path's segments forward as the placement distance grows.
class cPathWalker {
public:
    // Keeps a reference, so the path must outlive the walker. At also needs two or more points:
    // with none, size() - 1 would wrap around.
    explicit cPathWalker(const std::vector<cVector3d>& path) : m_path(path) {}

    // The point at distance s and the segment's xy direction.  The search
    // only moves forward from the segment of the last call; past the path's
    // end the last segment's extension is used.
    void At(float s, cVector3d& point, cVector2d& direction)
    {
        const size_t segments = m_path.size() - 1;
        // Stops at the last segment so that m_segment + 1 stays a valid index. With segments of 10
        // and 5, s = 12 passes the first (covered 10) and lands 2 into the second. A negative s
        // stays on the first segment and extends it backwards.
        while (m_segment + 1 < segments) {
            const float length = (m_path[m_segment + 1] - m_path[m_segment]).Length();
            if (m_covered + length > s)
                break;
            m_covered += length;
            ++m_segment;
        }
        const cVector3d& a = m_path[m_segment];
        const cVector3d& b = m_path[m_segment + 1];
        direction = cVector2d(b.x - a.x, b.y - a.y);
        direction.Normalize();
        const float along = s - m_covered;
        point = cVector3d(a.x + along * direction.x, a.y + along * direction.y, a.z);
    }

private:
    const std::vector<cVector3d>& m_path;
    size_t m_segment = 0;
    float m_covered = 0.0f;
};

bool Finite(const cVector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The box's four corners as a Box2D polygon, bottom-right first.
bool MakePolygon(const cVector3d* corners, b2PolygonShape& shape)
{
    for (int i = 0; i < 4; ++i)
        if (!Finite(corners[i]))
            return false;
    const float side1 = cVector2d(corners[1].x - corners[0].x, corners[1].y - corners[0].y).Length();
    const float side2 = cVector2d(corners[3].x - corners[0].x, corners[3].y - corners[0].y).Length();
    // Written as negated comparisons so that a NaN length is rejected too.
    if (!(side1 >= kMinBoxSide) || !(side2 >= kMinBoxSide))
        return false;
    // Corners run bottom-left, top-left, top-right, bottom-right; reading them backwards gives
    // counter-clockwise order with y up.
    const b2Vec2 points[4] = {b2Vec2(corners[3].x, corners[3].y), b2Vec2(corners[2].x, corners[2].y),
                              b2Vec2(corners[1].x, corners[1].y), b2Vec2(corners[0].x, corners[0].y)};
    shape.Set(points, 4);
    // The overlap test counts the radii of both shapes, so boxes that merely touch, or lie within
    // about 0.02 of each other, still overlap.
    shape.m_radius = kPolygonRadius;
    return true;
}

// Erasing shifts the render items, which are indexed by texture page, so this may run only after
// the last quad is written.
void UnlockText(sParsedText* text)
{
    auto& items = text->m_render;
    items.erase(std::remove_if(items.begin(), items.end(), [](const sTextRender& r) { return r.triangles <= 0; }),
                items.end());
    text->m_vb.unlock();
}

}  // namespace

// A box that cannot become a polygon overlaps nothing, so its glyph is accepted without being
// pushed.
bool cGraphicsTextPath::BoxesOverlap(const cVector3d* a, const cVector3d* b)
{
    b2PolygonShape pa, pb;
    if (!MakePolygon(a, pa) || !MakePolygon(b, pb))
        return false;
    b2Transform identity;
    // The corners already share the path's space, so neither shape needs a transform.
    identity.SetIdentity();
    return b2TestOverlap(&pa, 0, &pb, 0, identity, identity);
}

float cGraphicsTextPath::PathLength(const std::vector<cVector3d>& path)
{
    float length = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
        length += (path[i] - path[i - 1]).Length();
    return length;
}

// An estimate from the font's widths, used to choose the first start distance; the collision
// layout may come out longer or shorter. A null string gives 0.
float cGraphicsTextPath::TextLength(const cFontResource& font, const wchar_t* str)
{
    float length = 0.0f;
    for (const wchar_t* p = str; p && *p; ++p) {
        if (*p == kBlank)
            length += float(font.GetSpaceWidth());
        else
            length += font.GetCharWidth(int(*p));
    }
    return length;
}

// Appends four corners per placed glyph to `corners` without clearing it, and returns the distance
// reached after the last one. Blanks at the end of the text do not count towards that distance.
// With no font, no string or fewer than two points it returns `start` and adds nothing.
float cGraphicsTextPath::CreateSplineText(const std::vector<cVector3d>& path, const wchar_t* str,
                                          res_ptr<cFontResource> font, float start, bool rotate,
                                          std::vector<cVector3d>& corners)
{
    float d = start;
    if (!font || !str || path.size() < 2)
        return d;
    // Made anew for each layout because a walker cannot go back to an earlier distance.
    cPathWalker walker(path);
    const float scale = font->GetScale();
    const float spaceWidth = float(font->GetSpaceWidth());
    int pendingBlanks = 0;
    bool havePrevious = false;
    cVector3d previous[4];

    for (const wchar_t* p = str; *p; ++p) {
        if (*p == kBlank) {
            ++pendingBlanks;
            continue;
        }
        const sSymbolInfo* symbol = font->GetSymbol(int(*p));
        // A character without a symbol takes no room and leaves the pending blanks as they are, so
        // blanks on both sides of it add up.
        if (!symbol)
            continue;
        const float w = float(symbol->rect.right - symbol->rect.left) * scale;
        const float h = float(symbol->rect.bottom - symbol->rect.top) * scale;
        const cVector2d local[4] = {cVector2d(-w * 0.5f + symbol->left, -h * 0.5f),
                                    cVector2d(-w * 0.5f + symbol->left, h * 0.5f),
                                    cVector2d(w * 0.5f + symbol->right, h * 0.5f),
                                    cVector2d(w * 0.5f + symbol->right, -h * 0.5f)};
        // Starts close enough to collide as a rule, then moves by quarter widths. Two glyphs 8
        // wide and 12 high with zero bearings: the first sits at 0 and leaves d = 4; the second
        // tries 4, 6 and 8, which overlap or touch, and settles at 10.
        float s = d + symbol->left;
        cVector3d box[4];
        for (int pushes = 0;; ++pushes) {
            cVector3d point;
            cVector2d dir;
            walker.At(s, point, dir);
            // The unit direction serves as cosine and sine; 1 and 0 keep the glyph upright.
            const float c = rotate ? dir.x : 1.0f;
            const float sn = rotate ? dir.y : 0.0f;
            for (int k = 0; k < 4; ++k)
                box[k] = cVector3d(point.x + local[k].x * c - local[k].y * sn,
                                   point.y + local[k].x * sn + local[k].y * c, point.z);
            if (p == str)
                break;  // the text's first character is never pushed
            if (pushes >= kMaxPushes) {
                LOG_ERROR("text along a path: glyph %d cannot be moved clear of the one before it", int(*p));
                break;
            }
            if (havePrevious && BoxesOverlap(previous, box)) {
                const float pushed = s + w * 0.25f;
                // Equal when w is 0, or when the step is lost to float rounding, as with 0.025
                // added to 1000000.
                if (pushed == s)
                    break;  // too narrow to move: accepted where it is
                s = pushed;
                continue;
            }
            // Blanks are added only once the glyph is clear, so they widen the gap instead of
            // being absorbed by the pushes. The new position is tested again.
            if (pendingBlanks > 0) {
                s += float(pendingBlanks) * spaceWidth;
                pendingBlanks = 0;
                continue;
            }
            break;
        }
        // Leaving the loop through a break on an overlap can leave blanks unspent; they must not
        // move the next glyph.
        pendingBlanks = 0;
        corners.insert(corners.end(), box, box + 4);
        std::copy(box, box + 4, previous);
        havePrevious = true;
        // Half the shorter side is a deliberately small advance; the pushes of the next glyph
        // supply the rest.
        d = s + std::min(w, h) * 0.5f + symbol->right;
    }
    return d;
}

void cGraphicsTextPath::GenerateTextVertices(const cGraphicsTextBase& renderer, const std::vector<cVector3d>& path,
                                             sParsedText* text, const wchar_t* str, unsigned long,
                                             std::vector<cGraphicsTextBase::sParseHelper>& helpers)
{
    if (!text)
        return;
    if (path.size() < 2 || !text->m_font || !str) {
        UnlockText(text);  // nothing placed: every render item goes
        return;
    }
    const cFontResource& font = *text->m_font;
    text->m_bbox.Reset();
    const float pathLength = PathLength(path);
    const float textLength = TextLength(font, str);
    const eAlign align = Alignment(text->m_flags, renderer.IsInvertHorizontal());
    const bool rotate = (text->m_flags & TEXT_PATH_NO_ROTATE) == 0;

    float start = StartDistance(align, pathLength, textLength);
    std::vector<cVector3d> corners;
    float end = CreateSplineText(path, str, text->m_font, start, rotate, corners);
    // Left-aligned text and text that does not fit start at 0 or below and keep their first
    // layout.
    if (start > 0.0f) {
        float laid = end - start;
        for (int again = 0; again < 3; ++again) {
            // Example, centred: path 200 and estimate 80 start at 60. If the glyphs take 104, the
            // difference of 24 exceeds 10, so the text is laid again from (200 - 104) / 2 = 48.
            if (std::fabs(laid - textLength) <= 0.05f * pathLength)
                break;
            // CreateSplineText appends, so the corners of the rejected layout have to go first.
            corners.clear();
            start = StartDistance(align, pathLength, laid);
            end = CreateSplineText(path, str, text->m_font, start, rotate, corners);
            laid = end - start;
            if (!(start > 0.0f))
                break;
        }
    }

    // The quads, in text order, on their pages' reserved slots.
    uint8_t* vertices =
        text->m_vb.size() ? static_cast<uint8_t*>(text->m_vb.lock(0, text->m_vb.size(), LOCK_WRITE)) : nullptr;
    size_t next = 0;
    for (const wchar_t* p = str; *p && next + 4 <= corners.size(); ++p) {
        if (*p == kBlank)
            continue;
        const sSymbolInfo* symbol = font.GetSymbol(int(*p));
        if (!symbol)
            continue;
        const cVector3d* c = &corners[next];
        // Advanced before the page and slot checks, so a glyph that is not drawn still uses up its
        // corners and later glyphs keep theirs.
        next += 4;
        if (symbol->tex_id < 0 || size_t(symbol->tex_id) >= helpers.size() ||
            size_t(symbol->tex_id) >= text->m_render.size())
            continue;
        cGraphicsTextBase::sParseHelper& h = helpers[size_t(symbol->tex_id)];
        // pos and end count vertices, with end exclusive: each page fills only its own range of
        // the shared buffer.
        if (!vertices || h.pos + 4 > h.end || h.pos + 4 > text->m_vb.size())
            continue;  // no slot reserved for it
        const sRect& r = symbol->rect;
        const float u0 = float(r.left) * h.inv_width, u1 = float(r.right) * h.inv_width;
        const float vTop = float(r.top) * h.inv_height, vBottom = float(r.bottom) * h.inv_height;
        // Corners 0 and 3 are the lower ones and take the bottom of the symbol's rectangle.
        const sPathVertex quad[4] = {{c[0].x, c[0].y, 0.0f, u0, vBottom},
                                     {c[1].x, c[1].y, 0.0f, u0, vTop},
                                     {c[2].x, c[2].y, 0.0f, u1, vTop},
                                     {c[3].x, c[3].y, 0.0f, u1, vBottom}};
        std::memcpy(vertices + size_t(h.pos) * sizeof(sPathVertex), quad, sizeof quad);
        h.pos += 4;
        // Pages whose count is still 0 at the end lose their render item in UnlockText.
        text->m_render[size_t(symbol->tex_id)].triangles += 2;
        for (int k = 0; k < 4; ++k)
            text->m_bbox.Update(c[k]);
    }
    UnlockText(text);
}

void cGraphicsTextPath::ParseText(cGraphicsTextBase& renderer, const std::vector<cVector3d>& path,
                                  sParsedText* text, const wchar_t* str, unsigned long flags)
{
    std::vector<cGraphicsTextBase::sParseHelper> helpers;
    // PrepareForParse has to come first, since it supplies the helpers that quad writing depends
    // on; if it fails or yields none, no glyph is laid out.
    if (renderer.PrepareForParse(text, str, helpers, flags) && !helpers.empty())
        GenerateTextVertices(renderer, path, text, str, flags, helpers);
}
