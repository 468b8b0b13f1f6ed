#pragma once
// The purple totem (chip colour 5).
#include "totem.h"

class cPurpleTotem : public cTotem {
public:
    cPurpleTotem(const std::string& name, cGameObject* parent);

protected:
    ~cPurpleTotem() override;
};
