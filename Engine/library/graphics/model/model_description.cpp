// The text form of gscene descriptions (see gscene_writer.h) and the
// modelwriter tool.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gscene_writer.h"
#include "log.h"
#include "text_description.h"

namespace {

// Turns the text form of a gscene description into source records and, through the functions at
// the end, into gscene bytes. The parser handles one statement at a time: the first word picks the
// handler, and "model", "motion" and "collision" open a block that receives the statements after
// them. Within a model, triangles, quads and textures go to the latest material and keys to the
// latest morph channel, so the order of the text matters. Names of bones and parent frames must be
// declared before use. The first failing statement ends the parse, and the caller gets an empty
// result.
class cDescriptionParser : public cTextDescription {
public:
    // Records are written straight into out while parsing, so it has to outlive the parser.
    cDescriptionParser(sGSceneSource& out, std::string* error)
        : cTextDescription("model description", error), m_out(out)
    {
    }

private:
    enum enBlock { BLOCK_NONE, BLOCK_MODEL, BLOCK_MOTION, BLOCK_COLLISION };

    // Reads from word number from to the end of the statement. No words at all is a success with
    // an empty list, so callers that need numbers test for that; on failure out holds the numbers
    // read so far.
    bool Floats(size_t from, std::vector<float>& out)
    {
        out.clear();
        for (size_t i = from; i < m_words.size(); ++i) {
            float v;
            if (!Float(i, v))
                return false;
            out.push_back(v);
        }
        return true;
    }
    // Stops at the first bad number, leaving the components before it already set. Callers check
    // beforehand that the statement has enough words.
    bool Vec3(size_t i, cVector3d& v) { return Float(i, v.x) && Float(i + 1, v.y) && Float(i + 2, v.z); }
    bool Vec4(size_t i, cVector4d& v)
    {
        return Float(i, v.x) && Float(i + 1, v.y) && Float(i + 2, v.z) && Float(i + 3, v.w);
    }
    // Both limits count the keyword itself, while the message leaves it out: Words(2, 3) accepts
    // one or two words after the keyword and reports "1 to 2".
    bool Words(size_t min, size_t max)
    {
        if (m_words.size() < min || m_words.size() > max)
            return Fail("%s: %zu words where %zu to %zu are expected", m_words[0].c_str(), m_words.size() - 1,
                        min - 1, max - 1);
        return true;
    }
    // Lists of triples / quadruples.
    template <class V>
    bool Tuples(size_t from, size_t per, std::vector<V>& out)
    {
        // The numbers are read into a local list, so out stays as it was unless the whole
        // statement is good.
        std::vector<float> f;
        if (!Floats(from, f))
            return false;
        // With per = 3, six numbers make two triples, while seven are refused because 7 % 3 is 1.
        if (f.empty() || f.size() % per != 0)
            return Fail("%s: %zu numbers, not a non-empty multiple of %zu", m_words[0].c_str(), f.size(), per);
        // A repeated statement replaces the earlier list and does not add to it.
        out.clear();
        for (size_t i = 0; i < f.size(); i += per) {
            V v;
            for (size_t c = 0; c < per; ++c)
                v[static_cast<int>(c)] = f[i + c];
            out.push_back(v);
        }
        return true;
    }
    // "uv", "uv1".."uv8": the set count (1..8), 0 when the word is not one.
    static uint32_t UvSets(const std::string& w)
    {
        if (w == "uv")
            return 1;
        // "uv3" gives '3' - '0' = 3 sets; "uv0", "uv9" and "uv12" give 0 and count as unknown
        // words.
        if (w.size() == 3 && w[0] == 'u' && w[1] == 'v' && w[2] >= '1' && w[2] <= '8')
            return static_cast<uint32_t>(w[2] - '0');
        return 0;
    }
    bool Address(size_t i, uint32_t& v)
    {
        if (m_words[i] == "repeat") {
            v = kTextureAddressRepeat;
            return true;
        }
        if (m_words[i] == "clamp") {
            v = kTextureAddressClamp;
            return true;
        }
        // Any other word must be a number, which is stored as the addressing value itself.
        return Uint(i, v);
    }

    // Valid only after a "model" statement, which BLOCK_MODEL guarantees. The reference must not
    // be held across the start of another model, as the list may move its elements.
    sSourceModel& Model() { return m_out.models.back(); }

