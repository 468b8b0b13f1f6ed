#pragma once
// The headless GL view of the graphics benchmarks: the device under OpenGL
// ES 2 with the game's shaders loaded (data/shaders), as the game draws.
//
//     cTestDevice device;
//     if (!OpenBenchDevice(device, 256)) return;   // the reason is printed
#include <cstdio>
#include <string>

#include "graphics.h"
#include "resource_manager.h"
#include "shader_resource.h"
#include "support_device.h"

inline bool OpenBenchDevice(cTestDevice& device, int size)
{
    if (!device.Open(size, size, GlApi::Gles2)) {
        std::fprintf(stderr, "no GL view: %s\n", device.LastError().c_str());
        return false;
    }
    device.Device()->Lock();
    cShaderResource::Register();
    Singletone<cResourceManager>::instance()->LoadFile(std::string(ENGINE_SOURCE_DIR) + "/data/shaders");
    return true;
}
