/*
 * Checks the word table, which gives each distinct word an integer id, through GetId,
 * PropertyCollection::getNameId and FindWordId. The table lives as long as the process and the
 * tests share it, so they compare against a count read beforehand or a lower bound. Exact ids for
 * new words are checked just in the death test, whose child process starts with a new table.
 * Pinned words hold the ids from 0 up, and a new word gets the word count as it stands after the
 * word was added.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "property.h"
#include "word_dictionary.h"

namespace {

// The position in this list is the expected id: "sort" is 0 and "on_input", the thirteenth, is 12.
// Reordering it breaks the id checks, and it needs at least PINNED_WORD_COUNT entries because a
// test below indexes it up to that bound.
const char* const kPinned[] = {"sort",      "visible", "opaque", "light_rec", "collision",
                               "3d",        "shader",  "filter", "model",     "intensive",
                               "alpha_blend", "on_delete", "on_input"};

// Runs in a freshly started copy of this program (threadsafe death-test
// style re-executes the binary), so the table is made by the first lookup
// below, which several threads make at the same time with a new word.  The
// ids seen are reported on standard error.
[[noreturn]] void FreshProcessReport()
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing reallocates.
    std::vector<int> first(8, -100);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            first[t] = cWordDictionary::GetId("log");
        });
    }
    go = true;
    for (std::thread& th : threads)
        th.join();
    for (int id : first) {
        if (id != first[0]) {
            std::fprintf(stderr, "threads disagree: %d and %d\n", first[0], id);
            std::exit(1);
        }
    }
    // Read before the next two words go in, while the table holds the 13 pinned words and "log",
    // hence 14.
    const int count = cWordDictionary::Get()->GetWordCount();
    // New words get their ids in separate statements because the order in which call arguments are
    // evaluated is unspecified. The lookups inside the fprintf call are of words already entered,
    // so their order doesn't matter.
    const int second = PropertyCollection::getNameId("video.width");
    const int third = cWordDictionary::GetId("music_volume");
    std::fprintf(stderr, "log=%d count=%d next=%d,%d again=%d sort=%d visible=%d on_input=%d\n", first[0], count,
                 second, third, cWordDictionary::GetId("log"), cWordDictionary::GetId("sort"),
                 cWordDictionary::GetId("visible"), cWordDictionary::GetId("on_input"));
    std::exit(0);
}

TEST(WordDictionaryTest, FreshTableStartsNewWordsAfterPinnedOnes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With 13 pinned words, "log" makes the count 14 and takes 14 as its id, so 13 goes to no
    // word.
    EXPECT_EXIT(FreshProcessReport(), ::testing::ExitedWithCode(0),
                "log=14 count=14 next=15,16 again=14 sort=0 visible=1 on_input=12");
}

TEST(WordDictionaryTest, PinnedWordsHoldFixedIds)
{
    cWordDictionary* dict = cWordDictionary::Get();
    // Words entered before the pinned ones are looked up must not disturb them.
    const int early = PropertyCollection::getNameId("engine_directory");
    // Just a lower bound, as tests run earlier in the same process may have entered words already.
    EXPECT_GE(early, cWordDictionary::PINNED_WORD_COUNT + 1);
    for (int id = 0; id < cWordDictionary::PINNED_WORD_COUNT; ++id) {
        SCOPED_TRACE(kPinned[id]);
        EXPECT_STREQ(kPinned[id], cWordDictionary::sm_pinnedWords[id]);
        EXPECT_EQ(id, dict->FindWordId(kPinned[id]));
        EXPECT_EQ(id, cWordDictionary::GetId(kPinned[id]));
        EXPECT_EQ(id, PropertyCollection::getNameId(kPinned[id]));
    }
    const int count = dict->GetWordCount();
    // Pinning again must add nothing and move no id.
    dict->PinWords();
    EXPECT_EQ(count, dict->GetWordCount());
    EXPECT_EQ(cWordDictionary::WORD_ON_INPUT, cWordDictionary::GetId("on_input"));
    EXPECT_EQ(early, PropertyCollection::getNameId("engine_directory"));
}

TEST(WordDictionaryTest, NewWordTakesCountAfterAddingAndKeepsIt)
{
    cWordDictionary* dict = cWordDictionary::Get();
    // Needs a word that nothing else in this process enters, since words stay in the table.
    EXPECT_EQ(-1, dict->FindWordId("never_looked_up_word"));
    const int before = dict->GetWordCount();
    EXPECT_EQ(-1, dict->FindWordId("never_looked_up_word"));
    EXPECT_EQ(before, dict->GetWordCount());  // a find enters nothing

    const int a = cWordDictionary::GetId("never_looked_up_word");
    EXPECT_EQ(before + 1, a);
    const int b = cWordDictionary::GetId("");  // the empty word is a word like any other
    EXPECT_EQ(before + 2, b);
    // Grows the table by 50 words, to show that earlier ids survive it.
    for (int i = 0; i < 50; ++i)
        cWordDictionary::GetId("filler_" + std::to_string(i));
    EXPECT_EQ(a, cWordDictionary::GetId("never_looked_up_word"));
    EXPECT_EQ(b, cWordDictionary::GetId(""));
    EXPECT_EQ(a, dict->FindWordId("never_looked_up_word"));
    // Case matters.
    EXPECT_NE(cWordDictionary::GetId("Visible"), cWordDictionary::GetId("visible"));
}

TEST(WordDictionaryTest, ConcurrentLookupsAgreeAndNeverShareIds)
{
    const int kThreads = 8;
    const int kShared = 200;
    const int kOwn = 100;
    // One map per thread, so recording results needs no lock and can't hide a race in the table.
    std::vector<std::map<std::string, int>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kShared; ++i) {
                // Each thread walks the shared words from a different start.
                const std::string word = "shared_" + std::to_string((i + t * 25) % kShared);
                seen[t][word] = cWordDictionary::GetId(word);
                // With 200 rounds over 100 names, each own word is looked up twice, for example at
                // i = 5 and i = 105.
                const std::string own = "own_" + std::to_string(t) + "_" + std::to_string(i % kOwn);
                seen[t][own] = PropertyCollection::getNameId(own);
                seen[t]["sort"] = cWordDictionary::GetId("sort");
            }
        });
    }
    go = true;
    for (std::thread& th : threads)
        th.join();

    std::map<std::string, int> all;
    for (const auto& perThread : seen) {
        for (const auto& entry : perThread) {
            // emplace keeps the id seen first, so a thread that got another id for the same word
            // fails the comparison.
            auto it = all.emplace(entry.first, entry.second).first;
            EXPECT_EQ(it->second, entry.second) << entry.first;
        }
    }
    EXPECT_EQ(0, all["sort"]);
    std::set<int> ids;
    for (const auto& entry : all) {
        EXPECT_TRUE(ids.insert(entry.second).second) << "id " << entry.second << " given twice";
        EXPECT_EQ(entry.second, cWordDictionary::Get()->FindWordId(entry.first));
        if (entry.first != "sort") {
            EXPECT_GT(entry.second, cWordDictionary::PINNED_WORD_COUNT) << entry.first;
        }
    }
    // 200 shared words, 8 * 100 own ones and "sort" make 1001.
    EXPECT_EQ(static_cast<size_t>(kShared + kThreads * kOwn + 1), all.size());
}

}  // namespace
