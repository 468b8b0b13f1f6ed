#include "fade_form.h"

#include <algorithm>

cFadeForm::cFadeForm(const std::string& name, cGameObject* parent) : cGameForm(name, parent) { }

cFadeForm::~cFadeForm() = default;

void cFadeForm::Run() { cGameForm::Run(); }

float cFadeForm::GetAlpha() const { return geometry().GetLocalColor().a; }

void cFadeForm::SetAlpha(float alpha)
{
    geometry().SetLocalColor(sColor{1.f, 1.f, 1.f, alpha});
    geometry().MarkColorChanged();
}

void cFadeForm::SelectState(enGameFormState state)
{
    if (state == GetState())
        return;
    cLifeGuard life(this);
    cGameForm::SelectState(state);
    if (!life)
        return;
    switch (state) {
    case FORM_STATE_APPEAR: {
        m_fadeTimer = m_fadeTime;
        std::string skip;
        properties().GetVariable("skip_fade", skip);
        if (skip == "true") {
            m_fadeTimer = 0.f;
            SetAlpha(1.f);
        } else {
            SetAlpha(m_fadeTime == 0.f ? 1.f : 0.f);
        }
        break;
    }
    case FORM_STATE_WORKING:
        SetAlpha(1.f);
        motion().Play("main");
        animation().Play("main");
        ClearPhasePlaying();
        break;
    case FORM_STATE_DISAPPEAR:
        m_fadeTimer = m_fadeTime;
        SetAlpha(1.f);
        break;
    case FORM_STATE_IDLE:
    case FORM_STATE_STOPPED:
        SetAlpha(0.f);
        break;
    }
}

namespace {

// The share of the fade still to go, in [0, 1].
float FadeLeft(float timer, float length)
{
    if (length <= 0.f)
        return 0.f;
    return std::min(1.f, std::max(0.f, timer / length));
}

}  // namespace

bool cFadeForm::OnAppear(float dt)
{
    m_fadeTimer -= dt;
    SetAlpha(1.f - FadeLeft(m_fadeTimer, m_fadeTime));
    if (m_fadeTimer >= 0.f)
        return false;
    return cGameForm::OnAppear(dt);
}

bool cFadeForm::OnDisappear(float dt)
{
    m_fadeTimer -= dt;
    SetAlpha(FadeLeft(m_fadeTimer, m_fadeTime));
    if (m_fadeTimer >= 0.f)
        return false;
    return cGameForm::OnDisappear(dt);
}
