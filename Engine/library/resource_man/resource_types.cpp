// The resource types the manager knows from its construction on.
#include "resource_manager.h"
#include "xml_resource.h"

void cResourceManager::RegisterBuiltinTypes()
{
    Register("xml", ResCreate<cXmlResource>);
    RegisterExtension("xml", "xml");
}
