/*
 * Simulates and draws a tray of sand that fills from deposits and, once full, can be spent on a
 * timed score frenzy. AddMass queues mass; Update trickles it into m_heights, leaks and levels the
 * columns, and lets m_drawn follow for display. m_state goes from FILLING to FULL, then back after
 * a timeout, or through STARTING and WORKING when ScoreFrenzy is called, and the drained tray
 * returns to FILLING. Heights and m_fill are fractions from 0 to 1. cSand wraps the object and
 * does nothing when the form has no sand box.
 */
#include "sand.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game_magic_emitter.h"
#include "game_scene.h"
#include "graphics.h"
#include "graphics_material.h"
#include "index_buffer.h"
#include "layer_height.h"
#include "log.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_graphics_bridge.h"
#include "scene_resource.h"
#include "shader_resource.h"
#include "texture_resource.h"
#include "vertex_buffer.h"
#include "xml_parameters.h"

namespace {

void PlayBoth(cGameObject* object, const char* name)
{
    if (object == nullptr)
        return;
    object->motion().Play(name);
    object->animation().Play(name);
}

void StopBoth(cGameObject* object, const char* name)
{
    if (object == nullptr)
        return;
    object->motion().Stop(name);
    object->animation().Stop(name);
}

// Unlike the helpers above, this one dereferences the object unchecked, so callers test it for
// null first.
bool IsPlayingEither(const cGameObject* object, const char* name)
{
    return object->motion().IsPlaying(name) || object->animation().IsPlaying(name);
}

float ProgressOf(const cGameObject* object, const char* name)
{
    return object != nullptr ? std::max(object->motion().progress(name), object->animation().progress(name)) : 0.f;
}

void SetDepth(cGameObject* object, float z)
{
    if (object == nullptr)
        return;
    cMatrix4x4 m = object->geometry().GetLocalMatrix();
    m.m[14] = z;
    object->geometry().SetLocalMatrix(m);
}

float Average(const std::vector<float>& h)
{
    if (h.empty())
        return 0.f;
    float sum = 0.f;
    for (float v : h)
        sum += v;
    return sum / static_cast<float>(h.size());
}

bool IsPuzzleLevel()
{
    return Profile::m_active != nullptr && Profile::m_active->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
}

const char kPlacement[] = "score_frenzy_placement";
const char kDoubleProgress[] = "double_score_frenzy_progress";

}  // namespace

// ---------------------------------------------------------------------------
// cSandObject

cSandObject::cSandObject(cGameObject* box, cGameObject* form, const cCallback<const std::string&>& onState,
                         cStarProgress* stars)
    : cGameObject("sand_object", box), m_form(form), m_onState(onState), m_stars(stars)
{
    properties().SetFlag(cObjectProperty::FLAG_RENDER_SELF, true);
    {
        using namespace texture_stage_values;
        res_ptr<cTextureResource> texture("sandbox");
        m_material = std::make_shared<GraphicsMaterial>(texture.get());
        if (m_material->m_samplers.empty())
            m_material->m_samplers.emplace_back();
        m_material->m_stages.assign(1, TextureStageState(kModulate, kModulate, kTexture, kConstant, kTexture, kConstant));
        m_material->SetBlendState(BLEND_ALPHA);
        cGraphics* g = scene_graphics::Device();
        if (g != nullptr && g->IsShadersOn())
            m_material->m_shader = "default";
    }
    m_vertices = new cVertexBuffer();
    m_vertices->set_fvf(FVF_XYZ | FVF_TEX1, nullptr, 0);
    m_vertices->set_dynamic(true);
    m_indices = new cIndexBuffer();

    if (box != nullptr) {
        m_origin = box->geometry().GetLocalMatrix().GetTranslation();
        const cBoundingBox& bbox = box->geometry().GetLocalBBox();
        m_width = bbox.GetSize().x;
        m_height = bbox.GetSize().y;
    }
    // DefaultParams fills both buffers through SetColumnCount, so they have to exist by now.
    DefaultParams();
    m_state = FILLING;
    m_fill = 0.f;

    m_emitter = new cGameMagicEmitter("emitter", this);
    m_emitter->SetResource("sand_sidewind");
    {
        res_ptr<cSceneResource> patch("score_frenzy_sand_patch");
        if (!patch.empty() && patch->get() != nullptr)
            m_patch = Singletone<cGameScene>::instance()->CreateObject(patch->get(), this);
    }
    if (form != nullptr) {
        m_placement = form->children().FindChildRec(kPlacement);
        const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
        SetDepth(form->children().FindChildRec("score_frenzy_front"), layers->m_sandFront);
        SetDepth(form->children().FindChildRec("score_frenzy_back"), layers->m_sandBack);
    }
}

