#pragma once
// cBoardObjectsManager: the board's pools, one per pool class, each made the
// first time anybody asks for it and deleted with the board (which deletes
// the free objects of every pool; objects still in use stay where they are,
// without a pool).
//
//     cKeyObjectManager<cChipKey>& chips =
//         board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cChipKey>>();
//     cChip* chip = chips.Create(cChipKey(board, CHIP_RED, false));
#include <cstddef>
#include <map>

#include "object_manager.h"

class cBoardObjectsManager {
public:
    cBoardObjectsManager() = default;
    ~cBoardObjectsManager();
    cBoardObjectsManager(const cBoardObjectsManager&) = delete;
    cBoardObjectsManager& operator=(const cBoardObjectsManager&) = delete;

    // The pool of class M (a cKeyObjectManager<K>), made on first use.
    template <class M>
    M& GetKeyObjectManager()
    {
        cBaseKeyObjectManager*& pool = m_pools[M::TypeObject()];
        if (pool == nullptr)
            pool = new M();
        return *static_cast<M*>(pool);
    }
    // The pool of class M, or null when nobody asked for it yet.
    template <class M>
    M* FindKeyObjectManager() const
    {
        auto it = m_pools.find(M::TypeObject());
        return it != m_pools.end() ? static_cast<M*>(it->second) : nullptr;
    }
    std::size_t GetPoolCount() const { return m_pools.size(); }

private:
    std::map<const Type*, cBaseKeyObjectManager*> m_pools;
};
