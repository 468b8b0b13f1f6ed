/*
 * Writes and reads store records in which registered holders keep blocks of their own.
 * DataStoreBase frames a record as store version, game data version, internal data, block list and
 * the store's own data, and leaves the list to the registry, which is the most recently made
 * ProfileManagerBase. Blocks carry their size, so one with an unknown id can be passed over, and a
 * holder that finds no block is told to start anew. Saving and loading must keep the same order.
 */
#include "data_store.h"

#include <algorithm>
#include <vector>

#include "cheat_manager.h"
#include "game_center_api.h"
#include "rate_api.h"
#include "reporting_api.h"
#include "reward_api.h"
#include "stream.h"

namespace {

ProfileManagerBase* g_registry = nullptr;

// A facade is made here for the side effect of its constructor, which, as in GameCenterAPI,
// registers it with the current registry.
template <class T>
void MakeFacade()
{
    Singletone<T>::instance();
}

// The framework's own facades; the cloud sync installs its maker.
void (*g_facadeMakers[ProfileManagerBase::FACADE_COUNT])() = {
    &MakeFacade<RateAPI>, &MakeFacade<ReportingAPI>, &MakeFacade<GameCenterAPI>, &MakeFacade<RewardAPI>, nullptr};

// Store versions that gate the block list.
constexpr int kFirstVersionWithBlocks = 102;
// A block of a 102 record is id, size and bytes; from 103 on a version stands between id and size,
// and older blocks are handed over as version 0.
constexpr int kFirstVersionWithBlockVersions = 103;

uint32_t ReadU32(cStream* stream) { return stream->get<uint32_t>(); }

void WriteU32(cStream* stream, uint32_t value) { stream->put(value); }

// Reads the block list of a record and hands each block to the holder of
// its id in `holders` (may be null: every block is skipped).  Answers the ids
// that were handed a block.
std::vector<int> ReadBlocks(const ProfileManagerBase::tHolders* holders, const std::wstring& name,
                            cStream* stream, int store_version)
{
    std::vector<int> loaded;
    const bool versioned = store_version >= kFirstVersionWithBlockVersions;
    // The record comes from a file: a block takes at least its header, so
    // the count cannot exceed what the remaining bytes could hold.
    const uint32_t header = versioned ? 12u : 8u;
    const uint32_t stored_count = ReadU32(stream);
    // With 40 bytes left and 12-byte headers at most 3 blocks can follow, so a damaged count of
    // 1000 becomes 3 instead of driving a huge loop.
    const uint32_t count = std::min<uint32_t>(stored_count, static_cast<uint32_t>(stream->remaining() / header));
    if (count != stored_count)
        StreamConverter::detail::ReportBoundedLength("data holder blocks", stored_count, count);
    for (uint32_t i = 0; i < count; ++i) {
        // A record cut inside the list: the blocks whose header is missing
        // are not there (they are not phantom blocks of id 0).
        if (stream->remaining() < header) {
            StreamConverter::detail::ReportBoundedLength("data holder blocks", count, i);
            break;
        }
        const int id = static_cast<int>(ReadU32(stream));
        const int version = versioned ? static_cast<int>(ReadU32(stream)) : 0;
        const uint32_t stored_size = ReadU32(stream);
        const uint32_t size = std::min<uint32_t>(stored_size, static_cast<uint32_t>(stream->remaining()));
        if (size != stored_size)
            StreamConverter::detail::ReportBoundedLength("data holder block bytes", stored_size, size);
        // The holder gets a stream of its own, so reading too little or too much of it cannot
        // shift the position of the next block.
        cMemoryStream block;
        if (size != 0) {
            block.resize(size);
            // The second resize trims the buffer to the bytes really read, so no filler is taken
            // for data.
            block.resize(stream->read(block.data(), size));
            block.seek(0, SEEK_OFFSET_BEGIN);
        }
        // The bytes have been consumed by now, so skipping a block leaves the stream at the next
        // header.
        if (holders == nullptr)
            continue;
        const auto it = holders->find(id);
        if (it == holders->end() || it->second.holder == nullptr)
            continue;
        it->second.holder->Load(name, &block, version);
        loaded.push_back(id);
    }
    return loaded;
}

}  // namespace

// ---------------------------------------------------------------------------
// ProfileManagerBase
// ---------------------------------------------------------------------------

void ProfileManagerBase::SetFacadeMaker(enHolderFacade facade, void (*maker)())
{
    // An index out of range is ignored. Setting a maker does not run it, so it has to be installed
    // before InitHolders; null empties the slot.
    if (facade >= 0 && facade < FACADE_COUNT)
        g_facadeMakers[facade] = maker;
}

ProfileManagerBase::ProfileManagerBase() { g_registry = this; }

ProfileManagerBase::~ProfileManagerBase()
{
    // A newer manager may already have taken the place, and destroying the older one must not
    // unregister it.
    if (g_registry == this)
        g_registry = nullptr;
}

ProfileManagerBase* ProfileManagerBase::GetRegistry() { return g_registry; }

