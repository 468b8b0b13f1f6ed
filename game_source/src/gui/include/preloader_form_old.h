#pragma once
// PreloaderFormOld: the loading screen shown between two forms while the
// next one is built on a loader thread.  It shows a progress bar that the
// loader drives through the float properties "progress" (0..1 of the
// current range) and "progress_end" (a new range end), plays a looping
// loading movie and shows one tip per load ("loading_hint_text_1", 2, ...,
// in turn).  A tap while it takes input counts toward a trophy.
//
//     PreloaderFormOld* p = new PreloaderFormOld("preloader", root);
//     p->Load(res_ptr<cSceneResource>("location_loading").get_object_template());
//     cSceneLoaderBase::SetPreloader(p);
//     p->properties().SetVariable("progress", "0.5");   // any thread
//
// The bar ("progress" motion and animation) plays at its own pace and is
// held back so that it never runs ahead of the loader.  Reaching 1 while
// the bar still plays makes the loader thread wait a second, so the full
// bar is seen (skipped with the app setting "skip_fixed_waits").
#include <string>

#include "game_form.h"
#include "thread.h"

class PreloaderFormOld : public cGameForm {
public:
    PreloaderFormOld(const std::string& name, cGameObject* parent);

    void OnSetProgress(const float& value);
    void OnSetProgressEnd(const float& value);

    void Run() override;
    void Update(float dt) override;
    void Stop() override;
    bool DoProcessInput() override;

    float GetProgress() const { return m_progress; }
    float GetRangeStart() const { return m_rangeStart; }
    float GetRangeEnd() const { return m_rangeEnd; }
    int GetHintCount() const { return m_hintCount; }

protected:
    ~PreloaderFormOld() override;

private:
    // The time of the "progress" motion or animation, whichever is later.
    float ProgressTime() const;
    float ProgressLength() const;

    cCriticalSection m_lock;
    float m_progress = 0.f;
    float m_rangeStart = 0.f;
    float m_rangeEnd = 1.f;
    int32_t m_hintCount = 0;
};
