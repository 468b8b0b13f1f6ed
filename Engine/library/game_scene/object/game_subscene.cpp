/*
 * Places the content of a scene resource inside another scene's object tree. cGameSubscene builds
 * the named piece's children under itself when its "scene" property is set; cGameSubsceneChanger
 * shows one piece at a time, as a child under a fixed name, and replaces it when "current_scene"
 * changes. Both resolve the path with ParsePath, wrap the template in a view and hold a cBuilding
 * guard during the build, so nested construction cannot run into itself without end.
 */
#include "game_subscene.h"

#include <algorithm>
#include <vector>

#include "log.h"
#include "scene_resource.h"

const char cGameSubscene::sm_typeKey[] = "subscene";
const char cGameSubsceneChanger::sm_typeKey[] = "subscene_changer";
const char cGameSubsceneChanger::kPieceName[] = "__sys_subscene";

namespace {

const char* const kSubsceneSource = "Engine/library/game_scene/source/impl/cGameSubscene";

// The pieces being built on this thread (loader threads build scenes too),
// outermost first: pieces may hold subscenes, but a piece that holds itself
// (directly or further down) is refused.
std::vector<const sObjectTemplate*>& Building()
{
    thread_local std::vector<const sObjectTemplate*> pieces;
    return pieces;
}

class cBuilding {
public:
    // False (logged) when the piece is being built already.
    bool Enter(const sObjectTemplate* piece, const std::string& path, const std::string& object)
    {
        std::vector<const sObjectTemplate*>& pieces = Building();
        // Compared by template pointer, so two paths that lead to the same template count as one
        // piece. The same piece may still stand several times side by side, as its entry is gone
        // once each build ends.
        if (std::find(pieces.begin(), pieces.end(), piece) != pieces.end()) {
            MessageManager* log = Singletone<MessageManager>::instance();
            log->PrepareMessage(MessageManager::Error, kSubsceneSource, __LINE__);
            log->WriteMessage("subscene holds itself: %s in object: %s", path.c_str(), object.c_str());
            return false;
        }
        pieces.push_back(piece);
        m_entered = true;
        return true;
    }
    ~cBuilding()
    {
        // A refused guard pushed nothing; popping for it would remove the entry of an outer build
        // that is still running.
        if (m_entered)
            Building().pop_back();
    }

private:
    bool m_entered = false;
};

}  // namespace

// The part before the first slash names the resource. "menu" gives that resource's own template,
// while "menu/ok" loads "menu" and looks up the whole path "menu/ok" in it. The handle belongs to
// the caller, so that it lasts as long as the returned raw pointer is in use.
const sObjectTemplate* ParsePath(const std::string& path, res_ptr<cSceneResource>& resource)
{
    const std::size_t slash = path.find('/');
    resource = slash == std::string::npos ? path : path.substr(0, slash);
    if (resource.empty())
        return nullptr;
    if (slash == std::string::npos)
        return resource->get();
    return resource->get_by_name(path, nullptr);
}

// ---------------------------------------------------------------------------
// cGameSubscene
// ---------------------------------------------------------------------------

cGameSubscene::cGameSubscene(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    properties().RegisterFunctions<cGameSubscene, std::string>("scene", this, nullptr, &cGameSubscene::SetScene);
}

cGameSubscene::~cGameSubscene() = default;

const char* cGameSubscene::GetType() const { return sm_typeKey; }

void cGameSubscene::SetScene(const std::string& path)
{
    res_ptr<cSceneResource> resource;
    const std::unique_ptr<cSceneTemplateView> piece = cSceneTemplateView::Of(ParsePath(path, resource));
    if (!piece) {
        MessageManager* log = Singletone<MessageManager>::instance();
        log->PrepareMessage(MessageManager::Error, kSubsceneSource, __LINE__);
        log->WriteMessage("missing subscene: %s in object: %s", path.c_str(), GetName().c_str());
        return;
    }
    // Declared at function level so that it lasts through CreateChildren: subscenes among the
    // children must find this piece on the list.
    cBuilding building;
    if (building.Enter(piece->get(), path, GetName()))
        CreateChildren(*piece, kSubsceneSource);
}

// ---------------------------------------------------------------------------
// cGameSubsceneChanger
// ---------------------------------------------------------------------------

cGameSubsceneChanger::cGameSubsceneChanger(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    properties().RegisterFunctions<cGameSubsceneChanger, std::string>(
        "current_scene", this, &cGameSubsceneChanger::GetCurrentScene, &cGameSubsceneChanger::SetCurrentScene);
}

cGameSubsceneChanger::~cGameSubsceneChanger() = default;

const char* cGameSubsceneChanger::GetType() const { return sm_typeKey; }

void cGameSubsceneChanger::GetCurrentScene(std::string& name) { name = m_current; }

void cGameSubsceneChanger::SetCurrentScene(const std::string& name)
{
    if (name == m_current)
        return;
    // The old piece may be running a handler (the one that asked for this
    // change): it leaves the tree now, so no walk goes on into it, and goes
    // with the scene's next update.
    if (cGameObject* old = children().FindChild(kPieceName)) {
        old->children().SetOwner(nullptr, false);
        old->DeleteLater();
    }
    // Stored before the path is resolved and in the form given, so a "#" name reads back with its
    // "#", and the same name set again stops at the test above even if no piece came of it.
    m_current = name;
    std::string path = name;
    // "#next" means the path is the text of this object's property "next".
    if (!name.empty() && name[0] == '#')
        properties().GetVariable(name.substr(1), path);
    res_ptr<cSceneResource> resource;
    const std::unique_ptr<cSceneTemplateView> piece = cSceneTemplateView::Of(ParsePath(path, resource));
    cBuilding building;
    // The old piece has already left, so a path that resolves to nothing, or a refused piece,
    // leaves the changer showing nothing.
    if (!piece || !building.Enter(piece->get(), path, GetName()))
        return;
    if (cGameObject* shown = CreateFromTemplate(*piece, kPieceName, this)) {
        // Replaces the local matrix the template gave, so the piece sits exactly at the changer's
        // own place.
        shown->geometry().SetLocalMatrix(cMatrix4x4::Identity);
        shown->geometry().MarkMatrixChanged();
    }
}

void cGameSubsceneChanger::PostLoad()
{
    std::string scene;
    properties().GetVariable("default_scene", scene);
    // Set through the property, so the first piece takes the same route as any later change.
    if (!scene.empty())
        properties().SetVariable("current_scene", scene);
}
