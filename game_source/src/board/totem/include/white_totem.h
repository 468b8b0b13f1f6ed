#pragma once
// The white totem (chip colour 6).
#include "totem.h"

class cWhiteTotem : public cTotem {
public:
    cWhiteTotem(const std::string& name, cGameObject* parent);

protected:
    ~cWhiteTotem() override;
};
