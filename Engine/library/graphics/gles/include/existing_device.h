#pragma once
// The graphics device as GL objects reach it: only while it exists.  These
// never create the device, so an object that outlives it (process teardown)
// finds none and leaves its GL names to die with the context.
#include "graphics.h"

// The device, or null before it was made and during or after its teardown.
inline cGraphics* ExistingDevice()
{
    return Singletone<cGraphics>::m_bReady ? Singletone<cGraphics>::sm_pInstance : nullptr;
}

// Makes a GL context current on the calling thread through the device
// (cGraphics::Lock) and answers the device; null, doing nothing, without one.
inline cGraphics* LockExistingDevice()
{
    cGraphics* g = ExistingDevice();
    if (g != nullptr)
        g->Lock();
    return g;
}
