// Kit files as "ptc" resources: opened on the first reference with the first
// entry of the top folder loaded, closed on the last release, refusals
// logged; and the kit lock.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "magic_emitter_resource.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "support_kit.h"

namespace {

// Kit files are written into a scratch folder, mounted through the resource manager and then
// reached by their base names, and the kit's own calls are used to check what each resource
// loaded. The order is Put, then LoadFile, then a res_ptr; creating the reference is what opens
// the kit file, and dropping the last one closes it. Singletons and the kit are shared by the
// whole process, so the fixture clears the singletons on both sides of a test. Tests that use
// emitter handles hold the kit's ScopedLock meanwhile.
class MagicResourceTest : public KitTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        // Comes before the first Manager() call, so that the root and the resource type are set on
        // the manager this test will use.
        SingletoneManager::process().DeleteAll();
        Manager()->SetResourceRoot(dir.path());
        cMagicEmitterResource::Register();
    }
    void TearDown() override
    {
        SingletoneManager::process().DeleteAll();
        KitTest::TearDown();
    }
    cResourceManager* Manager() { return Singletone<cResourceManager>::instance(); }
    void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // Built from a range, not a C string, so zero bytes inside the kit file are kept.
        dir.Write(path, std::string(bytes.begin(), bytes.end()));
    }

    ScratchDir dir{"kit_resource"};
};

// Only the first emitter has a name statement, so reading back "Spark" shows which entry was
// loaded.
const char* const kTwo = R"(
emitter spark
  name Spark
  particles p
    rate 10
emitter glow
  particles p
)";

TEST_F(MagicResourceTest, OpensTheFileAndLoadsItsFirstEntry)
{
    EXPECT_EQ(Manager()->GetTypeByExt("ptc"), "ptc");
    // Kept for reuse: without an identifier statement, another KitFile call would give a file with
    // another identifier, and the repeated open below would not be tested.
    const std::vector<uint8_t> bytes = KitFile(kTwo);
    Put("fx/effects.ptc", bytes);
    ASSERT_TRUE(Manager()->LoadFile("fx"));
    int file = 0, emitter = 0;
    {
        // The inner scope makes this the last reference; the checks after the brace depend on its
        // release.
        res_ptr<cMagicEmitterResource> r("effects");
        ASSERT_FALSE(r.empty());
        EXPECT_STREQ(r->GetType(), "ptc");
        file = r->GetFile();
        EXPECT_GT(file, 0);
        cMagicEmitterManager::ScopedLock lock;
        emitter = r->get("");
        ASSERT_GT(emitter, 0);
        // Only the first entry is loaded; every name finds it.
        EXPECT_EQ(r->get("spark"), emitter);
        EXPECT_EQ(r->get("glow"), emitter);
        EXPECT_EQ(r->get("other"), emitter);
        EXPECT_STREQ(Magic_GetEmitterName(emitter), "Spark");
        EXPECT_EQ(Magic_GetEmitterName(emitter + 1), nullptr);
        // The bytes are the resource's: the same file cannot be opened twice.
        LogCapture log;
        EXPECT_EQ(OpenKit(bytes), MAGIC_ERROR);
    }
    // The last release gives the emitter and the file back to the kit.
    EXPECT_EQ(Magic_GetEmitterName(emitter), nullptr);
    EXPECT_EQ(Magic_CloseFile(file), MAGIC_ERROR);
    // Opening succeeds only because the resource let go of these bytes. It must be closed again
    // before the next reference, which would otherwise meet a file already open.
    const int again = OpenKit(bytes);
    EXPECT_GT(again, 0);
    Magic_CloseFile(again);
    // A new reference opens it again.
    res_ptr<cMagicEmitterResource> r("effects");
    EXPECT_GT(r->GetFile(), 0);
    EXPECT_GT(r->get(""), 0);
}

// A folder as first entry gives one handle for the whole folder: two emitters with one particle
// type each make 1 + 1 = 2 types.
TEST_F(MagicResourceTest, FolderFirstLoadsAsOneEmitter)
{
    Put("fx/folder.ptc", KitFile("folder effect\n  emitter a\n    particles p\n  emitter b\n    particles q\nend\n"));
    ASSERT_TRUE(Manager()->LoadFile("fx"));
    res_ptr<cMagicEmitterResource> r("folder");
    cMagicEmitterManager::ScopedLock lock;
    EXPECT_EQ(Magic_GetParticlesTypeCount(r->get("")), 2);
    EXPECT_STREQ(Magic_GetEmitterName(r->get("effect")), "effect");
}