cSandObject::~cSandObject()
{
    // Only the two buffers are deleted here; the emitter and the patch were created with this
    // object as their parent.
    delete m_vertices;
    delete m_indices;
}

void cSandObject::DefaultParams()
{
    const int target = Singletone<PlatformManager>::instance()->GetTargetPlatform();
    SetColumnCount(target == 3 || target == 4 ? 60 : 30);
    XmlParameters* p = Singletone<XmlParameters>::instance();
    m_maxDiff = p->GetFloat("sand/max_diff");
    m_leakSpeed = p->GetFloat("sand/leak_speed");
    m_massSpeed = p->GetFloat("sand/mass_speed");
    m_colSpeed = p->GetFloat("sand/col_speed");
}

void cSandObject::SetColumnCount(unsigned n)
{
    m_columns = n;
    m_heights.assign(n, 0.f);
    m_drawn.assign(n, 0.f);
    m_fill = 0.f;
    std::vector<uint16_t> indices;
    for (unsigned i = 0; i + 1 < n; ++i) {
        // Column i owns vertices 2i (top) and 2i + 1 (bottom), the layout UpdateBuffer writes.
        // Each neighbouring pair makes two triangles: 30 columns give 29 quads, 174 indices and 60
        // vertices. Indices are 16-bit, so 2n must not pass 65536.
        const uint16_t v = static_cast<uint16_t>(2 * i);
        for (uint16_t k : {v, uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 3)})
            indices.push_back(k);
    }
    m_indices->set(indices.data(), static_cast<unsigned>(indices.size()));
    m_vertices->resize(2 * n);
}

void cSandObject::SetAll(float height)
{
    std::fill(m_heights.begin(), m_heights.end(), height);
    std::fill(m_drawn.begin(), m_drawn.end(), height);
    m_fill = height;
}

void cSandObject::Notify(const char* word) { m_onState(std::string(word)); }

// --- Deposits ------------------------------------------------------------------

void cSandObject::AddMass(float x, float mass)
{
    if (IsPuzzleLevel() || m_state == FULL)
        return;
    if (m_state == WORKING) {
        const int level = Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_levelNumber : 1;
        // Integer division groups eight levels to a stage: levels 1 to 8 give stage 1, level 9
        // gives stage 2.
        const int stage = (level - 1) / 8 + 1;
        m_doubleCharge +=
            mass * Singletone<XmlParameters>::instance()->GetFloat("sand/double_score_frenzy_speed/stage" + std::to_string(stage));
        return;
    }
    // The last value is the speed: at 0.05 of the tray per second, a mass of 0.1 takes two seconds
    // to pour in.
    m_pending.push_back(sAddMass{x, mass, 0.05f});
}

void cSandObject::UpdateAddMass(float dt)
{
    // Zero columns must stop here, since Deposit writes to column 0 or n - 1 without a check.
    if (m_state == WORKING || m_columns == 0)
        return;
    const float fill = m_fill;
    const float n = static_cast<float>(m_columns);
    for (std::size_t i = 0; i < m_pending.size();) {
        const float x = m_pending[i].x;
        float step = std::min(m_pending[i].mass, m_pending[i].speed * dt);
        m_pending[i].mass -= step;
        if (m_pending[i].mass <= 0.f) {
            // The last entry takes the freed slot and i stays put, so the moved entry is handled
            // next. x was copied above because this overwrites it.
            m_pending[i] = m_pending.back();
            m_pending.pop_back();
        } else {
            ++i;
        }
        // Maps the box's left and right edges to columns 0 and n - 1; with 30 columns the middle
        // lands at 14.5, halfway between two columns.
        const float c = m_width > 0.f ? (n - 1.f) * (x - (m_origin.x - m_width / 2.f)) / m_width : 0.f;
        // A full tray leaves no room, so in FULL and STARTING the queue runs down without
        // depositing anything.
        if (step + fill > 1.f)
            step = 1.f - fill;
        // Mass is a share of the whole tray, so n turns it into column heights: 0.01 with 30
        // columns adds 0.3 of a column and raises the average by 0.01.
        if (step > 0.f)
            Deposit(c, step * n);
    }
    m_fill = Average(m_heights);
}

