#pragma once
// Writing gscene files.
//
// sGSceneSource describes a scene in plain terms (vertices, triangles per
// material, texture names, key values per key); WriteGScene lays it out as a
// gscene file (gscene_data.h) that the reader accepts: strings are pooled,
// models of one vertex layout share a vertex buffer, all models share one
// index buffer, bounding boxes come from the positions, skeleton frames are
// stored breadth first so every frame's children are consecutive, frame ids
// are the string index of the frame's name.
//
// ParseModelDescription reads the small text form the modelwriter tool takes
// (documented in tools/modelwriter/README.md and below); ModelWriterMain is
// the tool itself.
//
// Text form: one statement per line, words separated by blanks, "#" starts a
// comment.  Names contain no blanks.
//
//   model NAME                      starts a model block
//     layout [declared] [normal] [color] [uvN]
//                                   position always comes first; uvN = N
//                                   texture-coordinate sets (uv = uv1);
//                                   "declared" stores declaration elements
//                                   instead of FVF bits
//     vertex X Y Z [NX NY NZ] [R G B A] [U V]...   fields as the layout says
//                                   (colour bytes 0..255)
//     material                      starts a material; triangles after it
//                                   belong to it
//     texture NAME [U V]            a texture of the current material;
//                                   addressing repeat (default), clamp or a
//                                   number
//     triangle A B C                vertex numbers of the model
//     keytimes T...                 key times (morphing, skeletal models)
//     animation NAME START END LENGTH [loop] [stepped]
//     morph position|normal|uvN     starts a morph channel
//     key V...                      one key of the channel: values for
//                                   vertices 0, 1, ... (3 or 2 floats each)
//     frames USTEP VSTEP COUNT COLUMNS   texture-frame grid
//     bone NAME [offset M00 ... M33]     skin bone (offset matrix row by row)
//     frame NAME PARENT|- [bone BONE] [scale X Y Z] [position X Y Z]
//                         [rotation X Y Z W]   skeleton node
//     weight BONE VERTEX WEIGHT
//     track FRAME scale|rotation|position V...  all keys of one component
//   motion NAME
//     keytimes T...
//     position|rotation|scale|color V...  all keys (3, 4, 3, 4 floats each)
//   collision NAME [polygon]
//     point X Y Z
//     triangle A B C                point numbers; none: consecutive
//                                   triples form the triangles
#include <cstdint>
#include <string>
#include <vector>

#include "gscene_data.h"
#include "math_lib.h"

// Vertex layout of a model: position, then the optional components.
struct sModelLayout {
    bool declared = false;       // store declaration elements (FVF word 0xFFFFFFFF)
    bool normal = false;
    bool color = false;
    uint32_t texcoord_sets = 0;  // 0..8

    uint32_t fvf() const;        // FVF bits of the layout
    uint32_t stride() const;
    std::vector<sVertexDeclaration> declaration() const;
    bool operator==(const sModelLayout& o) const
    {
        return declared == o.declared && normal == o.normal && color == o.color &&
               texcoord_sets == o.texcoord_sets;
    }
};

struct sSourceVertex {
    cVector3d position;
    cVector3d normal;
    uint8_t color[4] = {255, 255, 255, 255};  // r, g, b, a
    cVector2d uv[8];
};

struct sSourceTexture {
    std::string name;
    uint32_t address_u = kTextureAddressRepeat;
    uint32_t address_v = kTextureAddressRepeat;
};

struct sSourceMaterial {
    std::vector<sSourceTexture> textures;
    std::vector<uint16_t> triangles;   // three vertex numbers per triangle
};

// A morph channel: element MORPH_ELEMENT_POSITION, _NORMAL or a texture set;
// keys[k] holds the values of key k for vertices 0, 1, ... (3 floats per
// vertex for positions and normals, 2 for texture coordinates).
struct sSourceMorphChannel {
    uint32_t element = MORPH_ELEMENT_POSITION;
    std::vector<std::vector<float>> keys;
};

struct sSourceAnimationSet {
    std::string name;
    float start = 0.f;
    float end = 0.f;
    float length = 0.f;
    uint32_t flags = 0;
};

struct sSourceBone {
    std::string name;
    cMatrix4x4 offset;
    std::vector<sSkinWeight> weights;  // vertex numbers of the model
};

