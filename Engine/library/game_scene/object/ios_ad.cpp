/*
 * Shows an ad over the scene and takes it away again, driven by the object's animations and by
 * whether input reaches it. PostLoad reads the size and position and takes an id; DoProcessInput
 * marks the object as reached, and Update uses up that mark when it decides to show or hide. An
 * input pass therefore has to run between two updates for the mark to be there.
 */
#include "ios_ad.h"

#include <atomic>
#include <cstdlib>

#include "log.h"
#include "platform.h"
#include "scene_host.h"

const char ciOSAd::sm_typeKey[] = "ad";

namespace {

// The source path the object's messages carry.
const char* const kAdSource = "Engine/library/game_scene/source/impl/ciOSAd";

std::atomic<int> g_nextAdId{1};

void Say(int line, const char* format, int a = 0, int b = 0)
{
    MessageManager* log = Singletone<MessageManager>::instance();
    log->PrepareMessage(MessageManager::Message, kAdSource, line);
    log->WriteMessage(format, a, b);
}

int StoredInt(const cGameObject& object, const char* word)
{
    // Base 0 lets strtol read "0x20" as 32 and "010" as 8; text that starts with no number gives
    // 0.
    std::string text;
    object.properties().GetVariable(word, text);
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
}

bool IsAncestor(const cGameObject* ancestor, const cGameObject* object)
{
    for (const cGameObject* p = object->GetParent(); p != nullptr; p = p->GetParent())
        if (p == ancestor)
            return true;
    return false;
}

}  // namespace

ciOSAd::ciOSAd(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
}

ciOSAd::~ciOSAd()
{
    if (m_shown)
        Hide();
    SetRender(nullptr);
}

const char* ciOSAd::GetType() const { return sm_typeKey; }

void ciOSAd::PostLoad()
{
    m_width = StoredInt(*this, "ad_width");
    m_height = StoredInt(*this, "ad_height");
    Say(__LINE__, "WIDTH: %d HEIGHT: %d", m_width, m_height);
    const cVector3d at = geometry().GetWorldMatrix().GetTranslation();
    m_x = math_lib::TruncateToInt32(at.x);
    m_y = math_lib::TruncateToInt32(at.y);
    m_adId = g_nextAdId.fetch_add(1);
}

bool ciOSAd::DoProcessInput()
{
    m_reached = true;
    return cGameObject::DoProcessInput();
}

void ciOSAd::Hide()
{
    Say(__LINE__, "hide ad!!!!!!!");
    HideAd(m_adId);
    m_shown = false;
}

void ciOSAd::Update(float dt)
{
    cLifeGuard life(this);
    cGameObject::Update(dt);
    // The base update may delete this object, and after that no member may be touched.
    if (!life)
        return;
    if (!m_shown) {
        if (motion().IsPlaying("working") && m_reached) {
            Say(__LINE__, "show ad!!!!!!!");
            ShowAdInRect(m_adId, GetRect());
            m_shown = true;
        }
    } else if (motion().IsPlaying("disappear")) {
        Hide();
    } else if (!m_reached) {
        // An ad inside the top modal object stays up without input; otherwise losing input hides
        // it.
        iSceneHost* host = GetSceneHost();
        const cGameObject* top = host != nullptr ? host->GetModalTop() : nullptr;
        if (top == nullptr || !IsAncestor(top, this))
            Hide();
    }
    m_reached = false;
}
