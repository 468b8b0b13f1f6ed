/*
 * Reports a dying pooled object to its pool and writes the pools' two misuse messages to the log.
 */
#include "object_manager.h"

#include "log.h"

cManagableObject::~cManagableObject()
{
    if (m_manager != nullptr)
        m_manager->OnDelete(this);
}

void cBaseKeyObjectManager::LogForeignObject() { LOG_ERROR("the object does not belong to this manager"); }

void cBaseKeyObjectManager::LogDeletedInUse() { LOG_MESSAGE("managed object was deleted"); }
