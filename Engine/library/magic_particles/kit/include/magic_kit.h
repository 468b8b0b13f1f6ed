#pragma once
// The particle kit: plays the particle effects of kit files ("ptc") and hands
// out the particles to draw.  A C interface over handles, the kit keeps its
// files and emitters in tables of its own between calls; it is not
// thread-safe, so every caller serialises its calls (the engine does so under
// cMagicEmitterManager's lock, magic_emitter_resource.h).
//
//     int file = Magic_OpenFileInMemory(bytes, size);     // bytes stay put while open
//     MAGIC_FIND_DATA find;
//     const char* name = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER);
//     int emitter = Magic_DuplicateEmitter(Magic_LoadEmitter(file, name));
//     MAGIC_POSITION at = {100, 200};
//     Magic_SetEmitterPosition(emitter, &at);
//     Magic_Restart(emitter);
//     while (Magic_Update(emitter, 16.7)) {                 // milliseconds
//         MAGIC_RENDERED_LIST list;
//         for (Magic_CreateFirstRenderedParticlesList(emitter, &list); list.particles_count != 0;
//              Magic_CreateNextRenderedParticlesList(&list)) {
//             MAGIC_PARTICLE_VERTEXES quad;
//             for (int i = 0; i < list.particles_count; ++i)
//                 Magic_GetNextParticleVertexes(&quad);     // draw with texture list.texture_id
//         }
//     }
//     Magic_UnloadEmitter(emitter);
//     Magic_CloseFile(file);
//
// Conventions: calls answer MAGIC_SUCCESS (-1) or MAGIC_ERROR (-2); handles
// are ints from 1, 0 is none.  Time is in milliseconds (double).  The kit
// plane has y pointing down; directions are degrees, counter-clockwise as
// seen on screen, 0 along +x.  What the records of a file mean to the kit is
// written down in particle_model.md beside the library.
#include <cstddef>
#include <cstdint>

#define MAGIC_SUCCESS (-1)
#define MAGIC_ERROR (-2)
#define MAGIC_UNKNOWN (-3)  // a file of a version the kit does not read

// What Magic_FindFirst looks for (bits) and what it found.
#define MAGIC_FOLDER 1
#define MAGIC_EMITTER 2

// Loop modes.
#define MAGIC_NOLOOP 0
#define MAGIC_LOOP 1

// Position and direction modes: 0 moves and turns only where new particles
// are born; 1 carries the particles already out with the emitter.
#define MAGIC_CHANGE_EMITTER_ONLY 0
#define MAGIC_CHANGE_EMITTER_AND_PARTICLES 1

struct MAGIC_FIND_DATA {
    int type;          // MAGIC_FOLDER or MAGIC_EMITTER
    const char* name;  // the entry's name, owned by the kit
    // The search, kept by the kit between Magic_FindFirst and Magic_FindNext.
    int file;
    unsigned int serial;
    int mode;
    int next;
};

struct MAGIC_POSITION {
    float x, y;
};

struct MAGIC_BBOX {
    float left, top, right, bottom;
};

// One texture of a particle type.
struct MAGIC_TEXTURE {
    unsigned int length;     // bytes of the texture file embedded in the kit file, 0 when none
    const char* data;        // those bytes, or null
    unsigned int crc;        // the byte sum of the embedded file
    const char* file;        // the texture's file name, or null when it has none
    const char* path;        // the second text of the file's record, or ""
    float left, top, right, bottom;    // the texture coordinates the particles use
    int frame_width, frame_height;     // the frame size the type gives, 0 when none
    int texture_width, texture_height; // the embedded file's frame size, 0 when none
    float pivot_x, pivot_y;            // the centre of the particle in the frame (0.5, 0.5)
    float scale;                       // 1
};

// One particle: the corners 1 to 4 of its quad (x, y, u, v each), drawn as
// the triangles 1-2-3 and 3-4-1, and its colour with red, green, blue and
// alpha in bytes 0 to 3.
struct MAGIC_PARTICLE_VERTEXES {
    float x1, y1, u1, v1;
    float x2, y2, u2, v2;
    float x3, y3, u3, v3;
    float x4, y4, u4, v4;
    unsigned int color;
};

// One run of particles drawn with one texture and blending: texture_id counts
// the named textures of the emitter's particle types in type order (-1: the
// type has none); intense asks for additive blending.
struct MAGIC_RENDERED_LIST {
    int particles_count;
    int texture_id;
    bool intense;
};

static_assert(sizeof(MAGIC_PARTICLE_VERTEXES) == 68, "a particle's record is 68 bytes");
static_assert(sizeof(MAGIC_RENDERED_LIST) == 12, "a rendered list is 12 bytes");

