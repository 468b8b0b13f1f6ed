// Playing kit emitters: emission over the emitter's time, finishing,
// looping, interrupts, restarts and jumps in time, positions and
// directions, the particle types' textures, folders as one emitter, and the
// particle quads handed out to draw.
#include <cmath>
#include <cstring>

#include "support_kit.h"

namespace {

// One particle type that stays where it is born: 20 particles a second for
// its 1000 ms, each living 5 s.
const char* const kDots = R"(
emitter effect
  name Effect
  duration 1000
  particles dot
    texture dot_tex uv 0.25 0.5 0.75 1
    rate 20
    life 5000
    size 10
    color 1,0.5,0.25
    alpha 0.5
)";

struct Quad {
    float x[4], y[4], u[4], v[4];
    uint8_t rgba[4];
};

Quad Unpack(const MAGIC_PARTICLE_VERTEXES& q)
{
    static_assert(sizeof(MAGIC_PARTICLE_VERTEXES) == 68, "68-byte particle records");
    Quad out;
    float f[16];
    std::memcpy(f, &q, sizeof(f));
    for (int i = 0; i < 4; ++i) {
        out.x[i] = f[4 * i];
        out.y[i] = f[4 * i + 1];
        out.u[i] = f[4 * i + 2];
        out.v[i] = f[4 * i + 3];
    }
    std::memcpy(out.rgba, &q.color, 4);
    return out;
}

// A copy of a loaded emitter at (x, y), restarted.
int Played(int loaded, float x = 0, float y = 0)
{
    const int emitter = Magic_DuplicateEmitter(loaded);
    EXPECT_GT(emitter, 0);
    MAGIC_POSITION at = {x, y};
    Magic_SetEmitterPosition(emitter, &at);
    Magic_Restart(emitter);
    return emitter;
}

using KitEmitterTest = KitTest;

TEST_F(KitEmitterTest, EmitsOverItsDurationAndFinishes)
{
    const std::vector<uint8_t> file = KitFile(kDots);
    const int loaded = LoadKit(file);
    ASSERT_GT(loaded, 0);
    EXPECT_STREQ(Magic_GetEmitterName(loaded), "Effect");
    EXPECT_DOUBLE_EQ(Magic_GetDuration(loaded), 1000);
    // Loaded emitters wait for a restart.
    EXPECT_FALSE(Magic_InInterval(loaded));
    EXPECT_FALSE(Magic_Update(loaded, 50));

    const int e = Played(loaded);
    EXPECT_NE(e, loaded);
    EXPECT_TRUE(Magic_InInterval(e));
    struct Step {
        double until;  // milliseconds since the restart
        int particles;
        bool running;
    };
    const Step steps[] = {
        {50, 1, true}, {500, 10, true}, {1000, 20, true}, {2000, 20, true},
        {5000, 20, true},   // the first particle dies at 5050 ms
        {5500, 10, true}, {5950, 1, true},
        {6000, 0, false},   // the last one is gone: finished
    };
    double now = 0;
    bool running = true;
    for (const Step& s : steps) {
        running = Advance(e, s.until - now);
        now = s.until;
        EXPECT_EQ(Magic_GetParticlesCount(e), s.particles) << now;
        EXPECT_EQ(running, s.running) << now;
        EXPECT_EQ(Magic_InInterval(e), s.running) << now;
    }
    EXPECT_DOUBLE_EQ(Magic_GetPosition(e), 1000);
    EXPECT_FALSE(Magic_Update(e, 50));
    // The emitter it was copied from did not move.
    EXPECT_EQ(Magic_GetParticlesCount(loaded), 0);
}

