#pragma once
// The blue totem (chip colour 2).
#include "totem.h"

class cBlueTotem : public cTotem {
public:
    cBlueTotem(const std::string& name, cGameObject* parent);

protected:
    ~cBlueTotem() override;
};
