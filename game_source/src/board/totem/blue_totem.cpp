#include "blue_totem.h"

cBlueTotem::cBlueTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_BLUE; }

cBlueTotem::~cBlueTotem() = default;
