#pragma once
// The green totem (chip colour 1).
#include "totem.h"

class cGreenTotem : public cTotem {
public:
    cGreenTotem(const std::string& name, cGameObject* parent);

protected:
    ~cGreenTotem() override;
};
