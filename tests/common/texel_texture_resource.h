#pragma once
// A texture resource whose texels the caller gives (RGBA bytes, rows top
// down), for tests and benchmarks that draw textured models without image
// files.  Register it with RegisterObject; the texture is made on the first
// reference.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "texture.h"
#include "texture_resource.h"

class cTestTextureResource : public cTextureResource {
public:
    cTestTextureResource(const std::string& name, int width, int height, std::vector<uint8_t> rgba)
        : cTextureResource(name, cResourceLoader()), m_width(width), m_height(height), m_rgba(std::move(rgba))
    {
    }
    ~cTestTextureResource() override { delete m_texture; }

    bool Load() override
    {
        delete m_texture;
        m_texture = new cTexture(m_width, m_height, COLOR_FORMAT_RGBA8, m_rgba.data(), int(m_rgba.size()));
        return true;
    }
    bool Unload() override
    {
        delete m_texture;
        m_texture = nullptr;
        return true;
    }
    cTexture* texture() const override { return m_texture; }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_rgba;
    cTexture* m_texture = nullptr;
};
