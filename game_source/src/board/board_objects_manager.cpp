/*
 * Frees the pools the manager holds when it is destroyed.
 */
#include "board_objects_manager.h"

cBoardObjectsManager::~cBoardObjectsManager()
{
    for (auto& entry : m_pools)
        delete entry.second;
    m_pools.clear();
}
