// Store records: the input after its first byte is read as a data store
// record, of the game-wide statistics store (bit 0 of the first byte clear)
// or of a profile (set), or with bit 1 raw (the store's own data alone).
// Holders at the framework's ids keep their blocks as they come, the store
// keeps the rest of the record as its own data, so the record written from
// what was read must read back and write the same bytes again; every holder
// of the store is loaded or reset by a record of the current version.
// Seeds: records the framework's store saver writes with the service
// facades registered (new, then at the older store versions), after a 0
// byte, and a profile's record after a 1 byte.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_store.h"
#include "fuzz_support.h"
#include "stream.h"

namespace {

std::string Bytes(const cMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

std::string Rest(cStream* s)
{
    std::string bytes(s->remaining(), '\0');
    if (!bytes.empty())
        bytes.resize(s->read(&bytes[0], static_cast<unsigned long>(bytes.size())));
    return bytes;
}

// Keeps its block as it came and says what happened to it.
class cKeeper final : public IDataHolder {
public:
    void Load(const std::wstring&, cStream* block, int) override
    {
        m_block = Rest(block);
        ++m_touched;
    }
    void Save(const std::wstring&, cStream* block) override
    {
        if (!m_block.empty())
            block->write(m_block.data(), static_cast<unsigned long>(m_block.size()));
    }
    void CreateNew(const std::wstring&) override
    {
        m_block.clear();
        ++m_touched;
    }
    std::string m_block;
    int m_touched = 0;
};

// The store's own data: the rest of the record.
class cKeepingStore : public DataStoreBase {
public:
    using DataStoreBase::DataStoreBase;
    void Save(cStream* stream) override
    {
        if (!m_own.empty())
            stream->write(m_own.data(), static_cast<unsigned long>(m_own.size()));
    }
    void Load(cStream* stream, int) override { m_own = Rest(stream); }
    std::string m_own;
};

struct sWorld {
    ProfileManagerBase registry;
    std::map<int, std::unique_ptr<cKeeper>> global, profile;
    sWorld()
    {
        for (int id : {0, 1, 2, 3, 8}) {
            global[id].reset(new cKeeper);
            registry.RegisterDataHolder(id, global[id].get(), true, false, id == 1 || id == 8 ? 1 : 0);
        }
        for (int id : {0, 4}) {
            profile[id].reset(new cKeeper);
            registry.RegisterDataHolder(id, profile[id].get(), false, true, 2);
        }
        registry.SetGameDataVersion(3);
    }
};

}  // namespace

FUZZ_SEEDS(seeds)
{
    ProfileManagerBase registry;
    registry.SetGameDataVersion(3);
    registry.InitHolders();
    EmptyStatistics statistics;
    cMemoryStream record;
    statistics.DoSave(&record);
    const std::string saved = Bytes(record);
    seeds.Add("statistics", std::string(1, '\0') + saved);
    for (uint8_t version : {102, 101}) {
        std::string older = saved;
        older[0] = static_cast<char>(version);
        seeds.Add("statistics_" + std::to_string(version), std::string(1, '\0') + older);
    }
    cKeepingStore profile(L"anna");
    profile.m_own = "the game's own record";
    cMemoryStream profileRecord;
    profile.DoSave(&profileRecord);
    seeds.Add("profile", std::string(1, '\1') + Bytes(profileRecord));
}

FUZZ_TARGET(data, size)
{
    if (size == 0)
        return;
    static sWorld* const world = new sWorld;
    const std::wstring name = (data[0] & 1) != 0 ? L"anna" : L"";
    const bool raw = (data[0] & 2) != 0;
    auto& holders = name.empty() ? world->global : world->profile;
    for (auto& h : holders)
        h.second->m_touched = 0;

    cMemoryStream input = FuzzStream(data + 1, size - 1);
    cKeepingStore store(name);
    store.DoLoad(&input, raw);
    const int version =
        size >= 5 ? static_cast<int>(data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24) : 0;
    if (!raw && version >= 102)
        for (auto& h : holders)
            FuzzCheck(h.second->m_touched >= 1, "every holder of the store is loaded or reset");

    cMemoryStream first;
    store.DoSave(&first);
    first.seek(0, SEEK_OFFSET_BEGIN);
    cKeepingStore reread(name);
    reread.DoLoad(&first, false);
    cMemoryStream second;
    reread.DoSave(&second);
    FuzzCheck(Bytes(first) == Bytes(second), "a record written from what was read reads back unchanged");
}
