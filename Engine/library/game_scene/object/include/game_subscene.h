#pragma once
// Subscenes: pieces of another scene file pulled in at run time.
//
// "subscene" (cGameSubscene) builds, as its own children, the children of
// the template its property "scene" names; the piece's own template is not
// made: the subscene stands in its place.  Each setting of "scene" adds
// another copy.
// "subscene_changer" (cGameSubsceneChanger) shows one piece at a time as
// its single child "__sys_subscene", placed at the changer's origin, and
// replaces it whenever "current_scene" changes (the first one from
// "default_scene").  A name beginning with "#" shows the piece named by the
// changer's own property of the rest of the name.
//
//     <subscene name="footer" scene="common/footer"/>
//     <subscene_changer name="panel" default_scene="panels/sound"/>
//     panel->properties().SetVariable("current_scene", "panels/video");
//
// A path names a scene resource ("panels": its root template) or an object
// in one ("panels/sound": the resource before the first "/", the object by
// the whole path from the scene's root).  The resource is held only while
// the piece is built.  Pieces may hold subscenes, but a piece that holds
// itself (directly or further down) is refused with an error where it
// comes again.  The shown piece may be replaced from a handler that
// runs inside it (a button of the piece): the old piece leaves the tree at
// once and is deleted by the scene's next update.
#include <string>

#include "game_object.h"
#include "resource_manager.h"

class cSceneResource;

class cGameSubscene : public cGameObject {
public:
    static const char sm_typeKey[];  // "subscene"
    cGameSubscene(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // Builds the children of the piece the path names (logged when none).
    virtual void SetScene(const std::string& path);

protected:
    ~cGameSubscene() override;
};

class cGameSubsceneChanger : public cGameObject {
public:
    static const char sm_typeKey[];  // "subscene_changer"
    static const char kPieceName[];  // "__sys_subscene"
    cGameSubsceneChanger(const std::string& name, cGameObject* parent);
    const char* GetType() const override;
    // Shows "default_scene" when it is set.
    void PostLoad() override;

    void SetCurrentScene(const std::string& name);
    void GetCurrentScene(std::string& name);

protected:
    ~cGameSubsceneChanger() override;

private:
    std::string m_current;
};

// Resolves a scene path (see the top): the resource, held by `resource`,
// and the template, null when the resource or the object is unknown.
const sObjectTemplate* ParsePath(const std::string& path, res_ptr<cSceneResource>& resource);