extern "C" {

// --- Files -------------------------------------------------------------------

// Opens a kit file from memory, which must stay unchanged while the file is
// open.  Answers the file's handle, or MAGIC_ERROR (not a kit file, damaged,
// or the same file is already open) or MAGIC_UNKNOWN (a version the kit does
// not read, or no entry tree).  Refusals are logged.
int Magic_OpenFileInMemory(const char* data, size_t length);
int Magic_CloseFile(int hmFile);
// Closes every file and unloads every emitter.
void Magic_DestroyAll();

// The entries of the file's top folder, in file order: the first (or next)
// whose kind the mode asks for, or null when there is none.
const char* Magic_FindFirst(int hmFile, MAGIC_FIND_DATA* data, int mode);
const char* Magic_FindNext(int hmFile, MAGIC_FIND_DATA* data);

// --- Emitters ----------------------------------------------------------------

// Loads the entry of the top folder of that name: an emitter, or a folder as
// one emitter made of every emitter inside it.  0 when there is no such entry
// or its records are damaged (logged).
int Magic_LoadEmitter(int hmFile, const char* name);
int Magic_UnloadEmitter(int hmEmitter);
// A new emitter with the same effect and state, independent of the first.
int Magic_DuplicateEmitter(int hmEmitter);
// The name the emitter's record gives it (owned by the kit), null for none.
const char* Magic_GetEmitterName(int hmEmitter);

int Magic_SetEmitterPositionMode(int hmEmitter, int mode);
int Magic_GetEmitterPositionMode(int hmEmitter);
int Magic_SetEmitterDirectionMode(int hmEmitter, int mode);
int Magic_GetEmitterDirectionMode(int hmEmitter);
int Magic_SetEmitterPosition(int hmEmitter, const MAGIC_POSITION* position);
int Magic_GetEmitterPosition(int hmEmitter, MAGIC_POSITION* position);
int Magic_SetEmitterDirection(int hmEmitter, const float* degrees);
int Magic_GetEmitterDirection(int hmEmitter, float* degrees);

// --- Playing -----------------------------------------------------------------

// Starts the emitter again from its beginning (with the next update); its
// particles are gone and a pending interrupt is cleared.
int Magic_Restart(int hmEmitter);
// Stops the emitter and removes its particles.
int Magic_Stop(int hmEmitter);
// Advances the emitter; true while it still runs, false once it has finished
// (its duration has passed without looping, or it was interrupted, and its
// last particle is gone) or when it does not run.
bool Magic_Update(int hmEmitter, double milliseconds);
// True from a restart until the emitter has finished or was stopped.
bool Magic_InInterval(int hmEmitter);
// The longest duration of the emitter's parts, in milliseconds.
double Magic_GetDuration(int hmEmitter);
// The emitter's time since its start (milliseconds), and a jump to a time:
// the emitter is simulated from its start to that time.
double Magic_GetPosition(int hmEmitter);
int Magic_SetPosition(int hmEmitter, double milliseconds);
// An interrupted emitter emits no more; it finishes when its particles die.
int Magic_SetInterrupt(int hmEmitter, bool interrupt);
bool Magic_IsInterrupt(int hmEmitter);
// MAGIC_NOLOOP or MAGIC_LOOP, for every part of the emitter; the getter
// answers MAGIC_ERROR for no emitter.
int Magic_SetLoopMode(int hmEmitter, int mode);
int Magic_GetLoopMode(int hmEmitter);
// Random mode: every restart draws new random numbers; without it every run
// of the emitter is the same.
int Magic_SetRandomMode(int hmEmitter, bool random);
bool Magic_GetRandomMode(int hmEmitter);
// Particles alive in the emitter.
int Magic_GetParticlesCount(int hmEmitter);

// The box of the emitter's particle quads (the emitter's position when there
// are none), recomputed by Magic_RecalcBBox.
int Magic_RecalcBBox(int hmEmitter);
int Magic_GetBBox(int hmEmitter, MAGIC_BBOX* box);

// --- Particle types and textures ---------------------------------------------

// Particle types of the emitter, over all its parts in order; 0 for none.
int Magic_GetParticlesTypeCount(int hmEmitter);
// Makes one particle type current for the texture calls (one at a time).
int Magic_LockParticlesType(int hmEmitter, int index);
int Magic_UnlockParticlesType();
// Textures of the locked type (0 with none locked), and one of them.
int Magic_GetTextureCount();
int Magic_GetTexture(int index, MAGIC_TEXTURE* texture);

// --- Particles to draw -------------------------------------------------------

// Collects the emitter's particles into lists and answers the first; a list
// with particles_count 0 ends them.  The particles of the current list are
// fetched one by one with Magic_GetNextParticleVertexes (MAGIC_ERROR once
// they are used up).
int Magic_CreateFirstRenderedParticlesList(int hmEmitter, MAGIC_RENDERED_LIST* list);
int Magic_CreateNextRenderedParticlesList(MAGIC_RENDERED_LIST* list);
int Magic_GetNextParticleVertexes(MAGIC_PARTICLE_VERTEXES* vertexes);

}  // extern "C"
