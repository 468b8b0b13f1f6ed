#include "store_seams.h"

#include "game_seams.h"
#include "store_form.h"

namespace {

// Built without a parent; the flow attaches it.
cGameObject* MakeStore(const std::string& name, cGameObject* parent) { return new StoreForm(name, parent); }

}  // namespace

void InstallStoreSeams() { GameSeams().flow_forms[FLOW_STORE] = &MakeStore; }
