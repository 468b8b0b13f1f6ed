// The kit emitter: its state table (delay, interrupt, finished runs, play
// again), the game's seconds against the kit's milliseconds, jumps in time,
// the y-down mapping of matrices, the length and the lower-cased name.
#include <gtest/gtest.h>

#include <cmath>

#include "../magic_kit/support_kit.h"
#include "magic_emitter.h"
#include "magic_emitter_resource.h"
#include "resource_manager.h"
#include "scratch_dir.h"

namespace {

// A two-second emitter whose particles live 100 ms.
const char* const kEffect = R"(
emitter fx
  name Effect
  duration 2000
  particles p
    rate 100
    life 100
)";

class MagicEmitterTest : public KitTest {
protected:
    void SetUp() override
    {
        SingletoneManager::process().DeleteAll();
        Singletone<cResourceManager>::instance()->SetResourceRoot(m_dir.path());
        cMagicEmitterResource::Register();
        const std::vector<uint8_t> bytes = KitFile(kEffect);
        m_dir.Write("fx/effect.ptc", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile("fx"));
        m_file = "effect";
        ASSERT_TRUE(m_file);
        ASSERT_NE(m_emitter.Load(m_file, ""), 0);
    }
    void TearDown() override
    {
        m_emitter.Unload();
        m_file = static_cast<cMagicEmitterResource*>(nullptr);
        SingletoneManager::process().DeleteAll();
        KitTest::TearDown();
    }
    double KitTime() const { return Magic_GetPosition(m_emitter.GetHandle()); }

    ScratchDir m_dir{"magic_emitter"};
    res_ptr<cMagicEmitterResource> m_file;
    cMagicEmitter m_emitter;
};

enum class Op { Play, Update, Stop, Interrupt, Resume };

struct sStep {
    Op op;
    float value;
    bool result;    // what Update answers (other operations: not checked)
    bool playing;   // IsPlaying afterwards
    bool started;
    double kitMs;   // the kit emitter's clock afterwards (-1: not checked)
    const char* what;
};

void RunSteps(cMagicEmitter& e, const std::vector<sStep>& steps)
{
    for (const sStep& s : steps) {
        bool result = false;
        switch (s.op) {
        case Op::Play: e.Play(); break;
        case Op::Update: result = e.Update(s.value); break;
        case Op::Stop: e.Stop(); break;
        case Op::Interrupt: e.SetInterrupt(true); break;
        case Op::Resume: e.SetInterrupt(false); break;
        }
        if (s.op == Op::Update) {
            EXPECT_EQ(result, s.result) << s.what;
        }
        EXPECT_EQ(e.IsPlaying(), s.playing) << s.what;
        EXPECT_EQ(e.IsStarted(), s.started) << s.what;
        if (s.kitMs >= 0) {
            EXPECT_NEAR(Magic_GetPosition(e.GetHandle()), s.kitMs, 1e-3) << s.what;
        }
    }
}

TEST_F(MagicEmitterTest, DelayedStartWaitsThenRestartsWithoutAdvancing)
{
    cMagicEmitterManager::ScopedLock lock;
    m_emitter.SetDelay(0.5f);
    RunSteps(m_emitter, {
        {Op::Play, 0, false, true, false, 0, "played with a delay: waiting"},
        {Op::Update, 0.3f, false, true, false, 0, "0.3 s of 0.5: still waiting"},
        {Op::Update, 0.3f, true, true, true, 0, "0.6 s: restarted, not advanced"},
        {Op::Update, 0.25f, true, true, true, 250, "advanced by 250 ms"},
        {Op::Play, 0, false, true, true, 250, "played again with a delay: runs on where it is"},
        {Op::Update, 0.1f, true, true, true, 350, "still running from there"},
        {Op::Stop, 0, false, false, false, -1, "stopped"},
        {Op::Update, 0.1f, false, false, false, -1, "a stopped emitter does not update"},
    });
    // The clock counts from the last play; a stop leaves it.
    EXPECT_FLOAT_EQ(m_emitter.GetTime(), 0.1f);
}

TEST_F(MagicEmitterTest, InterruptStopsWhileWaitingAndIsPassedOnWhileRunning)
{
    cMagicEmitterManager::ScopedLock lock;
    m_emitter.SetDelay(0.5f);
    RunSteps(m_emitter, {
        {Op::Play, 0, false, true, false, -1, "waiting"},
        {Op::Resume, 0, false, true, false, -1, "no interrupt: nothing"},
        {Op::Interrupt, 0, false, false, false, -1, "an interrupt while waiting stops it"},
    });
    EXPECT_FALSE(Magic_IsInterrupt(m_emitter.GetHandle()));

    m_emitter.SetDelay(0.f);
    RunSteps(m_emitter, {
        {Op::Play, 0, false, true, true, 0, "no delay: restarted at once"},
        {Op::Update, 0.05f, true, true, true, 50, "running"},
        {Op::Interrupt, 0, false, true, true, 50, "running: the kit gets the interrupt"},
    });
    EXPECT_TRUE(Magic_IsInterrupt(m_emitter.GetHandle()));
    // Interrupted, it emits no more: once its last particle has died the kit
    // reports it finished and it is idle again.
    bool running = true;
    for (int i = 0; i < 10 && running; ++i)
        running = m_emitter.Update(0.05f);
    EXPECT_FALSE(running);
    EXPECT_FALSE(m_emitter.IsPlaying());
    EXPECT_FALSE(m_emitter.IsStarted());
    // Idle, an interrupt does nothing.
    m_emitter.SetInterrupt(true);
    EXPECT_FALSE(m_emitter.IsPlaying());
}

