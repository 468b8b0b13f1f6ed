#pragma once
// The sand an exploding chip pours: two fragment simulators of the board's
// "back_fragments" animator.
//
// "presand" (cFragmentPreSandSimultor): the chip's coloured pieces, blasted
// out of the explosion by the named explosion settings ("red_explode/sand1"
// ...), falling and fading out between two heights above the sand line;
// where a piece starts to fade it gives way to a sand grain.
// "sand" (cFragmentSandSimultor): the grains, one per piece (the set
// "green_explode_sand", one grain, from the root of the scene of that
// name).  They fall, grow and fade in while their piece fades out, and on
// the sand line one grain in five adds 0.01 to the board's sand box
// (cSand::AddMass), then they fade and flatten within a second.
//
//     cFragmentPreSandSimultor* presand = back->GetSimulator<cFragmentPreSandSimultor>("presand");
//     presand->SetFloorHeight(sandLine);      // the board, from its "sand_y"
//     presand->GetSand()->SetFloorHeight(sandLine);
//     presand->Burst("red_explode", chipPos, "red_explode/sand1", centre);   // a chip explodes
//
// The pieces of the seven colour sets and the grain are drawn with the
// texture of the grain's model (the sand simulator's material is the last
// of the animator's in name order), so they share one texture.  A piece
// whose settings name is unknown gets no blast but its heights and its
// share of the feeding all the same.  Game thread only.
#include <string>

#include "board_parts.h"
#include "chip_color.h"
#include "fragment_animator.h"

// The sand word of a colour 0..6 ("red" ... "white"; empty for others).
const char* SandColourWord(eChipColor colour);
// A colour's pre-sand set, also the scene it is cached from: "red_explode".
std::string SandFragmentSet(eChipColor colour);
// The explosion settings of a colour's pre-sand pieces: "red_explode/sand1".
std::string SandExplosionName(eChipColor colour);

// One coloured piece.
struct sFragmentPreSandParam : sFragment {
    // Velocity and spin drawn at random (three frand() values in turn).
    sFragmentPreSandParam();

    cVector3d velocity;          // pixels per second
    float angularVelocity;       // radians per second
    float weight = 1.f;          // factor on gravity
    float startHeight = 0.f;     // y when the settings were applied
    float stopHeight = 0.f;      // where the fade-out and the grain begin
    float targetHeight = 0.f;    // where the piece has faded out
    bool converted = false;      // its grain is made
    bool feedsSand = true;       // its grain adds mass to the box
};

// One grain.
struct sFragmentSandParam : sFragment {
    sFragmentSandParam();

    cVector3d velocity;
    float angularVelocity;
    float fadeInFrom = 0.f;      // height where the grain is invisible
    float fadeInTo = 0.f;        // height where it is fully visible
    bool massAdded = false;      // it has fed the box, or never will
};

class cFragmentSandSimultor : public cFragmentSimulator<sFragmentSandParam> {
public:
    static constexpr const char* kGrainSet = "green_explode_sand";
    // Mass a grain adds.
    static constexpr float kGrainMass = 0.01f;

    cFragmentSandSimultor();
    void Update(float dt) override;

    void SetFloorHeight(float y) { m_floorHeight = y; }
    float GetFloorHeight() const { return m_floorHeight; }
    const cVector3d& GetGravity() const { return m_gravity; }

private:
    cVector3d m_gravity;
    float m_floorHeight = 0.f;
};

class cFragmentPreSandSimultor : public cFragmentSimulator<sFragmentPreSandParam>, public iBoardSand {
public:
    cFragmentPreSandSimultor();

    // The parent's "sand" simulator is made (when it does not exist) and
    // gets its grain from the scene "green_explode_sand".
    void SetParent(cFragmentAnimator* parent) override;
    // The blast, weight and spin of the named settings, the fade heights
    // and the feeding of the pieces from m_attachStart on.
    void ApplySettings(const std::string& name, const cVector3d& position) override;
    void Update(float dt) override;
    // A chip's pieces: the set attached at `at`, the named settings applied
    // from `centre`.
    void Burst(const std::string& set, const cVector3d& at, const std::string& settings,
               const cVector3d& centre) override;

    // The parent's grains (null before SetParent).
    cFragmentSandSimultor* GetSand() const;
    void SetFloorHeight(float y) { m_floorHeight = y; }
    float GetFloorHeight() const { return m_floorHeight; }
    const cVector3d& GetGravity() const { return m_gravity; }

private:
    void Convert(sFragmentPreSandParam& piece);

    cVector3d m_gravity;
    float m_floorHeight = 0.f;
};
