#include "iphone_application.h"

#include "graphics_services.h"

ciPhoneApplication::ciPhoneApplication()
{
    SetOrientation(ORIENTATION_LANDSCAPE_RIGHT);
}

ciPhoneApplication::~ciPhoneApplication() = default;

bool ciPhoneApplication::SetWindowPos(int /*x*/, int /*y*/, int width, int height, bool fullscreen)
{
    m_windowRect.x = 0;
    m_windowRect.y = 0;
    m_windowRect.width = width;
    m_windowRect.height = height;
    if (fullscreen)
        m_fullScreenRect = m_windowRect;
    m_fullScreen = fullscreen;
    return true;
}

// --- What the graphics layer asks of the application ------------------------

int GetApplicationOrientation()
{
    return Singletone<ciPhoneApplication>::instance()->GetOrientation();
}

bool SetApplicationWindowPos(int x, int y, int w, int h, bool fullscreen)
{
    return Singletone<ciPhoneApplication>::instance()->SetWindowPos(x, y, w, h, fullscreen);
}

BaseApp* GetApplication()
{
    return Singletone<ciPhoneApplication>::instance();
}