    bool NeedBlock(enBlock b, const char* what)
    {
        if (m_block != b)
            return Fail("\"%s\" belongs in a %s block", m_words[0].c_str(), what);
        return true;
    }

    // The result is the position in declaration order, the number frames store for their bone, or
    // -1. The "bone" statement refuses duplicates, so a name has one answer.
    int FindBone(const std::string& name)
    {
        const auto& bones = Model().skeleton.bones;
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    int FindFrame(const std::string& name)
    {
        const auto& frames = Model().skeleton.frames;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    bool Statement() override
    {
        // Block openers are tried first, then "keytimes" and "triangle", which more than one kind
        // of block accepts, and only then the handler of the open block. A keyword used here never
        // reaches those handlers.
        const std::string& k = m_words[0];
        if (k == "model") {
            if (!Words(2, 2))
                return false;
            m_out.models.emplace_back();
            Model().name = m_words[1];
            m_block = BLOCK_MODEL;
            // Each model chooses its own layout, so the lock set by the previous model's vertices
            // is lifted.
            m_layoutFixed = false;
            return true;
        }
        if (k == "motion") {
            if (!Words(2, 2))
                return false;
            m_out.motions.emplace_back();
            m_out.motions.back().name = m_words[1];
            m_block = BLOCK_MOTION;
            return true;
        }
        if (k == "collision") {
            if (!Words(2, 3))
                return false;
            if (m_words.size() == 3 && m_words[2] != "polygon")
                return Fail("collision: \"%s\" is not \"polygon\"", m_words[2].c_str());
            m_out.collisions.emplace_back();
            m_out.collisions.back().name = m_words[1];
            // The optional third word was checked above, so its presence alone means polygon.
            m_out.collisions.back().polygon = m_words.size() == 3;
            m_block = BLOCK_COLLISION;
            return true;
        }
        // Equal neighbours are allowed: 0 0.5 0.5 1 passes, while 0 1 0.5 fails at key time 2,
        // counted from 0. The list replaces one given earlier in the same block.
        if (k == "keytimes") {
            std::vector<float> t;
            if (!Floats(1, t))
                return false;
            // Animators blend between neighbouring key times: they run forwards.
            for (size_t i = 1; i < t.size(); ++i)
                if (t[i] < t[i - 1])
                    return Fail("keytimes: key time %zu (%g) comes before the one ahead of it (%g)", i, t[i],
                                t[i - 1]);
            if (m_block == BLOCK_MODEL)
                Model().key_times = t;
            else if (m_block == BLOCK_MOTION)
                m_out.motions.back().key_times = t;
            else
                return Fail("keytimes belong in a model or motion block");
            return true;
        }
        if (k == "triangle") {
            uint32_t a, b, c;
            // The word count is tested first, so the number reads stay within the statement. The
            // limit of 65535 makes the casts to 16 bits below lossless.
            if (!Words(4, 4) || !Uint(1, a, 65535) || !Uint(2, b, 65535) || !Uint(3, c, 65535))
                return false;
            std::vector<uint16_t>* list = nullptr;
            if (m_block == BLOCK_MODEL) {
                // A model that never says "material" still gets one, opened by its first triangle.
                if (Model().materials.empty())
                    Model().materials.emplace_back();
                list = &Model().materials.back().triangles;
            } else if (m_block == BLOCK_COLLISION) {
                list = &m_out.collisions.back().indices;
            } else {
                return Fail("triangle belongs in a model or collision block");
            }
            list->push_back(static_cast<uint16_t>(a));
            list->push_back(static_cast<uint16_t>(b));
            list->push_back(static_cast<uint16_t>(c));
            return true;
        }
        if (m_block == BLOCK_MOTION)
            return MotionStatement();
        if (m_block == BLOCK_COLLISION)
            return CollisionStatement();
        if (m_block == BLOCK_MODEL)
            return ModelStatement();
        // Reached only while no block has been opened yet.
        return Fail("\"%s\" before any model, motion or collision", k.c_str());
    }

    bool MotionStatement()
    {
        const std::string& k = m_words[0];
        sSourceMotion& m = m_out.motions.back();
        // Each component keeps its own list, and the counts are not compared with the key times
        // here.
        if (k == "position")
            return Tuples(1, 3, m.positions);
        if (k == "rotation")
            return Tuples(1, 4, m.rotations);
        if (k == "scale")
            return Tuples(1, 3, m.scales);
        if (k == "color")
            return Tuples(1, 4, m.colors);
        return Fail("\"%s\" is not a motion statement", k.c_str());
    }

    bool CollisionStatement()
    {
        const std::string& k = m_words[0];
        if (k == "point") {
            cVector3d p;
            if (!Words(4, 4) || !Vec3(1, p))
                return false;
            // Points add up over statements, unlike the motion lists, and their order gives the
            // numbers that "triangle" uses.
            m_out.collisions.back().points.push_back(p);
            return true;
        }
        return Fail("\"%s\" is not a collision statement", k.c_str());
    }

    bool ModelStatement()
    {
        const std::string& k = m_words[0];
        sSourceModel& m = Model();
        if (k == "layout") {
            // The layout decides how many numbers a vertex statement has, so it cannot change once
            // vertices exist.
            if (m_layoutFixed)
                return Fail("layout after the first vertex");
            // Starts from the defaults, so a second layout statement replaces the first entirely.
            sModelLayout layout;
            // "position" is accepted but changes nothing, since a vertex always has one. When
            // several uv words are given, the last one wins.
            for (size_t i = 1; i < m_words.size(); ++i) {
                const std::string& w = m_words[i];
                if (w == "declared")
                    layout.declared = true;
                else if (w == "normal")
                    layout.normal = true;
                else if (w == "color")
                    layout.color = true;
                else if (w == "position")
                    continue;
                else if (UvSets(w) != 0)
                    layout.texcoord_sets = UvSets(w);
                else
                    return Fail("layout: \"%s\" is not a vertex component", w.c_str());
            }
            m.layout = layout;
            return true;
        }
        if (k == "vertex") {
            m_layoutFixed = true;
            const sModelLayout& l = m.layout;
            // With a normal, a colour and two texture coordinate sets, this is 3 + 3 + 4 + 2 * 2 =
            // 14 numbers. The exact match here is what lets the reads below go without bounds
            // checks.
            const size_t need = 3 + (l.normal ? 3 : 0) + (l.color ? 4 : 0) + 2 * l.texcoord_sets;
            if (m_words.size() - 1 != need)
                return Fail("vertex: %zu numbers where the layout takes %zu", m_words.size() - 1, need);
            sSourceVertex v;
            // i walks over the words in the fixed order position, normal, colour, texture
            // coordinates, whatever order the layout statement named them in.
            size_t i = 1;
            if (!Vec3(i, v.position))
                return false;
            i += 3;
            if (l.normal) {
                if (!Vec3(i, v.normal))
                    return false;
                i += 3;
            }
            if (l.color) {
                // Colours are whole numbers from 0 to 255, not fractions.
                for (int c = 0; c < 4; ++c) {
                    uint32_t b;
                    if (!Uint(i++, b, 255))
                        return false;
                    v.color[c] = static_cast<uint8_t>(b);
                }
            }
            for (uint32_t s = 0; s < l.texcoord_sets; ++s) {
                if (!Float(i, v.uv[s].x) || !Float(i + 1, v.uv[s].y))
                    return false;
                i += 2;
            }
            m.vertices.push_back(v);
            return true;
        }
        if (k == "material") {
            if (!Words(1, 1))
                return false;
            // Following triangles, quads, slices and textures go to this material until the next
            // one is opened.
            m.materials.emplace_back();
            return true;
        }
        if (k == "quad")
            return Quad();
        if (k == "slice")
            return Slice();
        if (k == "texture") {
            // Three words mean one addressing mode without the other. They pass the range check,
            // so they are caught here with a message of their own.
            if (!Words(2, 4) || m_words.size() == 3)
                return m_words.size() == 3 ? Fail("texture: give both addressing modes or none") : false;
            if (m.materials.empty())
                return Fail("texture before any material");
            sSourceTexture t;
            t.name = m_words[1];
            // Without modes, the texture keeps the defaults of sSourceTexture.
            if (m_words.size() == 4 && (!Address(2, t.address_u) || !Address(3, t.address_v)))
                return false;
            m.materials.back().textures.push_back(t);
            return true;
        }
        if (k == "animation") {
            if (!Words(5, 7))
                return false;
            sSourceAnimationSet s;
            s.name = m_words[1];
            if (!Float(2, s.start) || !Float(3, s.end) || !Float(4, s.length))
                return false;
            // Flags may come in either order, and naming one twice has no further effect.
            for (size_t i = 5; i < m_words.size(); ++i) {
                if (m_words[i] == "loop")
                    s.flags |= ANIMATION_SET_LOOPED;
                else if (m_words[i] == "stepped")
                    s.flags |= ANIMATION_SET_STEPPED;
                else
                    return Fail("animation: \"%s\" is neither \"loop\" nor \"stepped\"", m_words[i].c_str());
            }
            m.animation_sets.push_back(s);
            return true;
        }
        if (k == "morph") {
            if (!Words(2, 2))
                return false;
            sSourceMorphChannel ch;
            const std::string& w = m_words[1];
            if (w == "position")
                ch.element = MORPH_ELEMENT_POSITION;
            else if (w == "normal")
                ch.element = MORPH_ELEMENT_NORMAL;
            else if (UvSets(w) != 0)
                ch.element = MORPH_ELEMENT_TEXCOORD1 + UvSets(w) - 1;
            else
                return Fail("morph: \"%s\" is not position, normal or uv1..uv8", w.c_str());
            m.morph_channels.push_back(ch);
            return true;
        }
        if (k == "key") {
            if (m.morph_channels.empty())
                return Fail("key before any morph channel");
            std::vector<float> values;
            if (!Floats(1, values))
                return false;
            // One statement is one key of the latest channel. Its length is not compared with the
            // vertex count here.
            m.morph_channels.back().keys.push_back(values);
            return true;
        }
        if (k == "frames") {
            if (!Words(5, 5))
                return false;
            // Filled locally, so the model gets a grid only after all four numbers have been
            // accepted.
            sTextureFrameGrid g;
            if (!Float(1, g.u_step) || !Float(2, g.v_step) || !Uint(3, g.frame_count) || !Uint(4, g.columns))
                return false;
            if (g.columns == 0 || g.frame_count == 0)
                return Fail("frames: a grid needs at least one column and one frame");
            m.has_frame_grid = true;
            m.frame_grid = g;
            return true;
        }
        if (k == "bone") {
            // Two words are the keyword and a name; nineteen add "offset" and the 16 matrix
            // numbers, at words 3 to 18.
            if (m_words.size() != 2 && m_words.size() != 19)
                return Fail("bone: a name, optionally \"offset\" and 16 numbers");
            sSourceBone b;
            b.name = m_words[1];
            if (FindBone(b.name) >= 0)
                return Fail("bone %s given twice", b.name.c_str());
            if (m_words.size() == 19) {
                if (m_words[2] != "offset")
                    return Fail("bone: \"%s\" is not \"offset\"", m_words[2].c_str());
                for (int i = 0; i < 16; ++i)
                    if (!Float(3 + i, b.offset.m[i]))
                        return false;
            }
            m.skeleton.bones.push_back(b);
            return true;
        }
        if (k == "frame") {
            if (m_words.size() < 3)
                return Fail("frame: a name and a parent (\"-\" for a root)");
            sSourceFrame f;
            f.name = m_words[1];
            if (FindFrame(f.name) >= 0)
                return Fail("frame %s given twice", f.name.c_str());
            // The frame itself is added only at the end, so a parent always has a lower number
            // than its child. A frame can thus be neither its own parent nor part of a cycle.
            if (m_words[2] != "-") {
                f.parent = FindFrame(m_words[2]);
                if (f.parent < 0)
                    return Fail("frame %s: parent %s is not an earlier frame", f.name.c_str(), m_words[2].c_str());
            }
            // The remaining words are options in any order, each moving i past its own values. An
            // option with too few words after it fails its bound and ends in the "cannot read"
            // branch. A repeated option overrides the earlier one.
            for (size_t i = 3; i < m_words.size();) {
                const std::string& w = m_words[i];
                if (w == "bone" && i + 1 < m_words.size()) {
                    // Bones have to be declared before the frames that name them.
                    f.bone = FindBone(m_words[i + 1]);
                    if (f.bone < 0)
                        return Fail("frame %s: unknown bone %s", f.name.c_str(), m_words[i + 1].c_str());
                    i += 2;
                } else if (w == "scale" && i + 3 < m_words.size()) {
                    if (!Vec3(i + 1, f.scale))
                        return false;
                    i += 4;
                } else if (w == "position" && i + 3 < m_words.size()) {
                    if (!Vec3(i + 1, f.position))
                        return false;
                    i += 4;
                } else if (w == "rotation" && i + 4 < m_words.size()) {
                    if (!Vec4(i + 1, f.rotation))
                        return false;
                    i += 5;
                } else {
                    return Fail("frame %s: cannot read \"%s\"", f.name.c_str(), w.c_str());
                }
            }
            m.skeleton.frames.push_back(f);
            return true;
        }
        if (k == "weight") {
            if (!Words(4, 4))
                return false;
            const int b = FindBone(m_words[1]);
            if (b < 0)
                return Fail("weight: unknown bone %s", m_words[1].c_str());
            sSkinWeight w;
            // The vertex number is stored as given, without comparing it with the vertices read so
            // far.
            if (!Uint(2, w.vertex) || !Float(3, w.weight))
                return false;
            m.skeleton.bones[b].weights.push_back(w);
            return true;
        }
        if (k == "track") {
            if (m_words.size() < 4)
                return Fail("track: a frame, a component and its keys");
            // The components of a frame's track arrive in separate statements and are gathered in
            // one record, found by frame name or created on first use. The name is kept as text
            // and not looked up among the frames here.
            sSourceTrack* t = nullptr;
            for (sSourceTrack& e : m.skeleton.tracks)
                if (e.frame == m_words[1])
                    t = &e;
            if (t == nullptr) {
                m.skeleton.tracks.emplace_back();
                t = &m.skeleton.tracks.back();
                t->frame = m_words[1];
            }
            const std::string& c = m_words[2];
            if (c == "scale")
                return Tuples(3, 3, t->scales);
            if (c == "rotation")
                return Tuples(3, 4, t->rotations);
            if (c == "position")
                return Tuples(3, 3, t->positions);
            return Fail("track: \"%s\" is not scale, rotation or position", c.c_str());
        }
        return Fail("\"%s\" is not a model statement", k.c_str());
    }

    // Appends the rectangle x0..x1, y0..y1 (y up) at depth z showing the
    // texture rectangle u0..u1, v0..v1 (v down: v0 is the top row) to the
    // current material, as two triangles facing the camera.  Normals point
    // at the camera, colours are white.
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float z)
    {
        sSourceModel& m = Model();
        // The vertices made here fill the layout's texture coordinate sets, so the layout is fixed
        // just as by a vertex statement.
        m_layoutFixed = true;
        if (m.materials.empty())
            m.materials.emplace_back();
        // Taken before the corners are added, so base + 0 to base + 3 are this quad's vertices.
        // QuadRoom has kept the sum in range: with 65532 vertices present, the last number is
        // 65535.
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        // Bottom left, bottom right, top right, top left. y runs up but v runs down, so the y0
        // corners take v1.
        const float corners[4][4] = {{x0, y0, u0, v1}, {x1, y0, u1, v1}, {x1, y1, u1, v0}, {x0, y1, u0, v0}};
        for (const auto& c : corners) {
            sSourceVertex v;
            v.position = cVector3d(c[0], c[1], z);
            v.normal = cVector3d(0.f, 0.f, -1.f);
            // All sets get the same coordinates.
            for (uint32_t set = 0; set < m.layout.texcoord_sets; ++set)
                v.uv[set] = cVector2d(c[2], c[3]);
            m.vertices.push_back(v);
        }
        // Both triangles run the same way round, clockwise with x to the right and y up, so
        // culling treats the two halves alike.
        const uint16_t order[6] = {0, 3, 2, 2, 1, 0};
        for (uint16_t i : order)
            m.materials.back().triangles.push_back(static_cast<uint16_t>(base + i));
    }

    // "quad X0 Y0 X1 Y1 [U0 V0 U1 V1] [Z]": one textured rectangle.
    bool Quad()
    {
        std::vector<float> f;
        if (!Floats(1, f))
            return false;
        // The number of values alone tells the forms apart: 4 is the rectangle, 5 adds Z, 8 adds
        // the texture rectangle and 9 adds both.
        if (f.size() != 4 && f.size() != 5 && f.size() != 8 && f.size() != 9)
            return Fail("quad: X0 Y0 X1 Y1, then optionally U0 V0 U1 V1, then optionally Z");
        if (!QuadRoom(4))
            return false;
        const bool uv = f.size() >= 8;
        // Of the accepted counts, only 5 and 9 leave 1 when divided by 4, and there the last
        // number is Z.
        const float z = f.size() % 4 == 1 ? f.back() : 0.f;
        AddQuad(f[0], f[1], f[2], f[3], uv ? f[4] : 0.f, uv ? f[5] : 0.f, uv ? f[6] : 1.f, uv ? f[7] : 1.f, z);
        return true;
    }

    // "slice X0 Y0 X1 Y1 BORDER TEXBORDER [Z]": a rectangle drawn from the
    // whole texture in nine parts, so that its corners keep their size: a
    // border BORDER units wide shows the outer TEXBORDER of the texture (a
    // share of its width and height, below 0.5) and the middle stretches.
    bool Slice()
    {
        std::vector<float> f;
        if (!Floats(1, f))
            return false;
        if (f.size() != 6 && f.size() != 7)
            return Fail("slice: X0 Y0 X1 Y1 BORDER TEXBORDER, then optionally Z");
        const float b = f[4], t = f[5];
        // For a rectangle 10 wide, a border of 5 is accepted and leaves a middle of width 0; 6 is
        // refused because 12 > 10. Writing the test as !(b > 0) also refuses NaN.
        if (!(b > 0.f) || 2.f * b > f[2] - f[0] || 2.f * b > f[3] - f[1])
            return Fail("slice: the border must be above 0 and fit twice into the width and the height");
        if (!(t > 0.f && t < 0.5f))
            return Fail("slice: the texture border is a share above 0 and below 0.5");
        // Nine parts of four vertices each. Room for all is checked at once, so a slice is never
        // added in part.
        if (!QuadRoom(36))
            return false;
        const float z = f.size() == 7 ? f[6] : 0.f;
        // From 0 to 10 with a border of 2, xs is 0, 2, 8, 10 and ys is 10, 8, 2, 0. A texture
        // border of 0.25 gives ts 0, 0.25, 0.75, 1, used for both u and v.
        const float xs[4] = {f[0], f[0] + b, f[2] - b, f[2]};
        const float ys[4] = {f[3], f[3] - b, f[1] + b, f[1]};  // top down
        const float ts[4] = {0.f, t, 1.f - t, 1.f};
        // Row 0 is the top one. As ys runs down, ys[row + 1] is the lower edge AddQuad wants as
        // y0, while ts[row] is the upper v.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                AddQuad(xs[col], ys[row + 1], xs[col + 1], ys[row], ts[col], ts[row], ts[col + 1], ts[row + 1], z);
        return true;
    }

    // Vertex numbers are 16 bits; quads need a layout with texture
    // coordinates.
    bool QuadRoom(size_t vertices)
    {
        const sSourceModel& m = Model();
        if (m.layout.texcoord_sets == 0)
            return Fail("%s: the layout has no texture coordinates (layout uv)", m_words[0].c_str());
        // A model may hold exactly 65536 vertices, numbered 0 to 65535: a quad fits when 65532 are
        // present, but not with 65533.
        if (m.vertices.size() + vertices > 65536)
            return Fail("%s: more than 65536 vertices", m_words[0].c_str());
        return true;
    }

    sGSceneSource& m_out;
    // The block the last opener started; it decides which handler and which record a statement
    // reaches.
    enBlock m_block = BLOCK_NONE;
    // Set by the first vertex, quad or slice of a model and cleared by the next "model".
    bool m_layoutFixed = false;
};

}  // namespace

bool ParseModelDescription(const std::string& text, sGSceneSource& out, std::string* error)
{
    // Records left from an earlier use would mix with the new ones, as the parser only appends.
    out = sGSceneSource();
    cDescriptionParser parser(out, error);
    if (!parser.Parse(text)) {
        // The parser has written into out up to the failing statement, so the half-built source is
        // thrown away.
        out = sGSceneSource();
        return false;
    }
    return true;
}

bool CompileModelDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error)
{
    // Cleared before parsing, so a description that fails to parse leaves no old bytes behind.
    out.clear();
    sGSceneSource source;
    if (!ParseModelDescription(text, source, error))
        return false;
    return WriteGScene(source, out, error);
}

int ModelWriterMain(const std::vector<std::string>& args)
{
    // The shared tool driver gets the tool's name, the output extension and a converter from text
    // to bytes; its result is passed on unchanged. The converter's second argument is not needed
    // here.
    return RunDescriptionTool(args, "modelwriter", ".gscene",
                              [](const std::string& text, const std::string&, std::vector<uint8_t>& out) {
                                  return CompileModelDescription(text, out);
                              });
}
