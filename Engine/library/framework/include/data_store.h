#pragma once
// Data holders and data stores: the record form of everything saved with
// the player profiles.
//
// Services that keep a little state across runs (the rating prompt, the
// leaderboards, the offer wall, the analytics clock, the cloud sync)
// implement IDataHolder and register with the profile manager under an id
// and a data version.  Every store record then carries one block per
// registered holder: the game-wide statistics store (the empty name) the
// global holders' blocks, a profile the per-profile holders' blocks.
//
//     class cRateService : public Singletone<cRateService>, IDataHolder {
//         cRateService() { manager->RegisterDataHolder(0, this, true, false, 0); }
//         void Load(const std::wstring& name, cStream* block, int version) override;
//         void Save(const std::wstring& name, cStream* block) override;
//         void CreateNew(const std::wstring& name) override;
//     };
//
// Store record (binary stream form, little-endian):
//     u32 store version (107)          u32 game data version
//     framework fields (InternalSave)  u32 holder count n
//     n blocks, ascending id: u32 id, u32 data version, u32 byte count b, b bytes
//     the store's own data (Save), to the end
// Older records: no blocks below store version 102, no data version word in
// a block below 103 (the holder then gets version 0).  A "raw" record is the
// store's own data alone.
//
// Records come from files: counts and lengths are bounded by the bytes that
// remain (logged), and numbers the record lacks read as 0.
//
// Game thread only; no locks.
#include <cstdint>
#include <map>
#include <string>

class cStream;

class IDataHolder {
public:
    // Reads the holder's block for the store `name` (empty: the global
    // store); `version` is the data version stored with the block.
    virtual void Load(const std::wstring& name, cStream* block, int version) = 0;
    // Writes the holder's block for the store.
    virtual void Save(const std::wstring& name, cStream* block) = 0;
    // Resets to defaults for the store, when it holds no block.
    virtual void CreateNew(const std::wstring& name) = 0;

protected:
    ~IDataHolder() = default;
};

// The registry of data holders; the profile manager is one.  The newest
// registry made is the process's (DataStoreBase reads and writes through
// it).
class ProfileManagerBase {
public:
    struct DataHolderInfo {
        IDataHolder* holder = nullptr;  // not owned: holders are singletons
        int version = 0;
    };
    typedef std::map<int, DataHolderInfo> tHolders;

    // The store version written into records.
    static constexpr int kProfileDataVersion = 107;

    // The facades whose singletons InitHolders creates, in this order.
    enum enHolderFacade {
        FACADE_RATE,         // the rating prompt (id 0)
        FACADE_REPORTING,    // analytics (id 3)
        FACADE_GAME_CENTER,  // leaderboards and achievements (id 1)
        FACADE_REWARD,       // offer-wall rewards (id 2)
        FACADE_CLOUD,        // cloud sync (id 8)
        FACADE_COUNT
    };
    // Installs the function that creates a facade's singleton (which
    // registers itself as a holder; null: none).  The rating, analytics,
    // leaderboard and offer facades are made by default; the cloud sync
    // installs its maker.
    static void SetFacadeMaker(enHolderFacade facade, void (*maker)());

    ProfileManagerBase();
    virtual ~ProfileManagerBase();

    // The process's registry, null when none exists.
    static ProfileManagerBase* GetRegistry();

    // Creates the facade singletons whose makers are installed, in order.
    void InitHolders();
    // Enters the holder with its data version in the global map and/or the
    // per-profile map; an id already present keeps its first entry.
    void RegisterDataHolder(int id, IDataHolder* holder, bool global, bool per_profile, int version);

    // The blocks of the chosen map (the global one for the empty name).
    void SaveHoldersData(const std::wstring& name, cStream* stream);
    void LoadHoldersData(const std::wstring& name, cStream* stream, int store_version);
    void CreateNewHoldersData(const std::wstring& name);

    // Whether global holders exist.
    bool HasStatisticData() const { return !m_globalHolders.empty(); }
    // Whether cheat mode is on (cCheatManager).
    bool IsCheats() const;
    bool GetDefaultWindowMode() const { return m_defaultWindowMode; }
    void SetDefaultWindowMode(bool on) { m_defaultWindowMode = on; }

    // The game's own record version, written after the store version.
    int GetGameDataVersion() const { return m_gameDataVersion; }
    void SetGameDataVersion(int version) { m_gameDataVersion = version; }

    const tHolders& GetHolders(const std::wstring& name) const { return name.empty() ? m_globalHolders : m_profileHolders; }

private:
    tHolders& Holders(const std::wstring& name) { return name.empty() ? m_globalHolders : m_profileHolders; }

    tHolders m_profileHolders;
    tHolders m_globalHolders;
    bool m_defaultWindowMode = false;
    int m_gameDataVersion = 0;
};

// A named store saved with the profiles: a profile, or the game-wide
// statistics (empty name).
class DataStoreBase {
public:
    explicit DataStoreBase(const std::wstring& name = std::wstring());
    virtual ~DataStoreBase();
    // The derived store's own data.
    virtual void Save(cStream* stream) = 0;
    virtual void Load(cStream* stream, int game_data_version) = 0;
    // The framework fields of the derived store (nothing in the base).
    virtual void InternalSave(cStream* stream);
    virtual void InternalLoad(cStream* stream, int store_version);

    const std::wstring& name() const { return m_name; }
    void SelectName(const std::wstring& name) { m_name = name; }

    // Writes the store record.
    void DoSave(cStream* stream);
    // Reads a store record, or with `raw` the store's own data alone.  No
    // stream resets the global holders and reads nothing.
    void DoLoad(cStream* stream, bool raw);

private:
    std::wstring m_name;
};

// The game-wide statistics store, saved inside the profile index; the
// profile manager tells it about new, renamed and deleted profiles.
class cGameStatistics : public DataStoreBase {
public:
    cGameStatistics();
    ~cGameStatistics() override;
    virtual void NewProfile(const std::wstring& name);
    virtual void RenameProfile(const std::wstring& old_name, const std::wstring& new_name);
    virtual void DeleteProfile(const std::wstring& name);
};

// The statistics store installed when the game gives none: it only carries
// the global holders' blocks.
class EmptyStatistics : public cGameStatistics {
public:
    void Save(cStream*) override { }
    void Load(cStream*, int) override { }
};