TEST_F(MagicEmitterTest, ARunEndsAfterItsDurationAndPlayRestartsIt)
{
    cMagicEmitterManager::ScopedLock lock;
    m_emitter.Play();
    int updates = 0;
    while (m_emitter.Update(0.25f) && updates < 100)
        ++updates;
    // 2000 ms of emission plus the last particles' 100 ms of life.
    EXPECT_GE(updates, 8);
    EXPECT_LE(updates, 9);
    EXPECT_FALSE(m_emitter.IsPlaying());
    EXPECT_FALSE(m_emitter.IsStarted());
    m_emitter.Play();
    EXPECT_TRUE(m_emitter.IsPlaying());
    EXPECT_NEAR(KitTime(), 0.0, 1e-6);
    EXPECT_TRUE(m_emitter.Update(0.125f));
    EXPECT_NEAR(KitTime(), 125.0, 1e-3);
    EXPECT_FLOAT_EQ(m_emitter.GetTime(), 0.125f);
}

TEST_F(MagicEmitterTest, SetTimeSubtractsTheDelayAndLengthAddsIt)
{
    cMagicEmitterManager::ScopedLock lock;
    const struct {
        float delay, time;
        double kitMs;
    } cases[] = {{0.5f, 0.2f, 0.0}, {0.5f, 1.5f, 1000.0}, {0.f, 0.75f, 750.0}, {0.25f, 0.25f, 0.0}};
    for (const auto& c : cases) {
        m_emitter.SetDelay(c.delay);
        m_emitter.Stop();
        m_emitter.SetTime(c.time);
        EXPECT_NEAR(KitTime(), c.kitMs, 1e-3) << c.delay << " " << c.time;
        EXPECT_FLOAT_EQ(m_emitter.GetTime(), c.time);
        // The state stays as it was.
        EXPECT_FALSE(m_emitter.IsStarted());
    }
    m_emitter.SetDelay(0.25f);
    EXPECT_FLOAT_EQ(m_emitter.GetLength(), 2.25f);
    m_emitter.SetDelay(0.f);
    EXPECT_FLOAT_EQ(m_emitter.GetLength(), 2.f);
}

TEST_F(MagicEmitterTest, MatricesMapOntoTheKitPlaneWithYDown)
{
    cMagicEmitterManager::ScopedLock lock;
    const struct {
        cMatrix4x4 m;
        float x, y, degrees;
    } cases[] = {
        {cMatrix4x4(cVector3d(10.f, 20.f, 5.f)), 10.f, -20.f, 0.f},
        {cMatrix4x4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 3, -4, 0, 1), 3.f, 4.f, 90.f},
        {cMatrix4x4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0.f, 0.f, 180.f},
    };
    for (const auto& c : cases) {
        m_emitter.SetTransform(c.m);
        MAGIC_POSITION at;
        float degrees = 0;
        ASSERT_EQ(Magic_GetEmitterPosition(m_emitter.GetHandle(), &at), MAGIC_SUCCESS);
        ASSERT_EQ(Magic_GetEmitterDirection(m_emitter.GetHandle(), &degrees), MAGIC_SUCCESS);
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
        EXPECT_NEAR(degrees, c.degrees, 1e-4);
    }
    // The mirror between the two spaces.
    const cVector3d p = cVector3d(1.f, 2.f, 3.f) * cMagicEmitter::g_RightHandToLeftHand;
    EXPECT_TRUE(p.x == 1.f && p.y == -2.f && p.z == 3.f);
}

TEST_F(MagicEmitterTest, TheCopyIsOwnAndNamedInLowerCase)
{
    cMagicEmitterManager::ScopedLock lock;
    // A copy of the file's emitter, in mode 0, given back by Unload.
    EXPECT_NE(m_emitter.GetHandle(), m_file->get(""));
    EXPECT_EQ(Magic_GetEmitterPositionMode(m_emitter.GetHandle()), MAGIC_CHANGE_EMITTER_ONLY);
    EXPECT_EQ(Magic_GetEmitterDirectionMode(m_emitter.GetHandle()), MAGIC_CHANGE_EMITTER_ONLY);
    EXPECT_EQ(m_emitter.GetName(), "effect");
    const int copy = m_emitter.GetHandle();
    m_emitter.Unload();
    EXPECT_EQ(m_emitter.GetHandle(), 0);
    EXPECT_EQ(Magic_GetEmitterName(copy), nullptr);

    // Without an emitter everything is idle and the name is empty (logged).
    LogCapture log;
    EXPECT_EQ(m_emitter.GetName(), "");
    m_emitter.Play();
    EXPECT_FALSE(m_emitter.Update(0.1f));
    EXPECT_FALSE(m_emitter.IsPlaying());
    EXPECT_NE(log.Text().find("szEmitterName is NULL"), std::string::npos);
    m_emitter.Stop();

    // A file without the name copies its first emitter; an empty handle keeps
    // the emitter as it was.
    EXPECT_NE(m_emitter.Load(m_file, "other"), 0);
    const int again = m_emitter.GetHandle();
    EXPECT_EQ(m_emitter.Load(res_ptr<cMagicEmitterResource>(), ""), again);
}

}  // namespace