TEST_F(KitEmitterTest, LoopInterruptStopAndRestart)
{
    const std::vector<uint8_t> file = KitFile(kDots);
    const int e = Played(LoadKit(file));
    EXPECT_EQ(Magic_GetLoopMode(e), MAGIC_NOLOOP);
    EXPECT_EQ(Magic_SetLoopMode(e, MAGIC_LOOP), MAGIC_SUCCESS);
    EXPECT_EQ(Magic_GetLoopMode(e), MAGIC_LOOP);
    EXPECT_EQ(Magic_SetLoopMode(e, 7), MAGIC_ERROR);

    // Looping: emission goes on past the duration; the clock wraps.
    EXPECT_TRUE(Advance(e, 3000));
    EXPECT_EQ(Magic_GetParticlesCount(e), 60);
    EXPECT_NEAR(Magic_GetPosition(e), 0, 1e-6);

    // An interrupt stops the emission; the emitter finishes with its last particle.
    EXPECT_EQ(Magic_SetInterrupt(e, true), MAGIC_SUCCESS);
    EXPECT_TRUE(Magic_IsInterrupt(e));
    EXPECT_TRUE(Advance(e, 3000));
    EXPECT_EQ(Magic_GetParticlesCount(e), 60 - 20);
    EXPECT_TRUE(Advance(e, 1950));
    EXPECT_FALSE(Advance(e, 50));
    EXPECT_EQ(Magic_GetParticlesCount(e), 0);

    // A restart begins afresh, interrupt cleared, loop mode kept.
    EXPECT_EQ(Magic_Restart(e), MAGIC_SUCCESS);
    EXPECT_FALSE(Magic_IsInterrupt(e));
    EXPECT_TRUE(Magic_InInterval(e));
    EXPECT_TRUE(Advance(e, 200));
    EXPECT_EQ(Magic_GetParticlesCount(e), 4);
    EXPECT_EQ(Magic_GetLoopMode(e), MAGIC_LOOP);

    // A stop ends it at once.
    EXPECT_EQ(Magic_Stop(e), MAGIC_SUCCESS);
    EXPECT_FALSE(Magic_InInterval(e));
    EXPECT_EQ(Magic_GetParticlesCount(e), 0);
    EXPECT_FALSE(Magic_Update(e, 50));
}

TEST_F(KitEmitterTest, JumpsInTimeMatchPlaying)
{
    const char* const moving = R"(
emitter effect
  duration 1000
  seed 5
  shape circle 30
  particles p
    texture p
    rate 40
    life 300 .. 900
    speed 50 .. 150
    direction 0 .. 360
)";
    const std::vector<uint8_t> file = KitFile(moving);
    const int loaded = LoadKit(file);
    const int played = Played(loaded, 10, 20);
    Advance(played, 600, 1000.0 / 30.0);
    const int jumped = Played(loaded, 10, 20);
    EXPECT_EQ(Magic_SetPosition(jumped, 600), MAGIC_SUCCESS);
    EXPECT_NEAR(Magic_GetPosition(jumped), 600, 1e-6);
    ASSERT_GT(Magic_GetParticlesCount(played), 10);
    EXPECT_EQ(Magic_GetParticlesCount(jumped), Magic_GetParticlesCount(played));
    const auto a = CollectParticles(played), b = CollectParticles(jumped);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a[0].quads.size(); ++i) {
        EXPECT_NEAR(a[0].quads[i].x1, b[0].quads[i].x1, 0.01f);
        EXPECT_NEAR(a[0].quads[i].y3, b[0].quads[i].y3, 0.01f);
    }
    // Back in time: simulated again from the start; past the end: the end,
    // where the last particles still live out.
    Magic_SetPosition(jumped, 100);
    EXPECT_NEAR(Magic_GetPosition(jumped), 100, 1e-6);
    EXPECT_LE(Magic_GetParticlesCount(jumped), 5);
    Magic_SetPosition(jumped, 50000);
    EXPECT_NEAR(Magic_GetPosition(jumped), 1000, 1e-6);
    EXPECT_TRUE(Magic_InInterval(jumped));
    EXPECT_FALSE(Advance(jumped, 1000));

    // Without random mode every run is the same; with it runs differ.
    const int again = Played(loaded, 10, 20);
    Advance(again, 600, 1000.0 / 30.0);
    EXPECT_EQ(CollectParticles(again)[0].quads[3].x2, a[0].quads[3].x2);
    EXPECT_FALSE(Magic_GetRandomMode(again));
    Magic_SetRandomMode(again, true);
    EXPECT_TRUE(Magic_GetRandomMode(again));
    Magic_Restart(again);
    Advance(again, 600, 1000.0 / 30.0);
    EXPECT_NE(CollectParticles(again)[0].quads[3].x2, a[0].quads[3].x2);
}

