// Data holders and store records: the record written and read back, older
// record versions, missing and unknown blocks, records cut short or with
// counts beyond their bytes, and the holder registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "data_store.h"
#include "framework_hooks.h"
#include "stderr_capture.h"
#include "stream.h"

namespace {

using Lines = std::vector<std::string>;

// Each wide character is cast to one char on its own, so only ASCII names such as L"anna" come
// through unchanged. An empty name adds nothing, which is why a global load reads "load:0::v0"
// with two colons together.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A holder whose block is one u32; it writes what it does to a shared list.
class Holder : public IDataHolder {
public:
    Holder(int id, Lines* journal, uint32_t value = 0) : m_id(id), m_journal(journal), value(value) { }
    void Load(const std::wstring& name, cStream* block, int version) override
    {
        // The journal line carries the size of the whole block, not the bytes consumed: an 8-byte
        // block holding 42 and 43 is logged as "8b:42", because only its first word is read.
        const unsigned long size = block->size();
        value = block->get<uint32_t>();  // a short block reads 0
        m_journal->push_back("load:" + std::to_string(m_id) + ":" + Narrow(name) + ":v" + std::to_string(version) +
                             ":" + std::to_string(size) + "b:" + std::to_string(value));
    }
    // Always four bytes, which is the byte count of 4 seen in front of each value in the expected
    // records.
    void Save(const std::wstring&, cStream* block) override { block->put(value); }
    void CreateNew(const std::wstring& name) override
    {
        value = 0;
        m_journal->push_back("create:" + std::to_string(m_id) + ":" + Narrow(name));
    }

private:
    int m_id;
    Lines* m_journal;

public:
    uint32_t value;
};

// A store with one framework word and one word of its own.
class Store : public DataStoreBase {
public:
    Store(const std::wstring& name, Lines* journal) : DataStoreBase(name), m_journal(journal) { }
    // Written after the holder blocks, so it is the last word of a record. On load it therefore
    // also shows where the block list left the stream.
    void Save(cStream* s) override { s->put(own); }
    // The version here is the game data version stored in the record (5 in the fixture), or -1
    // when the record is loaded raw.
    void Load(cStream* s, int version) override
    {
        own = s->get<uint32_t>();
        m_journal->push_back("store:v" + std::to_string(version) + ":" + std::to_string(own));
    }
    void InternalSave(cStream* s) override { s->put(uint32_t(0xF00D)); }
    // Unlike Load, this gets the record format's version, such as 107. The word is logged in
    // decimal, so 0xF00D shows up as 61453.
    void InternalLoad(cStream* s, int version) override
    {
        const uint32_t word = s->get<uint32_t>();
        m_journal->push_back("fields:" + std::to_string(version) + ":" + std::to_string(word));
    }
    uint32_t own = 77;

private:
    Lines* m_journal;
};

// Decodes the raw buffer by hand as little-endian words, so the saved layout is checked without
// relying on the stream's own get. Bytes 0D F0 00 00 give 0xF00D; one to three bytes left over at
// the end are dropped by the division.
std::vector<uint32_t> Words(cMemoryStream& s)
{
    std::vector<uint32_t> words(s.size() / 4);
    // The top byte is cast to unsigned before its shift; otherwise a value of 0x80 or more would
    // be shifted into the sign bit of an int.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = s.data()[i * 4] | s.data()[i * 4 + 1] << 8 | s.data()[i * 4 + 2] << 16 |
                   static_cast<uint32_t>(s.data()[i * 4 + 3]) << 24;
    return words;
}

cMemoryStream Record(const std::vector<uint32_t>& words)
{
    cMemoryStream s;
    for (uint32_t w : words)
        s.put(w);
    // Writing leaves the position at the end, so the stream is rewound for DoLoad to start at the
    // version word.
    s.seek(0, SEEK_OFFSET_BEGIN);
    return s;
}

class DataStoreTest : public ::testing::Test {
protected:
    DataStoreTest()
    {
        // The service facades' ids and data versions.
        const int versions[] = {0, 1, 1, 0, 0, 0, 0, 0, 1};
        // Each start value is 100 plus the id, so a block that reaches the wrong holder shows at
        // once. The version table is indexed by id; its entries for 4 to 7 only fill the gap.
        for (int id : {0, 1, 2, 3, 8}) {
            holders.emplace_back(new Holder(id, &journal, 100 + id));
            // The two flags choose the stores a holder serves: true, false means the unnamed
            // global store, and false, true means named profiles.
            registry.RegisterDataHolder(id, holders.back().get(), true, false, versions[id]);
        }
        // This becomes the second word of every saved record and comes back as the version given
        // to Store::Load.
        registry.SetGameDataVersion(5);
    }
    // Members are destroyed in reverse order, so the journal outlives the holders that point to
    // it, and the holders outlive the registry that refers to them.
    Lines journal;
    std::vector<std::unique_ptr<Holder>> holders;
    ProfileManagerBase registry;
};

// Checks the exact words first, then loads the same bytes back. Saving adds nothing to the
// journal, so the list compared afterwards holds load lines only, in the order framework word,
// blocks, store's word.
TEST_F(DataStoreTest, ARecordRoundTripsThroughItsHolders)
{
    Store stats(L"", &journal);
    cMemoryStream out;
    stats.DoSave(&out);
    // Versions, framework word, five blocks in ascending id, the store's word.
    EXPECT_EQ(Words(out), (std::vector<uint32_t>{107, 5, 0xF00D, 5,
                                                 0, 0, 4, 100,
                                                 1, 1, 4, 101,
                                                 2, 1, 4, 102,
                                                 3, 0, 4, 103,
                                                 8, 1, 4, 108,
                                                 77}));
    // Values are wiped so that the numbers in the journal can only have come from the record.
    for (auto& h : holders)
        h->value = 0;
    out.seek(0, SEEK_OFFSET_BEGIN);
    stats.own = 0;
    stats.DoLoad(&out, false);
    EXPECT_EQ(journal, (Lines{"fields:107:61453", "load:0::v0:4b:100", "load:1::v1:4b:101", "load:2::v1:4b:102",
                              "load:3::v0:4b:103", "load:8::v1:4b:108", "store:v5:77"}));

    // A profile's record: no per-profile holders, so no blocks.
    Store profile(L"anna", &journal);
    cMemoryStream profileOut;
    profile.DoSave(&profileOut);
    EXPECT_EQ(Words(profileOut), (std::vector<uint32_t>{107, 5, 0xF00D, 0, 77}));
}

// Every record runs through the same load, and the journal shows which holders were loaded, which
// were reset and in what order. Resets come after all blocks and before the store's own word.
TEST_F(DataStoreTest, OlderMissingUnknownAndDamagedRecordsLoadWhatTheyHold)
{
    // At 107 a block is id, version, byte count, data; at 102 it has no version. So 102, 3,
    // 0xF00D, 2, 0, 4, 7, 8, 4, 9, 55 holds two blocks, value 7 for id 0 and 9 for id 8, then the
    // store's 55. With a byte count of 0xFFFFFFF0 only 42 and 43 remain, so holder 2 gets 8 bytes
    // and the store's word reads 0.
    const struct {
        const char* what;
        std::vector<uint32_t> words;  // the record after the framework word's place
        Lines expected;
        // True only where a count or the list runs past the record's end. Old versions, absent
        // ids, unknown ids and short blocks must load without an error line.
        bool logged;
    } cases[] = {
        {"version 102: blocks carry no version word; every holder gets 0",
         {102, 3, 0xF00D, 2, 0, 4, 7, 8, 4, 9, 55},
         {"fields:102:61453", "load:0::v0:4b:7", "load:8::v0:4b:9", "create:1:", "create:2:", "create:3:",
          "store:v3:55"},
         false},
        {"version 101: no blocks, no holder is loaded or reset",
         {101, 3, 0xF00D, 55},
         {"fields:101:61453", "store:v3:55"},
         false},
        {"a list without id 2 resets it after the other blocks",
         {107, 0, 0xF00D, 4, 0, 0, 4, 1, 1, 1, 4, 2, 3, 0, 4, 3, 8, 1, 4, 4, 66},
         {"fields:107:61453", "load:0::v0:4b:1", "load:1::v1:4b:2", "load:3::v0:4b:3", "load:8::v1:4b:4",
          "create:2:", "store:v0:66"},
         false},
        {"a block of an unknown id is skipped and the next one read",
         {107, 0, 0xF00D, 2, 5, 9, 8, 111, 222, 3, 0, 4, 33, 66},
         {"fields:107:61453", "load:3::v0:4b:33", "create:0:", "create:1:", "create:2:", "create:8:", "store:v0:66"},
         false},
        {"a short block reads what is there; its missing numbers are 0",
         {107, 0, 0xF00D, 2, 1, 1, 0, 2, 1, 4, 12, 66},
         {"fields:107:61453", "load:1::v1:0b:0", "load:2::v1:4b:12", "create:0:", "create:3:", "create:8:",
          "store:v0:66"},
         false},
        {"a block count beyond the record is cut to what the bytes can hold",
         {107, 0, 0xF00D, 0x7FFFFFFF, 3, 0, 4, 30},
         {"fields:107:61453", "load:3::v0:4b:30", "create:0:", "create:1:", "create:2:", "create:8:", "store:v0:0"},
         true},
        {"a byte count beyond the record takes what remains",
         {107, 0, 0xF00D, 1, 2, 1, 0xFFFFFFF0, 42, 43},
         {"fields:107:61453", "load:2::v1:8b:42", "create:0:", "create:1:", "create:3:", "create:8:", "store:v0:0"},
         true},
        {"a record cut inside the block list",
         {107, 0, 0xF00D, 5, 0, 0, 4, 1, 1},
         {"fields:107:61453", "load:0::v0:4b:1", "create:1:", "create:2:", "create:3:", "create:8:", "store:v0:1"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is shared by all cases, so lines of the previous one would otherwise fail
        // the comparison.
        journal.clear();
        Store stats(L"", &journal);
        cMemoryStream in = Record(c.words);
        StderrCapture capture;
        stats.DoLoad(&in, false);
        const std::string log = capture.Text();
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(log.find("Error") != std::string::npos, c.logged) << log;
    }
}

// The full record is 25 words, 100 bytes, and is cut at every byte from 0 to 100, so cuts fall
// inside words as well as between them.
TEST_F(DataStoreTest, EveryCutOfARecordLoadsOrResetsEachHolderOnce)
{
    Store stats(L"", &journal);
    cMemoryStream full;
    stats.DoSave(&full);
    for (unsigned long cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        journal.clear();
        cMemoryStream in;
        in.write(full.data(), cut);
        in.seek(0, SEEK_OFFSET_BEGIN);
        StderrCapture quiet;
        stats.DoLoad(&in, false);
        int handled[9] = {};
        // The id is the single digit after the first colon: in "load:8::v1:4b:108" the colon is at
        // 4 and the digit at 5. Ids of 10 or more would be miscounted, and handled has slots for 0
        // to 8 only.
        for (const std::string& line : journal)
            if (line.compare(0, 5, "load:") == 0 || line.compare(0, 7, "create:") == 0)
                ++handled[line[line.find(':') + 1] - '0'];
        // Below 102 (a record cut inside its version word) there are no
        // blocks and nobody is touched; otherwise each holder once.
        const bool blocks = cut >= 4;
        for (int id : {0, 1, 2, 3, 8})
            EXPECT_EQ(handled[id], blocks ? 1 : 0) << id;
        // The store's own load must run last at every cut, even for an empty stream, where its
        // word reads as 0.
        EXPECT_EQ(journal.back().compare(0, 6, "store:"), 0);
    }
}

// A null stream resets the holders but calls neither load method of the store. A raw load does the
// opposite: its one word, 31, goes straight to Store::Load, with no framework word and no holder
// touched.
TEST_F(DataStoreTest, NoStreamResetsTheGlobalHoldersAndARawRecordIsTheStoresOwn)
{
    Store stats(L"", &journal);
    stats.DoLoad(nullptr, false);
    EXPECT_EQ(journal, (Lines{"create:0:", "create:1:", "create:2:", "create:3:", "create:8:"}));
    journal.clear();
    cMemoryStream raw = Record({31});
    stats.DoLoad(&raw, true);
    EXPECT_EQ(journal, (Lines{"store:v-1:31"}));
}

TEST_F(DataStoreTest, TheRegistryKeepsTheFirstHolderOfAnIdAndServesBothKinds)
{
    // Differs from the first holder of id 0 in both value and version, so the checks below show
    // that neither the pointer nor the version was replaced.
    Holder second(0, &journal, 999);
    Holder perProfile(4, &journal, 44);
    registry.RegisterDataHolder(0, &second, true, false, 3);
    registry.RegisterDataHolder(4, &perProfile, false, true, 2);
    EXPECT_EQ(registry.GetHolders(L"").at(0).holder, holders[0].get());
    EXPECT_EQ(registry.GetHolders(L"").at(0).version, 0);
    EXPECT_TRUE(registry.HasStatisticData());
    EXPECT_EQ(ProfileManagerBase::GetRegistry(), &registry);

    Store profile(L"anna", &journal);
    cMemoryStream out;
    profile.DoSave(&out);
    // One block: id 4, version 2, 4 bytes, value 44. The global holders stay out of a named
    // store's record.
    EXPECT_EQ(Words(out), (std::vector<uint32_t>{107, 5, 0xF00D, 1, 4, 2, 4, 44, 77}));
    out.seek(0, SEEK_OFFSET_BEGIN);
    profile.DoLoad(&out, false);
    EXPECT_EQ(journal, (Lines{"fields:107:61453", "load:4:anna:v2:4b:44", "store:v5:77"}));

    EXPECT_FALSE(registry.GetDefaultWindowMode());
    registry.SetDefaultWindowMode(true);
    EXPECT_TRUE(registry.GetDefaultWindowMode());
}

// Facade makers are plain function pointers and cannot capture the fixture, so they reach its
// journal through this global.
Lines* g_made = nullptr;
void MakeRate() { g_made->push_back("rate"); }
void MakeReporting() { g_made->push_back("reporting"); }
void MakeCloud() { g_made->push_back("cloud"); }

TEST_F(DataStoreTest, TheFacadesAreMadeInTheirOrderAndCheatsComeFromTheirService)
{
    g_made = &journal;
    // Set in the reverse of the expected order, so the order made must come from InitHolders and
    // not from the order of these calls.
    ProfileManagerBase::SetFacadeMaker(ProfileManagerBase::FACADE_CLOUD, &MakeCloud);
    ProfileManagerBase::SetFacadeMaker(ProfileManagerBase::FACADE_REPORTING, &MakeReporting);
    ProfileManagerBase::SetFacadeMaker(ProfileManagerBase::FACADE_RATE, &MakeRate);
    registry.InitHolders();
    EXPECT_EQ(journal, (Lines{"rate", "reporting", "cloud"}));
    // Makers are static and outlive this test; left in place, a later InitHolders would write
    // through g_made to a destroyed journal.
    for (auto f : {ProfileManagerBase::FACADE_RATE, ProfileManagerBase::FACADE_REPORTING,
                   ProfileManagerBase::FACADE_CLOUD})
        ProfileManagerBase::SetFacadeMaker(f, nullptr);

    EXPECT_FALSE(registry.IsCheats());
    cCheatManager::instance()->SetCheats(true, false, false);
    EXPECT_TRUE(registry.IsCheats());
    // The cheat manager is a shared instance, so switching the flag off also keeps it from leaking
    // into other tests.
    cCheatManager::instance()->SetCheats(false, false, false);
    EXPECT_FALSE(registry.IsCheats());
}

}  // namespace
