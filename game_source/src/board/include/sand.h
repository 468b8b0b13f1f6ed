#pragma once
// The sand box beside the field and the score frenzy it starts.
//
// Sand grains from exploded chips land in the box (AddMass); the sand
// trickles in, leaks away slowly, flows to the left and settles into a
// smooth slope of columns.  Mass is counted in boxes: each column's height
// runs from 0 (empty) to 1 (full) and the fill is their average, so a mass
// of 0.01 is a hundredth of the box.  When the box is full the next scored
// match starts the score frenzy (ScoreFrenzy): for a time set by the
// player's "score_frenzy" upgrade the sand drains from the right while the
// scorer multiplies its points (IsScoreFrenzy), and sand that lands
// meanwhile charges a second, double-frenzy bonus that the board pays out.
//
// cSand is the board's plain member; it finds the box (the level form's
// first descendant "sand") and makes cSandObject, the scene object
// "sand_object" under it that runs the simulation and the frenzy in its
// Update and draws the sand as a strip of quads.  The board hears of the
// frenzy through the state callback: "score_frenzy_is_on" (the start
// animation begins), "score_frenzy_is_off" and "double_score_frenzy".
//
//     cSand* sand = new cSand(board, MakeCallback(board, &cBoard::OnSandChangeState), nullptr);
//     sand->AddMass(x, 0.01f);        // a grain landed at x (the box's parent's space)
//     sand->ScoreFrenzy(false);       // a match was scored
//     if (sand->IsScoreFrenzy()) ...  // the scorer
//
// The form's objects the frenzy plays on: "score_frenzy_placement" (the
// motions and animations "score_frenzy_start", "score_frenzy_working",
// "score_frenzy_emitter", "score_frenzy_end", "interrupt",
// "double_score_frenzy_progress", "double_score_frenzy",
// "hide_double_score_frenzy_progress"), "score_frenzy_front" and
// "score_frenzy_back" (set at their depths), and the form itself
// ("score_frenzy_reset").  Each is left out when missing; a form without
// "sand" runs without sand and frenzy (a logged error).  Game thread only.
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "field_parts.h"
#include "game_object.h"
#include "resource_manager.h"

class GraphicsMaterial;
class cGameMagicEmitter;
class cIndexBuffer;
class cStarProgress;
class cVertexBuffer;

class cSandObject : public cGameObject {
public:
    enum enState { FILLING = 0, FULL = 1, STARTING = 2, WORKING = 3 };
    // Seconds the box stays full for a match to start the frenzy.
    static constexpr float kFullTime = 2.f;
    // Settling passes per update at most.
    static constexpr int kSettlePasses = 21;

    // Sand still trickling in.
    struct sAddMass {
        float x;       // where it landed, in the box's parent's space
        float mass;    // still to come
        float speed;   // mass per second
    };

    cSandObject(cGameObject* box, cGameObject* form, const cCallback<const std::string&>& onState,
                cStarProgress* stars);

    // The object, then the simulation and the frenzy's states.
    void Update(float dt) override;
    // The sand: one draw of the strip.
    void Render() override;

    // The column count of the device and the tuning.
    void DefaultParams();
    void SetColumnCount(unsigned n);
    // Sand of that mass landed at x.
    void AddMass(float x, float mass);
    void UpdateAddMass(float dt);
    // A scored match (false) or the yellow totem (true).
    void ScoreFrenzy(bool force);
    void SwitchScoreFrenzy(bool on, float value);
    // Empty box, frenzy off and allowed again.
    void Clear();
    void UpdateBuffer();

    // One pass of the simulation of the filling box over the heights: the
    // leak of `leak` columns of sand from the left, the flow to the left by
    // the share k and the settling of neighbours more than maxDiff apart (at
    // most kSettlePasses passes).  Answers the settling passes made.
    static int Simulate(std::vector<float>& h, float leak, float k, float maxDiff);
    // One settling pass; whether it changed a pair.
    static bool SettlePass(std::vector<float>& h, float maxDiff);

    int GetState() const { return m_state; }
    float GetFill() const { return m_fill; }
    float GetFullTimer() const { return m_fullTimer; }
    float GetDoubleCharge() const { return m_doubleCharge; }
    float GetDrainRate() const { return m_drainRate; }
    bool IsFrenzyDisabled() const { return m_frenzyDisabled; }
    void SetFrenzyDisabled(bool disabled) { m_frenzyDisabled = disabled; }
    unsigned GetColumnCount() const { return m_columns; }
    const std::vector<float>& GetHeights() const { return m_heights; }
    std::vector<float>& Heights() { return m_heights; }
    const std::vector<float>& GetDrawnHeights() const { return m_drawn; }
    const std::vector<sAddMass>& GetPending() const { return m_pending; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    cGameObject* GetPatch() const { return m_patch; }
    cGameObject* GetPlacement() const { return m_placement; }
    cGameMagicEmitter* GetEmitter() const { return m_emitter; }
    // Kept for the board; the sand does not use it.
    cStarProgress* GetStarProgress() const { return m_stars; }
    // The tuning read at construction.
    float m_maxDiff = 0.f;
    float m_leakSpeed = 0.f;
    float m_massSpeed = 0.f;
    float m_colSpeed = 0.f;

protected:
    ~cSandObject() override;

private:
    void Deposit(float c, float amount);
    void Spread(int left, int right, float overflow);
    void SetAll(float height);
    void Notify(const char* word);

    cGameMagicEmitter* m_emitter = nullptr;
    cGameObject* m_patch = nullptr;
    cGameObject* m_form = nullptr;
    cGameObject* m_placement = nullptr;
    int m_state = FILLING;
    bool m_frenzyDisabled = false;
    std::shared_ptr<GraphicsMaterial> m_material;
    cVertexBuffer* m_vertices = nullptr;
    cIndexBuffer* m_indices = nullptr;
    std::vector<sAddMass> m_pending;
    unsigned m_columns = 0;
    float m_drainRate = 0.f;
    std::vector<float> m_heights;
    std::vector<float> m_drawn;
    float m_fill = 0.f;
    float m_fullTimer = 0.f;
    cVector3d m_origin;
    float m_width = 0.f;
    float m_height = 0.f;
    cCallback<const std::string&> m_onState;
    float m_doubleCharge = 0.f;
    cStarProgress* m_stars = nullptr;
};

class cSand : public iFieldSand {
public:
    // The box is the form's first descendant "sand"; without it there is no
    // sand (a logged error) and every call does nothing.
    cSand(cGameObject* form, const cCallback<const std::string&>& onState, cStarProgress* stars);

    // The frenzy is working.
    bool IsScoreFrenzy() const override;
    void AddMass(float x, float mass);
    void ScoreFrenzy(bool force) override;
    void Clear();
    // While set the frenzy neither starts nor ends (the level's time is up).
    void SetScoreFrenzyDisabled(bool disabled);

    cGameObject* GetBox() const { return m_box; }
    cSandObject* GetSandObject() const { return m_sand; }

private:
    cGameObject* m_box = nullptr;
    cSandObject* m_sand = nullptr;
};
