#pragma once
// cGameWater2d ("water2d"): a geometry object whose shader reads its bump
// texture from one cell of a square sprite sheet.  Over each period
// ("speed", 2 s) the object steps through "frames" cells (60) of a sheet of
// "frames_per_line" cells a side (8), handing the cell to the shader as the
// matrix "g_BumpMatrix": texture coordinates (u, v, 1) times it land in the
// cell (scale 1 / frames_per_line, offset column and row / frames_per_line).
//
//     <water2d name="pool" model="stage.water" shader="water" frames="16" frames_per_line="4"/>
#include <string>

#include "game_geometry.h"
#include "shader_effect.h"

class cGameWater2d : public cGameGeometry {
public:
    static const char sm_typeKey[];  // "water2d"
    cGameWater2d(const std::string& name, cGameObject* parent);

    const char* GetType() const override;
    void Update(float dt) override;

    // The matrix of the cell shown `elapsed` seconds into a period.
    static cMatrix4x4 CellMatrix(float elapsed, float period, int frames, int framesPerLine);

    float GetElapsed() const { return m_elapsed; }
    const cShaderVariable& GetBumpMatrix() const { return m_bumpMatrix; }

protected:
    ~cGameWater2d() override;

private:
    cShaderVariable m_bumpMatrix;
    int m_frames = 60;
    int m_framesPerLine = 8;
    cShaderEffect* m_effect = nullptr;
    float m_elapsed = 0.f;
    float m_period = 2.f;
};