// Adds amount, in column heights, at fractional column c, shared between the two neighbours by
// distance. At c = 2.25 an amount of 0.4 gives 0.3 to column 2 and 0.1 to column 3. No column
// passes 1: what one cannot take goes to the other, and what neither can take goes to Spread.
void cSandObject::Deposit(float c, float amount)
{
    const int n = static_cast<int>(m_columns);
    std::vector<float>& h = m_heights;
    auto single = [&](int j) {
        h[j] += amount;
        if (h[j] > 1.f) {
            const float overflow = h[j] - 1.f;
            h[j] = 1.f;
            Spread(j - 1, j + 1, overflow);
        }
    };
    if (c <= 0.f) {
        single(0);
        return;
    }
    if (c >= static_cast<float>(n - 1)) {
        single(n - 1);
        return;
    }
    const int i = static_cast<int>(std::floor(c));
    const float f = c - static_cast<float>(i);
    const float a = h[i];
    const float b = h[i + 1];
    if (amount <= 2.f - a - b) {
        const float wa = amount * (1.f - f);
        if (1.f - a < wa) {
            h[i] = 1.f;
            h[i + 1] = b + amount - (1.f - a);
            return;
        }
        const float wb = amount * f;
        if (1.f - b < wb) {
            h[i + 1] = 1.f;
            h[i] = a + amount - (1.f - b);
        } else {
            h[i] = a + wa;
            h[i + 1] = b + wb;
        }
        return;
    }
    h[i] = h[i + 1] = 1.f;
    Spread(i - 1, i + 2, amount - (2.f - a - b));
}

// Shares overflow outward from a full stretch, one column on each side per round. The columns
// between left and right must already be full, since they are not looked at again. A round that
// does not return fills the columns it reached, so the loop ends at the edges at the latest.
void cSandObject::Spread(int left, int right, float overflow)
{
    const int n = static_cast<int>(m_columns);
    std::vector<float>& h = m_heights;
    while (overflow > 0.f) {
        while (left >= 0 && h[left] >= 1.f)
            --left;
        while (right < n && h[right] >= 1.f)
            ++right;
        if (left < 0 && right >= n)
            return;  // nowhere to go: the rest is lost
        const float l = left >= 0 ? 1.f - h[left] : 0.f;
        const float r = right < n ? 1.f - h[right] : 0.f;
        if (l + r >= overflow) {
            const float half = overflow / 2.f;
            // The sides get equal halves unless one has less room: with overflow 0.4, l = 0.1 and
            // r = 0.5, the left takes 0.1 and the right 0.3. A side past the edge has room 0, so
            // the other takes everything, and the room test above ensures that its index is valid.
            if (l < half) {
                if (left >= 0)
                    h[left] = 1.f;
                h[right] += overflow - l;
            } else if (r < half) {
                if (right < n)
                    h[right] = 1.f;
                h[left] += overflow - r;
            } else {
                h[left] += half;
                h[right] += half;
            }
            return;
        }
        if (left >= 0)
            h[left] = 1.f;
        if (right < n)
            h[right] = 1.f;
        overflow -= l + r;
    }
}

// --- The simulation --------------------------------------------------------------

bool cSandObject::SettlePass(std::vector<float>& h, float maxDiff)
{
    bool changed = false;
    const float half = maxDiff / 2.f;
    for (std::size_t j = 0; j + 1 < h.size(); ++j) {
        const float a = h[j];
        const float b = h[j + 1];
        if (std::fabs(a - b) > maxDiff) {
            const float m = (a + b) / 2.f;
            h[j] = a > b ? m + half : m - half;
            h[j + 1] = a > b ? m - half : m + half;
            changed = true;
        }
    }
    return changed;
}

