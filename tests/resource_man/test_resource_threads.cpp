// Loads and pack reads from several threads at once, under the file lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pack_writer.h"
#include "resource.h"
#include "resource_manager.h"
#include "support_resource_fixtures.h"

namespace {

std::string Content(int i) { return "entry " + std::to_string(i) + " " + std::string(200 + 37 * i, char('a' + i % 26)); }

class ResourceThreads : public ResourceTest {
protected:
    static constexpr int kEntries = 24;
    void SetUp() override
    {
        ResourceTest::SetUp();
        cPackWriter writer;
        for (int i = 0; i < kEntries; ++i) {
            // Half of them compressed, half stored plain; all share one pack file.
            ASSERT_TRUE(writer.AddEntry("probe", "p" + std::to_string(i), Content(i), i % 2 ? "Zlib" : ""));
            ASSERT_TRUE(writer.AddEntry("data", "d" + std::to_string(i), Content(i)));
        }
        cMemoryStream out;
        ASSERT_TRUE(writer.Write(&out));
        dir.Write("shared.pak", StreamText(out));
        ASSERT_TRUE(Manager()->LoadFile("shared.pak"));
    }
};

TEST_F(ResourceThreads, ConcurrentHandlesLoadOneAtATime)
{
    cProbeResource::s_loadDelayUs = 200;
    std::atomic<int> wrong{0};
    auto worker = [&](int seed) {
        for (int round = 0; round < 20; ++round) {
            std::vector<res_ptr<cProbeResource>> held;
            for (int k = 0; k < kEntries; ++k) {
                const int i = (k * 7 + seed + round) % kEntries;
                res_ptr<cProbeResource> h("p" + std::to_string(i));
                if (h.empty() || h->bytes != Content(i))
                    ++wrong;
                if (k % 3 == 0)
                    held.push_back(h);
            }
        }
    };
    std::thread a(worker, 0), b(worker, 5);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cProbeResource::s_maxInLoad.load(), 1);
    for (int i = 0; i < kEntries; ++i) {
        cProbeResource* p = Manager()->GetRawPtr<cProbeResource>("p" + std::to_string(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ref_count(), 0);
        EXPECT_EQ(p->loads, p->unloads);
        EXPECT_FALSE(p->loaded);
    }
}

TEST_F(ResourceThreads, InPlaceReadsOfOnePackDoNotInterleave)
{
    // Streams read in place (as the streaming types do) share the one open
    // pack file; each small read positions and reads it under the lock.
    std::atomic<int> wrong{0};
    auto reader = [&](int first) {
        for (int round = 0; round < 30; ++round) {
            for (int k = first; k < kEntries; k += 2) {
                cDataResource* d = Manager()->GetRawPtr<cDataResource>("d" + std::to_string(k));
                cStream* s = d ? d->GetLoader().AcquireData() : nullptr;
                if (!s) {
                    ++wrong;
                    continue;
                }
                // Each thread reads only its own entries; windows of one
                // entry are not shared between threads.
                s->seek(0, SEEK_OFFSET_BEGIN);
                std::string got;
                char chunk[7];
                unsigned long n;
                while ((n = s->read(chunk, sizeof(chunk))) > 0)
                    got.append(chunk, n);
                if (got != Content(k))
                    ++wrong;
            }
        }
    };
    std::thread a(reader, 0), b(reader, 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Mounting on a loader thread while another thread asks what is mounted
// (the sanitizer build for threads checks the mount table's guard).
TEST_F(ResourceTest, MountsMadeOnOneThreadAreAskedAboutOnAnother)
{
    constexpr int kFolders = 40;
    for (int i = 0; i < kFolders; ++i)
        dir.Write("f" + std::to_string(i) + "/file" + std::to_string(i) + ".dat", "x");
    std::atomic<bool> mounting{true};
    std::atomic<int> seen{0};
    std::thread asker([&] {
        while (mounting.load())
            for (int i = 0; i < kFolders; ++i)
                seen += Manager()->IsMounted("f" + std::to_string(i)) ? 1 : 0;
    });
    std::thread loader([&] {
        for (int i = 0; i < kFolders; ++i)
            EXPECT_TRUE(Manager()->LoadFile("f" + std::to_string(i)));
    });
    loader.join();
    mounting = false;
    asker.join();
    for (int i = 0; i < kFolders; ++i)
        EXPECT_TRUE(Manager()->IsMounted("f" + std::to_string(i)));
}

}  // namespace
