#include "board.h"

#include "layer_height.h"
#include "scene_resource.h"
#include "screen_format.h"

cBoard* cBoard::sm_this = nullptr;

cBoard::cBoard(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    sm_this = this;
    {
        res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource(name);
        if (scene && scene->get() != nullptr)
            Load(scene->get());
    }
    m_frameParent = children().FindChild("frame_parent");
    m_clock = children().FindChildRec("clock");
    m_score = children().FindChildRec("yellow_totem_end");

    m_gameField.init(this);
    if (cGameObject* start = children().FindChildRec("grid_start")) {
        // The board may still be without its parent (the loading thread):
        // the world placement its chain gives now.
        const cVector3d at = start->geometry().GetCurrentWorld().GetTranslation();
        const cVector3d step = start->geometry().GetLocalBBox().GetSize();
        m_gameField.InitGrid(cVector3d(at.x, at.y, Singletone<cLayerHeight>::instance()->m_field), step);
    }
    m_specialBonusPanel.Init(this);
}

cBoard::~cBoard()
{
    if (sm_this == this)
        sm_this = nullptr;
}

void cBoard::Update(float dt)
{
    cLifeGuard life(this);
    cGameForm::Update(dt);
    if (!life)
        return;
    m_flyAnimator.Update(dt);
    m_specialBonusPanel.Update(dt);
}

void cBoard::Kill()
{
    m_gameField.Reset();
}
