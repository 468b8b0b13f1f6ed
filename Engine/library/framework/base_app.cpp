#include "base_app.h"

BaseApp::BaseApp() = default;

BaseApp::~BaseApp() = default;

void BaseApp::SetOrientation(enOrientation orientation)
{
    m_orientation = orientation;
    if (m_orientationCallback)
        m_orientationCallback(orientation);
}
