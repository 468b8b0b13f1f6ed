#include "white_totem.h"

cWhiteTotem::cWhiteTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_WHITE; }

cWhiteTotem::~cWhiteTotem() = default;