// The registry must exist by now, because facade constructors look it up. The constructor of an
// existing facade does not run again, which is why iCloudAPI::CreateFacade registers explicitly.
void ProfileManagerBase::InitHolders()
{
    for (auto maker : g_facadeMakers)
        if (maker != nullptr)
            maker();
}

void ProfileManagerBase::RegisterDataHolder(int id, IDataHolder* holder, bool global, bool per_profile, int version)
{
    // emplace keeps an entry that is already there, so the first holder and version given for an
    // id stay in force. With both flags set, the holder takes part in both sets.
    const DataHolderInfo info{holder, version};
    if (global)
        m_globalHolders.emplace(id, info);
    if (per_profile)
        m_profileHolders.emplace(id, info);
}

void ProfileManagerBase::SaveHoldersData(const std::wstring& name, cStream* stream)
{
    const tHolders& holders = Holders(name);
    WriteU32(stream, static_cast<uint32_t>(holders.size()));
    for (const auto& entry : holders) {
        WriteU32(stream, static_cast<uint32_t>(entry.first));
        WriteU32(stream, static_cast<uint32_t>(entry.second.version));
        // The block is built in memory first because its size has to be written ahead of its
        // bytes. Two holders with 5 and 0 bytes of data take 4 + 12 + 5 + 12 = 33 bytes in the
        // stream.
        cMemoryStream block;
        if (entry.second.holder != nullptr)
            entry.second.holder->Save(name, &block);
        WriteU32(stream, static_cast<uint32_t>(block.size()));
        if (block.size() != 0)
            stream->write(block.data(), block.size());
    }
}

void ProfileManagerBase::LoadHoldersData(const std::wstring& name, cStream* stream, int store_version)
{
    tHolders& holders = Holders(name);
    std::vector<int> loaded;
    if (store_version >= kFirstVersionWithBlocks)
        loaded = ReadBlocks(&holders, name, stream, store_version);
    // Covers holders added since the record was saved, and all of them when the record is older
    // than the block list. A holder thus gets either Load or CreateNew.
    for (const auto& entry : holders) {
        const bool found = std::find(loaded.begin(), loaded.end(), entry.first) != loaded.end();
        if (!found && entry.second.holder != nullptr)
            entry.second.holder->CreateNew(name);
    }
}

void ProfileManagerBase::CreateNewHoldersData(const std::wstring& name)
{
    for (const auto& entry : Holders(name))
        if (entry.second.holder != nullptr)
            entry.second.holder->CreateNew(name);
}

bool ProfileManagerBase::IsCheats() const
{
    return Singletone<cCheatManager>::instance()->IsCheatsEnabled();
}

// ---------------------------------------------------------------------------
// DataStoreBase
// ---------------------------------------------------------------------------

DataStoreBase::DataStoreBase(const std::wstring& name) : m_name(name) { }

DataStoreBase::~DataStoreBase() = default;

void DataStoreBase::InternalSave(cStream*) { }

void DataStoreBase::InternalLoad(cStream*, int) { }

void DataStoreBase::DoSave(cStream* stream)
{
    if (stream == nullptr)
        return;
    ProfileManagerBase* registry = ProfileManagerBase::GetRegistry();
    WriteU32(stream, ProfileManagerBase::kProfileDataVersion);
    WriteU32(stream, static_cast<uint32_t>(registry != nullptr ? registry->GetGameDataVersion() : 0));
    InternalSave(stream);
    // Without a registry a count of 0 is written in place of the list, so that Save's data still
    // follows a list the loader can read.
    if (registry != nullptr)
        registry->SaveHoldersData(m_name, stream);
    else
        WriteU32(stream, 0);
    Save(stream);
}

void DataStoreBase::DoLoad(cStream* stream, bool raw)
{
    ProfileManagerBase* registry = ProfileManagerBase::GetRegistry();
    // No stream means nothing was stored: the holders start anew under an empty name, and neither
    // InternalLoad nor Load is called.
    if (stream == nullptr) {
        if (registry != nullptr)
            registry->CreateNewHoldersData(std::wstring());
        return;
    }
    // Raw data has no versions and no block list, so the whole stream goes to Load, with -1 in
    // place of a game data version.
    if (raw) {
        Load(stream, -1);
        return;
    }
    const int store_version = static_cast<int>(ReadU32(stream));
    const int game_data_version = static_cast<int>(ReadU32(stream));
    InternalLoad(stream, store_version);
    // Even without a registry the list is read through and dropped, because the data for Load
    // starts right behind it.
    if (store_version >= kFirstVersionWithBlocks) {
        if (registry != nullptr)
            registry->LoadHoldersData(m_name, stream, store_version);
        else
            ReadBlocks(nullptr, m_name, stream, store_version);
    }
    Load(stream, game_data_version);
}

// ---------------------------------------------------------------------------
// cGameStatistics
// ---------------------------------------------------------------------------

cGameStatistics::cGameStatistics() = default;

cGameStatistics::~cGameStatistics() = default;

void cGameStatistics::NewProfile(const std::wstring&) { }

void cGameStatistics::RenameProfile(const std::wstring&, const std::wstring&) { }

void cGameStatistics::DeleteProfile(const std::wstring&) { }
