#include "purple_totem.h"

cPurpleTotem::cPurpleTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_PURPLE; }

cPurpleTotem::~cPurpleTotem() = default;