// The quads of the rendered lists: corners, texture coordinates and colour
// bytes, and how position, motion, weight and turns move them.
TEST_F(KitEmitterTest, RenderedQuads)
{
    const std::vector<uint8_t> file = KitFile(kDots);
    const int e = Played(LoadKit(file), 100, 50);
    Advance(e, 100);
    const auto lists = CollectParticles(e);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].list.particles_count, 2);
    EXPECT_EQ(lists[0].list.texture_id, 0);
    EXPECT_FALSE(lists[0].list.intense);
    const Quad q = Unpack(lists[0].quads[0]);
    const float x[4] = {95, 105, 105, 95}, y[4] = {45, 45, 55, 55};
    const float u[4] = {0.25f, 0.75f, 0.75f, 0.25f}, v[4] = {0.5f, 0.5f, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.x[i], x[i]) << i;
        EXPECT_FLOAT_EQ(q.y[i], y[i]) << i;
        EXPECT_FLOAT_EQ(q.u[i], u[i]) << i;
        EXPECT_FLOAT_EQ(q.v[i], v[i]) << i;
    }
    EXPECT_EQ(q.rgba[0], 255);
    EXPECT_EQ(q.rgba[1], 128);
    EXPECT_EQ(q.rgba[2], 64);
    EXPECT_EQ(q.rgba[3], 128);

    struct Case {
        const char* what;
        const char* statements;  // added to the particle type
        float direction;         // the emitter's
        float dx, dy;            // the particle's move after 1 s
        float spin;              // its quad's turn (degrees, counter-clockwise on screen)
    };
    const Case cases[] = {
        {"along +x", "speed 100\n    direction 0", 0, 100, 0, 0},
        {"up the screen", "speed 100\n    direction 90", 0, 0, -100, 0},
        {"turned emitter", "speed 100\n    direction 0", 90, 0, -100, 0},
        {"falling", "weight 100", 0, 0, 50, 0},
        {"spinning", "spin 90", 0, 0, 0, 90},
        {"turned with its motion", "speed 100\n    direction 90\n    along-motion", 0, 0, -100, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(kDots) + "    " + c.statements + "\n";
        const std::vector<uint8_t> moving = KitFile(text);
        const int m = Magic_DuplicateEmitter(LoadKit(moving));
        Magic_SetEmitterDirection(m, &c.direction);
        MAGIC_POSITION at = {100, 50};
        Magic_SetEmitterPosition(m, &at);
        Magic_Restart(m);
        Advance(m, 50);  // one particle, just born
        Advance(m, 1000, 1000.0 / 64.0);
        const auto l = CollectParticles(m);
        ASSERT_FALSE(l.empty());
        const Quad p = Unpack(l[0].quads[0]);
        const float cx = (p.x[0] + p.x[2]) / 2, cy = (p.y[0] + p.y[2]) / 2;
        EXPECT_NEAR(cx - 100, c.dx, 1.0f);
        EXPECT_NEAR(cy - 50, c.dy, 1.0f);
        // Corner 2 lies at 45 degrees plus the turn from the centre.
        const float angle = static_cast<float>(std::atan2(-(p.y[1] - cy), p.x[1] - cx) * 180 / M_PI);
        EXPECT_NEAR(std::remainder(angle - 45 - c.spin, 360.0f), 0, 1.0f);
        Magic_DestroyAll();
    }
}