int cSandObject::Simulate(std::vector<float>& h, float leak, float k, float maxDiff)
{
    const std::size_t n = h.size();
    // The leak, from the left.
    float rest = leak;
    // A leak of 0.3 empties a first column at 0.2 and takes the other 0.1 from the next.
    for (std::size_t j = 0; j < n && rest > 0.f; ++j) {
        if (h[j] >= rest) {
            h[j] -= rest;
            rest = 0.f;
        } else {
            rest -= h[j];
            h[j] = 0.f;
        }
    }
    // The flow to the left.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        // The room in the left column caps the flow so that it cannot pass 1; k must not exceed 1,
        // or the right column would go negative.
        const float t = std::min(k * h[j + 1], 1.f - h[j]);
        h[j] += t;
        h[j + 1] -= t;
    }
    // The settling.
    int passes = 0;
    while (passes < kSettlePasses) {
        ++passes;
        if (!SettlePass(h, maxDiff))
            break;
    }
    return passes;
}

void cSandObject::Update(float dt)
{
    cGameObject::Update(dt);
    m_fullTimer -= dt;
    UpdateAddMass(dt);
    if (m_state != FILLING && m_emitter != nullptr)
        m_emitter->animation().Play("interrupt");
    const float n = static_cast<float>(m_columns);
    switch (m_state) {
    case FILLING: {
        // Fullness is tested before the leak, which could otherwise pull the level back under the
        // threshold in the same frame. A threshold just under 1 leaves room for rounding in the
        // average.
        const bool full = m_fill > 0.999999f;
        const float factor = Profile::m_active != nullptr ? Profile::m_active->GetSandLeakFactor() : 1.f;
        const float leak = std::min(m_leakSpeed * dt * factor, m_fill);
        Simulate(m_heights, leak * n, std::min(1.f, m_massSpeed * dt), m_maxDiff);
        m_fill = Average(m_heights);
        const float step = m_colSpeed * dt;
        for (std::size_t j = 0; j < m_drawn.size(); ++j) {
            const float d = m_heights[j] - m_drawn[j];
            // Each drawn column moves at most step toward its simulated height and snaps onto it
            // when closer, so it does not swing around the target.
            m_drawn[j] = std::fabs(d) <= step ? m_heights[j] : m_drawn[j] + (d > 0.f ? step : -step);
        }
        if (m_emitter != nullptr) {
            const float y = -m_height / 2.f + m_height * (m_drawn.empty() ? 0.f : m_drawn.front());
            // Local y = 0 is the middle of the box, so the emitter works only while the left
            // column is drawn above half full: a height of 100 drawn at 0.75 gives y = 25.
            if (y > 0.0001f) {
                m_emitter->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(-m_width / 2.f, y, 0.f)));
                if (!m_emitter->animation().IsPlaying())
                    m_emitter->animation().Play("emitter");
            } else {
                m_emitter->animation().Play("interrupt");
            }
        }
        if (full) {
            m_state = FULL;
            SetAll(1.f);
            m_fullTimer = kFullTime;
        }
        break;
    }
    case FULL:
        if (m_fullTimer < 0.f) {
            m_state = FILLING;
            m_fill = 0.999f;
            m_pending.clear();
            // The next update recomputes the average, so a column has to drop as well as m_fill:
            // 30 columns then average about 0.99997, below the full threshold, and the tray does
            // not turn FULL again by itself.
            if (!m_heights.empty()) {
                m_heights.back() = 0.999f;
                m_drawn.back() = 0.999f;
            }
        }
        break;
    case STARTING:
        if (m_placement != nullptr) {
            if (IsPlayingEither(m_placement, "score_frenzy_start") || IsPlayingEither(m_placement, "score_frenzy_working"))
                break;
            m_placement->motion().SetLoop("score_frenzy_working", true);
            m_placement->animation().SetLoop("score_frenzy_working", true);
            PlayBoth(m_placement, "score_frenzy_working");
            m_doubleCharge = 0.f;
            PlayBoth(m_placement, kDoubleProgress);
        } else {
            m_doubleCharge = 0.f;
        }
        m_state = WORKING;
        break;
    case WORKING: {
        if (m_placement != nullptr) {
            const float p = ProgressOf(m_placement, kDoubleProgress);
            // The bar animation advances on its own; it is set back to m_doubleCharge when it gets
            // ahead and resumed when it has stopped behind, so what it shows follows the charge.
            if (p > m_doubleCharge) {
                m_placement->motion().SetProgress(kDoubleProgress, m_doubleCharge);
                m_placement->animation().SetProgress(kDoubleProgress, m_doubleCharge);
            } else if (!IsPlayingEither(m_placement, kDoubleProgress)) {
                m_placement->motion().Resume(kDoubleProgress);
                m_placement->animation().Resume(kDoubleProgress);
            }
        }
        m_fill = std::max(0.f, m_fill - m_drainRate * dt);
        // Truncation empties a column as soon as the level dips into it: 30 columns at 0.51 leave
        // 15 full. Sand stays at the left and disappears from the right.
        const std::size_t k = static_cast<std::size_t>(n * m_fill);
        for (std::size_t j = 0; j < m_heights.size(); ++j)
            m_heights[j] = m_drawn[j] = j < k ? 1.f : 0.f;
        // The patch sits one column left of the sand's right edge: with 30 columns, width 300 and
        // fill 0.5 the edge is at 0 and the patch at x = -10.
        if (m_patch != nullptr && m_columns > 0)
            m_patch->geometry().SetLocalMatrix(
                cMatrix4x4(cVector3d(-m_width / 2.f + m_width * (m_fill - 1.f / n), 0.f, -1.f)));
        if (m_fill <= 0.f)
            SwitchScoreFrenzy(false, 0.f);
        break;
    }
    }
}

