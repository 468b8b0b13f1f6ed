/*
 * Steps a water surface through the cells of a square sheet. Update advances the clock, CellMatrix
 * turns the time into a scale and an offset, and the result goes to the shader variable
 * "g_BumpMatrix".
 */
#include "game_water2d.h"

const char cGameWater2d::sm_typeKey[] = "water2d";

cGameWater2d::cGameWater2d(const std::string& name, cGameObject* parent) : cGameGeometry(name, parent)
{
    properties().RegisterValue("frames", m_frames);
    properties().RegisterValue("frames_per_line", m_framesPerLine);
    // Despite its key this is a duration: one pass through all frames, so a larger value runs
    // slower.
    properties().RegisterValue("speed", m_period);
}

cGameWater2d::~cGameWater2d() = default;

const char* cGameWater2d::GetType() const { return sm_typeKey; }

cMatrix4x4 cGameWater2d::CellMatrix(float elapsed, float period, int frames, int framesPerLine)
{
    cMatrix4x4 m;
    // A sheet of no cells shows the whole texture; without a period (or
    // before it starts) the first cell stays.
    if (framesPerLine <= 0)
        return m;
    // With 8 frames, 4 per line, a period of 2 and 1.25 elapsed, the position is 5: row 1, column
    // 1, step 0.25 and both offsets 0.25.
    const float position = period > 0.f ? (elapsed / period) * static_cast<float>(frames) : 0.f;
    // The limits keep the conversion within the range of int.
    const int cell = position > 0.f && position < 2147483520.f ? static_cast<int>(position) : 0;
    const int row = cell / framesPerLine;
    const int column = cell % framesPerLine;
    const float step = 1.f / static_cast<float>(framesPerLine);
    m(0, 0) = step;
    m(1, 1) = step;
    m(2, 0) = static_cast<float>(column) * step;
    m(2, 1) = static_cast<float>(row) * step;
    return m;
}

void cGameWater2d::Update(float dt)
{
    // The base update may destroy this object; the guard tells before any member is touched.
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    m_elapsed += dt;
    if (m_elapsed >= m_period)
        m_elapsed = 0.f;
    const cMatrix4x4 matrix = CellMatrix(m_elapsed, m_period, m_frames, m_framesPerLine);

    cObjectRender* render = GetRender();
    const cModelControllerBase* model = render != nullptr ? render->model() : nullptr;
    cShaderEffect* effect = model != nullptr ? model->shader() : nullptr;
    // The variable is looked up again only when the effect changes, not every frame.
    if (effect != m_effect) {
        m_effect = effect;
        m_bumpMatrix = effect != nullptr ? effect->GetVariable("g_BumpMatrix") : cShaderVariable();
    }
    m_bumpMatrix.SetValue(matrix);
}
