#pragma once
// Post effects: the named full-screen passes and the render component that
// runs a chain of them over what the render pass has drawn so far.
//
// cPostEffectAlgManager (a singleton) makes passes by name:
//   "pe_downfilter4"  4 x 4 box down-sampling to a quarter of the screen
//   "pe_hblur"        horizontal Gaussian blur at a quarter of the screen
//   "pe_vblur"        vertical Gaussian blur at a quarter of the screen
//   "pe_motionblur"   the "pe_motionblur" shader at the screen's size
//
// cPostEffectRender owns one chain (property "effect" of its object: pass
// names separated by ","):
//
//     render.SetShader("pe_downfilter4, pe_hblur, pe_vblur");
//     render.Prepare();   // during collection: what is drawn next is captured
//     ...                 // entries drawn before the effect's own entry
//     render.Render();    // the effect's entry: chain, then blended back
//
// Render pops the captured picture, runs it through the chain and blends the
// result over the untouched picture by the owner's world alpha.  A draw
// gives back exactly the targets Prepare took: a chain without passes
// captures nothing.  Passes need OpenGL ES 2 (the post-effect object types
// exist only then).  Game thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "object_render.h"
#include "singleton.h"

class cShaderAlg;
class cTexture;
class cTextureBlenderShaderAlg;

class cPostEffectAlgManager : public Singletone<cPostEffectAlgManager> {
public:
    typedef cShaderAlg* (*tCreator)();

    ~cPostEffectAlgManager() override;
    // A new pass of that name (owned by the caller), or null for a name the
    // registry does not know.
    cShaderAlg* Create(const std::string& name) const;

    static cShaderAlg* createDown4();
    static cShaderAlg* createHBlur();
    static cShaderAlg* createVBlur();
    static cShaderAlg* createMotionBlur();

private:
    friend class Singletone<cPostEffectAlgManager>;
    cPostEffectAlgManager();

    std::map<std::string, tCreator> m_creators;
};

class cPostEffectRender : public cEmptyRender {
public:
    cPostEffectRender();
    ~cPostEffectRender() override;

    // Replaces the chain: the names between the ","s, trimmed of characters
    // below 33, up to the first empty one; unknown names are skipped.
    virtual void SetShader(const std::string& names);
    // When enabled and the chain has a pass: a pooled screen-sized target
    // takes what is drawn next.  Answers the enabled flag.
    bool Prepare();

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    std::size_t GetPassCount() const { return m_passes.size(); }
    cShaderAlg* GetPass(std::size_t i) const { return i < m_passes.size() ? m_passes[i].get() : nullptr; }
    cTexture* GetOutput(std::size_t i) const { return i < m_outputs.size() ? m_outputs[i].get() : nullptr; }

    // Registers "effect" on the object.
    void set_object(cGameObject* object) override;
    // The captured picture through the chain, blended back by the owner's
    // world alpha (only after a Prepare of this frame; disabled meanwhile,
    // the picture goes back unprocessed).
    void Render() override;


private:
    std::vector<std::unique_ptr<cShaderAlg>> m_passes;
    std::vector<std::unique_ptr<cTexture>> m_outputs;
    std::unique_ptr<cTextureBlenderShaderAlg> m_blender;
    bool m_enabled = true;
    int m_captured = 0;
    cTexture* m_target = nullptr;  // the target Prepare pushed last
};