// --- The frenzy ----------------------------------------------------------------------

void cSandObject::ScoreFrenzy(bool force)
{
    // A forced call while a frenzy runs does nothing, because SwitchScoreFrenzy ignores it in
    // STARTING and WORKING; only an unforced call reaches the double bonus below.
    if (force || m_state == FULL) {
        SwitchScoreFrenzy(true, 1.f);
        return;
    }
    if (m_state != WORKING || m_placement == nullptr)
        return;
    // The bar animation itself has to reach its end; a charge of 1 is not enough until the
    // animation catches up.
    if (ProgressOf(m_placement, kDoubleProgress) >= 1.f) {
        PlayBoth(m_placement, "double_score_frenzy");
        PlayBoth(m_placement, kDoubleProgress);
        Notify("double_score_frenzy");
        m_doubleCharge = 0.f;
    }
}

void cSandObject::SwitchScoreFrenzy(bool on, float)
{
    if (m_frenzyDisabled)
        return;
    if (on) {
        if (m_state == STARTING || m_state == WORKING)
            return;
        PlayBoth(m_placement, "score_frenzy_start");
        PlayBoth(m_placement, "score_frenzy_emitter");
        m_pending.clear();
        const int level = Profile::m_active != nullptr ? Profile::m_active->bonusLevel("score_frenzy") : 0;
        const int seconds = Singletone<XmlParameters>::instance()->GetInt("score_frenzy_time/l" + std::to_string(level));
        // Without a time the frenzy ends at its first working update.
        m_drainRate = seconds > 0 ? 1.f / static_cast<float>(seconds) : FLT_MAX;
        m_state = STARTING;
        SetAll(1.f);
        if (m_patch != nullptr) {
            m_patch->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(m_width / 2.f, 0.f, -1.f)));
            m_patch->animation().SetLoop("score_frenzy", true);
            m_patch->animation().Play("score_frenzy");
        }
        // Sent last, so the listener already finds the new state and heights.
        Notify("score_frenzy_is_on");
        return;
    }
    if (m_placement != nullptr) {
        StopBoth(m_placement, kDoubleProgress);
        PlayBoth(m_placement, "hide_double_score_frenzy_progress");
        m_placement->motion().SetLoop("score_frenzy_working", false);
        m_placement->animation().SetLoop("score_frenzy_working", false);
        StopBoth(m_placement, "score_frenzy_working");
        PlayBoth(m_placement, "interrupt");
        PlayBoth(m_placement, "score_frenzy_end");
    }
    if (m_patch != nullptr)
        m_patch->animation().Play("interrupt");
    m_state = FILLING;
    SetAll(0.f);
    Notify("score_frenzy_is_off");
}

