#include "green_totem.h"

cGreenTotem::cGreenTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_GREEN; }

cGreenTotem::~cGreenTotem() = default;