struct sSourceFrame {
    std::string name;
    int parent = -1;   // index in the frame list, -1 for a root
    int bone = -1;     // index in the bone list, -1 for none
    cVector3d scale = cVector3d(1.f, 1.f, 1.f);
    cVector3d position;
    cVector4d rotation = cVector4d(0.f, 0.f, 0.f, 1.f);
};

// Keys of one frame; each list is empty or holds one key per key time.
struct sSourceTrack {
    std::string frame;
    std::vector<cVector3d> scales;
    std::vector<cVector4d> rotations;
    std::vector<cVector3d> positions;
};

struct sSourceSkeleton {
    std::vector<sSourceBone> bones;
    std::vector<sSourceFrame> frames;
    std::vector<sSourceTrack> tracks;
    bool empty() const { return bones.empty() && frames.empty() && tracks.empty(); }
};

struct sSourceModel {
    std::string name;
    sModelLayout layout;
    std::vector<sSourceVertex> vertices;
    std::vector<sSourceMaterial> materials;
    std::vector<float> key_times;
    std::vector<sSourceAnimationSet> animation_sets;
    std::vector<sSourceMorphChannel> morph_channels;
    bool has_frame_grid = false;
    sTextureFrameGrid frame_grid;
    sSourceSkeleton skeleton;

    // From what the model holds: morphing, texture frames, skeletal or none.
    uint32_t animation_kind() const;
};

struct sSourceMotion {
    std::string name;
    std::vector<float> key_times;
    std::vector<cVector3d> positions;
    std::vector<cVector4d> rotations;
    std::vector<cVector3d> scales;
    std::vector<cVector4d> colors;
};

struct sSourceCollision {
    std::string name;
    bool polygon = false;
    std::vector<cVector3d> points;
    std::vector<uint16_t> indices;  // point numbers; empty: consecutive triples
};

struct sGSceneSource {
    std::vector<sSourceModel> models;
    std::vector<sSourceMotion> motions;
    std::vector<sSourceCollision> collisions;
};

// A gscene file before it is written out: the tables, the buffer sections
// and the buffer contents.  SerializeGSceneImage writes it as it is, without
// any check, so tests can write damaged files record by record.
struct sGSceneImage {
    uint32_t header_word = 0x31435347;  // "GSC1"; readers ignore it
    sGSceneDescription tables;
    std::vector<sVertexBufferDesc> vertex_descs;
    std::vector<sVertexDeclaration> declarations;
    std::vector<std::vector<uint8_t>> vertices;   // per descriptor
    std::vector<std::vector<uint16_t>> indices;   // per index buffer
};

// Where the parts of a written file start (bytes from the file start; 0 for
// an empty table or section).
struct sGSceneFileLayout {
    uint32_t table_start[GSCENE_TABLE_COUNT] = {};
    uint32_t section_start[GSCENE_SECTION_COUNT] = {};
    std::vector<uint32_t> vertex_start;  // per vertex buffer
    std::vector<uint32_t> index_start;   // per index buffer
    uint32_t file_size = 0;
};

// Builds the image of a scene.  False, with a logged error (also in
// *error), when the source is inconsistent (a triangle naming a missing
// vertex, a model with more than one kind of animation, key lists whose
// lengths do not match the key times, ...).
bool BuildGSceneImage(const sGSceneSource& source, sGSceneImage& image, std::string* error = nullptr);

// Writes the image: the header, every non-empty table in order (each
// starting on a 4-byte boundary), the buffer sections straight after the
// last table, then the vertices and the indices.
void SerializeGSceneImage(const sGSceneImage& image, std::vector<uint8_t>& out, sGSceneFileLayout* layout = nullptr);

// Lays the scene out as a gscene file.  False, with a logged error (also in
// *error), when the source is inconsistent (a triangle naming a missing
// vertex, a model with more than one kind of animation, key lists whose
// lengths do not match the key times, ...); `out` is then empty.
bool WriteGScene(const sGSceneSource& source, std::vector<uint8_t>& out, std::string* error = nullptr);

// Reads the text form.  False, with a logged error naming the line (also in
// *error), on a statement it cannot read.
bool ParseModelDescription(const std::string& text, sGSceneSource& out, std::string* error = nullptr);

// ParseModelDescription, then WriteGScene.
bool CompileModelDescription(const std::string& text, std::vector<uint8_t>& out, std::string* error = nullptr);

// The modelwriter tool: args are the command-line arguments without the
// program name: DESCRIPTION OUTPUT (the description file "-" reads standard
// input).  Answers the process exit status (0 on success).
int ModelWriterMain(const std::vector<std::string>& args);