TEST_F(KitEmitterTest, PositionAndDirectionModes)
{
    const std::string text = std::string(kDots) + "    speed 100\n    direction 0\n";
    const std::vector<uint8_t> file = KitFile(text);
    const int loaded = LoadKit(file);
    for (int mode : {MAGIC_CHANGE_EMITTER_ONLY, MAGIC_CHANGE_EMITTER_AND_PARTICLES}) {
        SCOPED_TRACE(mode);
        const int e = Played(loaded, 0, 0);
        ASSERT_EQ(Magic_SetEmitterPositionMode(e, mode), MAGIC_SUCCESS);
        ASSERT_EQ(Magic_SetEmitterDirectionMode(e, mode), MAGIC_SUCCESS);
        EXPECT_EQ(Magic_GetEmitterPositionMode(e), mode);
        Advance(e, 50);
        MAGIC_POSITION to = {0, 200};
        Magic_SetEmitterPosition(e, &to);
        MAGIC_POSITION where;
        Magic_GetEmitterPosition(e, &where);
        EXPECT_FLOAT_EQ(where.y, 200);
        const Quad q = Unpack(CollectParticles(e)[0].quads[0]);
        EXPECT_FLOAT_EQ((q.y[0] + q.y[2]) / 2, mode == MAGIC_CHANGE_EMITTER_ONLY ? 0.0f : 200.0f);
        // Turning carries moving particles round the emitter in mode 1 only.
        const float turn = 90;
        Magic_SetEmitterDirection(e, &turn);
        const Quad r = Unpack(CollectParticles(e)[0].quads[0]);
        EXPECT_NEAR((r.x[0] + r.x[2]) / 2, 0, 1e-3);
        Advance(e, 500);
        const Quad s = Unpack(CollectParticles(e)[0].quads[0]);
        if (mode == MAGIC_CHANGE_EMITTER_ONLY)
            EXPECT_GT((s.x[0] + s.x[2]) / 2, 40);  // still heading along +x
        else
            EXPECT_LT((s.y[0] + s.y[2]) / 2, 200 - 40);  // turned up the screen
    }
    // Between updates a moving emitter lays its new particles along its path.
    const std::vector<uint8_t> dense = KitFile(std::string(kDots) + "    rate 400\n");
    const int e = Played(LoadKit(dense), 0, 0);
    Advance(e, 50);
    MAGIC_POSITION to = {100, 0};
    Magic_SetEmitterPosition(e, &to);
    Advance(e, 50);
    const auto l = CollectParticles(e);
    float low = 1e9f, high = -1e9f;
    for (const auto& quad : l[0].quads) {
        const float cx = (quad.x1 + quad.x3) / 2;
        low = std::min(low, cx);
        high = std::max(high, cx);
    }
    EXPECT_LT(low, 1);
    EXPECT_GT(high, 90);
    EXPECT_EQ(Magic_SetEmitterPositionMode(e, 2), MAGIC_ERROR);
}

// Texture numbers count the named textures of all particle types in type
// order; a type's frames follow its particles' lives; intense types ask for
// additive blending.
TEST_F(KitEmitterTest, ParticleTypesTexturesAndFrames)
{
    const char* const two = R"(
emitter effect
  duration 1000
  particles flame
    texture flame_1 frame 32 16
    texture -
    texture flame_2
    rate 20
    life 1000
    intense
  particles smoke
    texture smoke
    rate 20
    life 1000
)";
    sPtcSource source;
    ASSERT_TRUE(ParsePtcDescription(two, source));
    source.entries[0].system.types[0].textures.entries[1].name.clear();  // an entry without a name
    const std::vector<uint8_t> file = KitFile(source);
    const int e = Played(LoadKit(file));
    ASSERT_EQ(Magic_GetParticlesTypeCount(e), 2);
    std::vector<std::string> names;
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(Magic_LockParticlesType(e, t), MAGIC_SUCCESS);
        for (int i = 0; i < Magic_GetTextureCount(); ++i) {
            MAGIC_TEXTURE tex;
            ASSERT_EQ(Magic_GetTexture(i, &tex), MAGIC_SUCCESS);
            names.push_back(tex.file ? tex.file : "<none>");
            if (t == 0 && i == 0) {
                EXPECT_EQ(tex.frame_width, 32);
                EXPECT_EQ(tex.frame_height, 16);
            }
        }
        Magic_UnlockParticlesType();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"flame_1", "<none>", "flame_2", "smoke"}));
    EXPECT_EQ(Magic_LockParticlesType(e, 2), MAGIC_ERROR);
    EXPECT_EQ(Magic_GetTextureCount(), 0);

    Advance(e, 700);  // 14 particles of each type, 0 to 650 ms old
    std::vector<std::pair<int, int>> lists;  // texture, particles
    for (const auto& l : CollectParticles(e)) {
        lists.emplace_back(l.list.texture_id, l.list.particles_count);
        EXPECT_EQ(l.list.intense, l.list.texture_id < 2);
    }
    // flame: the first frame until half its life (ages 0..450 ms), then the second.
    EXPECT_EQ(lists, (std::vector<std::pair<int, int>>{{0, 10}, {1, 4}, {2, 14}}));
    // The flame's frame is twice as wide as high.
    const Quad q = Unpack(CollectParticles(e)[0].quads[0]);
    EXPECT_FLOAT_EQ(q.x[1] - q.x[0], 16);
    EXPECT_FLOAT_EQ(q.y[2] - q.y[1], 8);
}