// Resets without notifying the listener and lifts a frenzy ban. The full timer and the double
// charge need no reset, as each is set on entry to the state that uses it.
void cSandObject::Clear()
{
    m_frenzyDisabled = false;
    m_state = FILLING;
    SetAll(0.f);
    if (m_patch != nullptr)
        m_patch->animation().Stop();
    StopBoth(m_placement, "score_frenzy_emitter");
    PlayBoth(m_form, "score_frenzy_reset");
    m_pending.clear();
}

// --- Drawing -------------------------------------------------------------------------

void cSandObject::UpdateBuffer()
{
    struct sVertex {
        float x, y, z, u, v;
    };
    const unsigned count = m_state == WORKING ? 4u : 2u * m_columns;
    // With one column the buffer holds two vertices, too few for the frenzy's four.
    if (count == 0 || count > 2u * m_columns)
        return;
    sVertex* out = static_cast<sVertex*>(m_vertices->lock(0, count, LOCK_DISCARD));
    if (out == nullptr)
        return;
    const float w = m_width;
    const float h = m_height;
    if (m_state == WORKING) {
        // u ends at m_fill, so the texture is cut off at the edge and not squeezed; in the other
        // branch v = 1 - d does the same for the height.
        const float right = -w / 2.f + w * m_fill;
        out[0] = {-w / 2.f, h / 2.f, 0.f, 0.f, 0.f};
        out[1] = {-w / 2.f, -h / 2.f, 0.f, 0.f, 1.f};
        out[2] = {right, h / 2.f, 0.f, m_fill, 0.f};
        out[3] = {right, -h / 2.f, 0.f, m_fill, 1.f};
    } else {
        const float last = m_columns > 1 ? static_cast<float>(m_columns - 1) : 1.f;
        for (unsigned j = 0; j < m_columns; ++j) {
            const float u = static_cast<float>(j) / last;
            const float d = m_drawn[j];
            out[2 * j] = {-w / 2.f + w * u, -h / 2.f + h * d, 0.f, u, 1.f - d};
            out[2 * j + 1] = {-w / 2.f + w * u, -h / 2.f, 0.f, u, 1.f};
        }
    }
    m_vertices->unlock();
}

void cSandObject::Render()
{
    cGameObject::Render();
    cGraphics* g = scene_graphics::Device();
    if (g == nullptr || m_columns < 2)
        return;
    UpdateBuffer();
    g->SetWorldMatrix(geometry().GetWorldMatrix());
    const bool lighting = g->IsLightingEnabled();
    g->EnableLight(false);
    m_vertices->select();
    m_indices->select();
    g->m_constColor = geometry().GetWorldColor();
    const unsigned c = m_state == WORKING ? 4u : 2u * m_columns;
    m_material->Begin();
    // c vertices make c - 2 triangles: 60 give 58. In WORKING the first two index triples cover
    // the single quad, so both shapes share one index buffer.
    g->DrawIndexed(0, c, 0, c - 2);
    m_material->End();
    g->EnableLight(lighting);
}

// ---------------------------------------------------------------------------
// cSand

cSand::cSand(cGameObject* form, const cCallback<const std::string&>& onState, cStarProgress* stars)
{
    m_box = form != nullptr ? form->children().FindChildRec("sand") : nullptr;
    if (m_box == nullptr) {
        LOG_ERROR("the level form %s has no \"sand\": the level runs without sand and score frenzy",
                  form != nullptr ? form->GetName().c_str() : "(none)");
        return;
    }
    m_sand = new cSandObject(m_box, form, onState, stars);
}

// Still false during STARTING, while the opening animation plays.
bool cSand::IsScoreFrenzy() const { return m_sand != nullptr && m_sand->GetState() == cSandObject::WORKING; }

void cSand::AddMass(float x, float mass)
{
    if (m_sand != nullptr)
        m_sand->AddMass(x, mass);
}

void cSand::ScoreFrenzy(bool force)
{
    if (m_sand != nullptr)
        m_sand->ScoreFrenzy(force);
}

void cSand::Clear()
{
    if (m_sand != nullptr)
        m_sand->Clear();
}

void cSand::SetScoreFrenzyDisabled(bool disabled)
{
    if (m_sand != nullptr)
        m_sand->SetFrenzyDisabled(disabled);
}