// Files the kit will not open, or that hold no entry, leave the resource
// without an emitter: every name answers 0.
TEST_F(MagicResourceTest, RefusedFilesGiveNoEmitter)
{
    sPtcSource oldVersion;
    ASSERT_TRUE(ParsePtcDescription(kTwo, oldVersion));
    // Set on the parsed source because the description's own version statement refuses anything
    // below 1.18.
    oldVersion.header.version = "1.17 (release)";
    const std::vector<uint8_t> shared = KitFile(kTwo);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool logged;
    };
    const Case cases[] = {
        {"not a kit file", {'P', 'N', 'G', 0, 1, 2, 3, 4}, true},
        {"empty file", {}, true},
        {"a version the kit does not read", KitFile(oldVersion), true},
        {"the same file as another resource", shared, true},
        {"an empty top folder", KitFile("# nothing\n"), false},
    };
    Put("fx/shared.ptc", shared);
    int n = 0;
    for (const Case& c : cases)
        Put("fx/case" + std::to_string(n++) + ".ptc", c.bytes);
    ASSERT_TRUE(Manager()->LoadFile("fx"));
    // Has to stay alive through the loop: it holds the bytes that case3 repeats, and without it
    // case3 would open normally.
    res_ptr<cMagicEmitterResource> first("shared");
    ASSERT_GT(first->GetFile(), 0);
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        res_ptr<cMagicEmitterResource> r("case" + std::to_string(n++));
        // A refused file still yields a resource object; only its emitter is absent.
        ASSERT_FALSE(r.empty());
        cMagicEmitterManager::ScopedLock lock;
        EXPECT_EQ(r->get(""), 0);
        EXPECT_EQ(r->get("spark"), 0);
        // An empty top folder opens without error, so it is the one case that answers 0 with
        // nothing logged.
        EXPECT_EQ(log.Text().find("failed to load magic emitter") != std::string::npos, c.logged) << log.Text();
    }

    // A file removed after mounting: no kit call, nothing loaded.
    dir.Write("gone/vanished.ptc", std::string(shared.begin(), shared.end()));
    ASSERT_TRUE(Manager()->LoadFile("gone"));
    // Removed after mounting but before the first reference, when the file would be read. The
    // bytes equal those "shared" still holds open, so handing them to the kit would log a refusal.
    std::remove(dir.Abs("gone/vanished.ptc").c_str());
    LogCapture log;
    res_ptr<cMagicEmitterResource> gone("vanished");
    EXPECT_EQ(log.Text().find("failed to load magic emitter"), std::string::npos);
    EXPECT_EQ(gone->GetFile(), 0);
    EXPECT_EQ(gone->get(""), 0);
}

TEST_F(MagicResourceTest, SecondResourceOfTheSameNameReplacesTheFirst)
{
    Put("one/fx.ptc", KitFile("emitter first\n  particles p\n"));
    Put("two/fx.ptc", KitFile("emitter second\n  particles p\n"));
    ASSERT_TRUE(Manager()->LoadFile("one"));
    LogCapture log;
    ASSERT_TRUE(Manager()->LoadFile("two"));
    char warning[64];
    // %15s right-aligns the type, so "ptc" is preceded by 12 spaces of padding; the expected text
    // must match that spacing exactly.
    std::snprintf(warning, sizeof(warning), "Duplicated: %15s  \"%s\"", "ptc", "fx");
    EXPECT_NE(log.Text().find(warning), std::string::npos) << log.Text();
    res_ptr<cMagicEmitterResource> r("fx");
    cMagicEmitterManager::ScopedLock lock;
    EXPECT_STREQ(Magic_GetEmitterName(r->get("")), "second");
}

// The kit lock is recursive on one thread and keeps other threads out.
TEST_F(MagicResourceTest, KitLockIsRecursiveAndExclusive)
{
    cMagicEmitterManager* manager = Singletone<cMagicEmitterManager>::instance();
    std::atomic<bool> released{false};
    std::atomic<bool> sawReleased{false};
    std::thread other;
    {
        cMagicEmitterManager::ScopedLock outer;
        {
            // A lock that was not recursive would hang here. Releasing the inner one must leave
            // the outer hold in place.
            cMagicEmitterManager::ScopedLock inner;
        }
        other = std::thread([&] {
            cMagicEmitterManager::ScopedLock lock;
            sawReleased = released.load();
        });
        // Gives the other thread time to reach the lock; if it got in early it would read false. A
        // slow start cannot fail the test, since the flag is set before the outer lock is
        // released.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
    }
    other.join();
    EXPECT_TRUE(sawReleased);
    EXPECT_EQ(Singletone<cMagicEmitterManager>::instance(), manager);
}

}  // namespace
