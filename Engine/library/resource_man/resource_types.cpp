// The resource types the manager knows from its construction on.
//
// The XML resource type registers here: its creator under the type name
// "xml" (ResCreate of the XML resource class) and the extension "xml".  Until
// that class is part of the library, "xml" files are mounted as plain data
// resources (the creator of last resort) under the "xml" extension mapping.
#include "resource_manager.h"

void cResourceManager::RegisterBuiltinTypes()
{
    RegisterExtension("xml", "xml");
}