TEST_F(KitEmitterTest, FolderPlaysAsOneEmitter)
{
    const char* const folder = R"(
folder effect
  name Effect
  emitter short
    duration 500
    particles a
      texture a
      rate 20
      life 100
  folder inner
    emitter long
      duration 2000
      particles b
        texture b
        rate 10
        life 100
  end
end
)";
    const std::vector<uint8_t> file = KitFile(folder);
    const int e = Played(LoadKit(file));
    EXPECT_STREQ(Magic_GetEmitterName(e), "Effect");
    EXPECT_DOUBLE_EQ(Magic_GetDuration(e), 2000);
    EXPECT_EQ(Magic_GetParticlesTypeCount(e), 2);
    Advance(e, 300);
    std::vector<int> textures;
    for (const auto& l : CollectParticles(e))
        textures.push_back(l.list.texture_id);
    EXPECT_EQ(textures, (std::vector<int>{0, 1}));
    EXPECT_TRUE(Advance(e, 1600));
    for (const auto& l : CollectParticles(e))
        EXPECT_EQ(l.list.texture_id, 1);  // the short part has finished
    EXPECT_FALSE(Advance(e, 300));
    // Loop mode reaches every part.
    Magic_SetLoopMode(e, MAGIC_LOOP);
    Magic_Restart(e);
    EXPECT_TRUE(Advance(e, 2500));
    EXPECT_EQ(CollectParticles(e).size(), 2u);
}

TEST_F(KitEmitterTest, BoundingBoxAndHandles)
{
    const std::vector<uint8_t> file = KitFile(kDots);
    const int loaded = LoadKit(file);
    const int e = Played(loaded, 100, 50);
    MAGIC_BBOX box;
    ASSERT_EQ(Magic_RecalcBBox(e), MAGIC_SUCCESS);
    ASSERT_EQ(Magic_GetBBox(e, &box), MAGIC_SUCCESS);
    EXPECT_FLOAT_EQ(box.left, 100);
    EXPECT_FLOAT_EQ(box.bottom, 50);
    Advance(e, 100);
    Magic_RecalcBBox(e);
    Magic_GetBBox(e, &box);
    EXPECT_FLOAT_EQ(box.left, 95);
    EXPECT_FLOAT_EQ(box.top, 45);
    EXPECT_FLOAT_EQ(box.right, 105);
    EXPECT_FLOAT_EQ(box.bottom, 55);

    // Handles count from 1; a freed one is given out again; handle 0 and
    // freed handles answer errors.
    EXPECT_GE(loaded, 1);
    const int copy = Magic_DuplicateEmitter(loaded);
    EXPECT_EQ(Magic_UnloadEmitter(copy), MAGIC_SUCCESS);
    EXPECT_EQ(Magic_UnloadEmitter(copy), MAGIC_ERROR);
    EXPECT_EQ(Magic_DuplicateEmitter(loaded), copy);
    for (int bad : {0, -1, 999}) {
        EXPECT_EQ(Magic_Restart(bad), MAGIC_ERROR);
        EXPECT_FALSE(Magic_Update(bad, 10));
        EXPECT_EQ(Magic_GetLoopMode(bad), MAGIC_ERROR);
        EXPECT_EQ(Magic_GetEmitterName(bad), nullptr);
        EXPECT_EQ(Magic_DuplicateEmitter(bad), 0);
        EXPECT_EQ(Magic_GetDuration(bad), 0);
        EXPECT_EQ(Magic_GetParticlesTypeCount(bad), 0);
        MAGIC_RENDERED_LIST list;
        EXPECT_EQ(Magic_CreateFirstRenderedParticlesList(bad, &list), MAGIC_ERROR);
        EXPECT_EQ(list.particles_count, 0);
        EXPECT_EQ(Magic_CloseFile(bad), MAGIC_ERROR);
    }
    // Unloading the emitter whose type is locked unlocks it.
    Magic_LockParticlesType(loaded, 0);
    Magic_UnloadEmitter(loaded);
    EXPECT_EQ(Magic_GetTextureCount(), 0);
}

}  // namespace
