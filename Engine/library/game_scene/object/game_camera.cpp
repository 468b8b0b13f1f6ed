/*
 * Places cameras in the scene tree and draws a subtree through a camera of its own. Property
 * setters on the camera objects store a value and mark the projection dirty; the matrices follow
 * later, in Update or, for cGameCameraEx, in PreRender too. cGameCameraScreen puts one entry for
 * itself in the scene's render list, and its Render then collects and draws its children through
 * the inner camera. That works by setting the inner camera's aspect property first, so that its
 * PreRender rebuilds the projection within the same draw. Viewports and camera state borrowed for
 * the draw are put back at its end.
 */
#include "game_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics.h"
#include "input.h"
#include "log.h"
#include "scene_graphics_bridge.h"
#include "scene_host.h"

const char cGameCamera::sm_typeKey[] = "camera";
const char cGameCameraEx::sm_typeKey[] = "camera_ex";
const char cGameCameraScreen::sm_typeKey[] = "camera_screen";

namespace {

// The point x m, divided by its w (a w of 0 leaves it undivided).
cVector3d Project(const cVector3d& p, const cMatrix4x4& m)
{
    const cVector4d r = cVector4d(p, 1.f) * m;
    if (r.w != 0.f)
        return cVector3d(r.x / r.w, r.y / r.w, r.z / r.w);
    return cVector3d(r.x, r.y, r.z);
}

// Clip space -1..1 to 0..1.
float Unit(float c) { return c * 0.5f + 0.5f; }

// A float as an int, cut to a range a viewport can use.
int ToPixels(float v)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(v > 0.f))
        return 0;
    // The cap comes before the cast, since casting a float that an int cannot hold is undefined.
    // The fraction is cut off: 399.9 gives 399.
    return static_cast<int>(std::min(v, 65536.f));
}

std::string FloatText(float v)
{
    // The longest finite float takes 47 characters with %f (sign, 39 digits, point, 6 decimals),
    // so 64 hold it with its terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", v);
    return text;
}

void ForceGeometry(cGameObject* object)
{
    if (iSceneHost* host = cGameObject::GetSceneHost())
        host->ForceUpdateGeometry(object);
    else
        object->update_geometry(true, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// cGameCamera
// ---------------------------------------------------------------------------

cGameCamera::cGameCamera(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    cObjectProperty& p = properties();
    // The null argument is the getter's place: these properties can be set by name but have no
    // read function here.
    p.RegisterFunctions<cGameCamera, float>("fov", this, nullptr, &cGameCamera::SetFOV);
    p.RegisterFunctions<cGameCamera, float>("znear", this, nullptr, &cGameCamera::SetZNear);
    p.RegisterFunctions<cGameCamera, float>("zfar", this, nullptr, &cGameCamera::SetZFar);
    p.RegisterFunctions<cGameCamera, float>("aspect", this, nullptr, &cGameCamera::SetAspect);
    p.RegisterFunctions<cGameCamera, bool>("ortho", this, nullptr, &cGameCamera::SetOrtho);
    p.RegisterFunctions<cGameCamera, bool>("zenable", this, nullptr, &cGameCamera::SetEnableZ);
    // Writing this one runs no setter of the class and marks nothing dirty, so a new offset
    // reaches the view at the next BuildView.
    p.RegisterValue("offset", m_offset);
}

cGameCamera::~cGameCamera()
{
    // The device must not keep a camera that is gone as its current one.
    if (cGraphics* g = scene_graphics::Device())
        if (g->GetCurrentCamera() == &m_camera)
            g->SetCurrentCamera(nullptr);
}

const char* cGameCamera::GetType() const { return sm_typeKey; }

void cGameCamera::SetFOV(const float& fov)
{
    // Only stored: a file that sets several of these values costs one projection rebuild, at the
    // next update.
    m_fov = fov;
    m_projectionDirty = true;
}

void cGameCamera::SetZNear(const float& znear)
{
    m_znear = znear;
    m_projectionDirty = true;
}

void cGameCamera::SetZFar(const float& zfar)
{
    m_zfar = zfar;
    m_projectionDirty = true;
}

void cGameCamera::SetAspect(const float& aspect)
{
    m_aspect = aspect;
    m_projectionDirty = true;
}

void cGameCamera::SetOrtho(const bool& ortho)
{
    m_ortho = ortho;
    m_projectionDirty = true;
}

void cGameCamera::SetEnableZ(const bool& on)
{
    // Goes straight into the camera and needs no dirty flag, as no matrix depends on it.
    m_camera.m_depthTest = on;
    m_camera.m_overrideDepthTest = true;
}

void cGameCamera::BuildView()
{
    const cGameObjectGeometry& g = geometry();
    // With row vectors the left matrix acts first: the offset applies in the object's own space,
    // then the object's placement.
    m_camera.SetView(m_offset * (m_useWorldMatrix ? g.GetWorldMatrix() : g.GetLocalMatrix()));
}

void cGameCamera::CopyDefaultCamera()
{
    iSceneHost* host = GetSceneHost();
    const cGameCamera* fallback = host != nullptr ? host->GetCamera() : nullptr;
    // Replaces the whole camera, view included, which is why Update runs BuildView after it. With
    // no host, no host camera, or this object being that camera, m_camera stays as it was.
    if (fallback != nullptr && fallback != this)
        m_camera = fallback->GetCamera();
}

void cGameCamera::PostLoad()
{
    // The tree the camera was loaded in: the scene's own tree, or a subtree
    // a loader thread builds apart from it (which the game thread's tree
    // must not be touched from).
    cGameObject* top = this;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    // Must come before BuildView, which reads the matrices computed here. It starts at the top
    // because a world matrix depends on all the parents above it.
    ForceGeometry(top);
    BuildView();
    SetSortOrder(true);
}

void cGameCamera::BuildCursorRay()
{
    iSceneHost* host = GetSceneHost();
    if (host == nullptr)
        return;
    cRay ray;
    // The ray is only as fresh as the view and projection last built into m_camera.
    m_camera.GetRay(ray, Singletone<cInput>::instance()->GetPointerPosition(), cMatrix4x4::Identity);
    host->SetCursorRay(ray);
}

void cGameCamera::PreProcessInput()
{
    if (m_takesInput)
        BuildCursorRay();
}

void cGameCamera::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    // The parameter is a reference to the caller's pointer, so the change holds for the children
    // listed below and is also seen by the caller.
    camera = &m_camera;
    cGameObject::PreRender(list, camera);
}

void cGameCamera::Update(float dt)
{
    iMotionController* controller = motion().GetController();
    // Read before the base update, so a motion that ends during that update still gets its last
    // position into the view.
    const bool moving = controller != nullptr && controller->IsPlaying();
    // Something run by the base update may destroy this object; after that no member may be
    // touched.
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (!life)
        return;
    if (m_projectionDirty) {
        m_projectionDirty = false;
        if (m_ortho) {
            CopyDefaultCamera();
        } else {
            const cGraphics* g = scene_graphics::Device();
            const float w = g != nullptr ? static_cast<float>(g->GetScreenWidth()) : 0.f;
            const float h = g != nullptr ? static_cast<float>(g->GetScreenHeight()) : 0.f;
            // The ratio is the screen's, for example 1280 / 720 = 1.78. Without a device, or with
            // a height of 0, it is 1, which avoids dividing by zero.
            m_camera.SetPerspective(m_fov, h > 0.f ? w / h : 1.f, m_znear, m_zfar);
        }
        BuildView();
    } else if (moving) {
        BuildView();
    }
}

// ---------------------------------------------------------------------------
// cGameCameraEx
// ---------------------------------------------------------------------------

cGameCameraEx::cGameCameraEx(const std::string& name, cGameObject* parent) : cGameCamera(name, parent)
{
    // The view follows the world matrix, so moving a parent moves this camera too.
    m_useWorldMatrix = true;
    m_takesInput = true;
}

cGameCameraEx::~cGameCameraEx() = default;

const char* cGameCameraEx::GetType() const { return sm_typeKey; }

void cGameCameraEx::PreProcessInput()
{
    if (m_takesInput)
        BuildCursorRay();
}

void cGameCameraEx::RebuildProj()
{
    // Cleared before the checks: a bad aspect is logged once per change instead of at each update,
    // and the last good projection stays in use.
    m_projectionDirty = false;
    if (m_ortho) {
        CopyDefaultCamera();
        return;
    }
    if (!std::isfinite(m_aspect)) {
        LOG_ERROR("camera \"%s\": aspect %f gives no projection", GetName().c_str(), double(m_aspect));
        return;
    }
    m_camera.SetPerspective(m_fov, m_aspect, m_znear, m_zfar);
    // The post matrix acts on clip space before the division by w, so its translation row is
    // scaled by w and comes out as a plain shift of the finished picture.
    m_camera.SetProjection(m_camera.GetProjectionMatrix() * m_post);
}

void cGameCameraEx::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    // An aspect or other value set after this frame's Update, as cGameCameraScreen does while
    // drawing, takes effect here, before the camera is handed on.
    if (m_projectionDirty)
        RebuildProj();
    cGameCamera::PreRender(list, camera);
}

void cGameCameraEx::Update(float dt)
{
    cLifeGuard life(this);
    // Skips cGameCamera::Update on purpose of its result: that one would build the projection from
    // the screen's ratio instead of m_aspect and m_post.
    cGameObject::Update(dt);
    if (!life)
        return;
    if (m_projectionDirty)
        RebuildProj();
    // Done at each update, because a parent can move the camera while its own motion stands still.
    BuildView();
}

// ---------------------------------------------------------------------------
// cGameCameraScreen
// ---------------------------------------------------------------------------

cGameCameraScreen::cGameCameraScreen(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    SetRender(&m_render);
    m_render.set_object(this);
    // The list is cleared and reused for each draw and keeps its capacity, so it does not
    // reallocate until it holds more entries than this.
    m_list.reserve(30000);
    properties().RegisterValue("use_rt", m_useRT);
}

// m_render is a member and is destroyed before the base part, which must not be left holding a
// pointer to it.
cGameCameraScreen::~cGameCameraScreen() { SetRender(nullptr); }

const char* cGameCameraScreen::GetType() const { return sm_typeKey; }

cGameCameraEx* cGameCameraScreen::GetInnerCamera() const
{
    // The camera may have gone (deleted or moved) since it was bound.
    if (m_inner == nullptr)
        return nullptr;
    // The stored pointer is only compared, not followed, until it is found among the children,
    // since it may point to a deleted object.
    const cGameObjectsGroup& kids = children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == m_inner)
            return m_inner;
    return nullptr;
}

void cGameCameraScreen::PostLoad()
{
    cGameObject* child = children().FindChild("camera");
    // Compares addresses, not text: GetType returns the class's own static array. This makes the
    // cast below valid, and a type with another key is not bound.
    if (child != nullptr && child->GetType() == cGameCameraEx::sm_typeKey) {
        m_inner = static_cast<cGameCameraEx*>(child);
        m_inner->SetTakesInput(false);
    }
}

void cGameCameraScreen::Update(float dt)
{
    m_tint.Restore(this);
    cLifeGuard life(this);
    cGameObject::Update(dt);
    if (life)
        m_targetDepthChange = m_tint.Take(this, m_render);
}

void cGameCameraScreen::PreRender(std::vector<sRenderData>& list, const cCamera*& camera)
{
    // Outside its own draw the object lists itself. While m_collecting is set its children are
    // listed instead; listing itself there would make it draw itself again from within Render.
    if (!m_collecting) {
        list.push_back(sRenderData(this, camera, 0));
        return;
    }
    PreRenderChildren(list, camera);
}

void cGameCameraScreen::Render()
{
    if (m_useRT)
        RenderThroughRT(nullptr);
    else
        RenderPlain();
}

bool cGameCameraScreen::CheckAspect(float aspect)
{
    // A box of zero height gives infinity, an empty one 0 / 0 = NaN, and one of zero width 0; all
    // are refused. A good value rearms the log, so each run of bad ones gives one message.
    if (std::isfinite(aspect) && aspect > 0.f) {
        m_aspectLogged = false;
        return true;
    }
    if (!m_aspectLogged) {
        m_aspectLogged = true;
        LOG_ERROR("camera screen \"%s\": its box gives the aspect %f; nothing is drawn", GetName().c_str(),
                  double(aspect));
    }
    return false;
}

void cGameCameraScreen::RenderThroughRT(cTexture* texture)
{
    cGraphics* g = scene_graphics::Device();
    iSceneHost* host = GetSceneHost();
    if (g == nullptr || host == nullptr)
        return;
    cGameCameraEx* inner = GetInnerCamera();
    cCamera* remembered = g->GetCurrentCamera();

    float aspect = 1.f;
    if (inner != nullptr) {
        const cBoundingBox& box = geometry().GetLocalBBox();
        aspect = (box.max.x - box.min.x) / (box.max.y - box.min.y);
        // Leaves before any target is pushed or state changed, so there is nothing to undo.
        if (!CheckAspect(aspect))
            return;
    }

    // As many targets as the subtree's update left on the stack, cleared;
    // they are given back at the end of this draw.
    const int extra = std::max(0, m_targetDepthChange);
    cRenderTargetRender::PushTargets(extra, 0x00000000);
    g->EnableScissor(false);

    sViewport innerViewport;
    bool innerOwnViewport = false;
    if (inner != nullptr) {
        // Runs SetAspect, which marks the projection dirty; the inner camera rebuilds it in
        // PreRender during host->Render below.
        inner->properties().SetVariable("aspect", FloatText(aspect));
        // The box's bottom edge on screen gives the picture's width.
        const cBoundingBox& box = geometry().GetLocalBBox();
        const cMatrix4x4 m = remembered != nullptr
                                 ? geometry().GetWorldMatrix() * remembered->GetViewProjection()
                                 : geometry().GetWorldMatrix();
        const cVector3d a = Project(cVector3d(box.min.x, box.min.y, box.min.z), m);
        const cVector3d b = Project(cVector3d(box.max.x, box.min.y, box.min.z), m);
        const float dx = Unit(b.x) - Unit(a.x);
        const float dy = Unit(b.y) - Unit(a.y);
        const float edge = std::sqrt(dx * dx + dy * dy);
        // Example: a level edge from clip x -0.5 to 0.5 runs from 0.25 to 0.75, so its length is
        // 0.5. On a viewport 800 wide that makes 400 pixels, and an aspect of 2 gives a height of
        // 200.
        const int width = ToPixels(edge * static_cast<float>(GlesGraphicsObject::m_viewport.width));
        const int height = ToPixels(static_cast<float>(width) / aspect);
        m_render.SetViewport(sViewport(0, 0, width, height, 0.f, 1.f));
        innerViewport = inner->GetCamera().m_viewport;
        innerOwnViewport = inner->GetCamera().m_ownViewport;
    }

    m_render.RenderBegin(0x00000000, texture);
    if (inner != nullptr) {
        // The inner camera draws into the part of the target the picture
        // takes (applying a camera sets its viewport).
        const sViewport& vp = m_render.GetViewport();
        // An empty viewport is not handed over; the inner camera then keeps its own settings.
        if (vp.width != 0 && vp.height != 0) {
            inner->GetCamera().m_viewport = vp;
            inner->GetCamera().m_ownViewport = true;
        }
    }

    m_list.clear();
    m_collecting = true;
    host->Render(this, m_list, g->GetCurrentCamera());
    m_collecting = false;
    // Runs after the children are drawn and before EndPicture closes the target.
    cGameObject::Render();

    if (inner != nullptr) {
        inner->GetCamera().m_viewport = innerViewport;
        inner->GetCamera().m_ownViewport = innerOwnViewport;
    }
    m_render.EndPicture(texture, remembered);

    // Matches the push above; no path between the two returns early.
    cRenderTargetRender::PopTargets(extra);
}

void cGameCameraScreen::RenderPlain()
{
    cGraphics* g = scene_graphics::Device();
    iSceneHost* host = GetSceneHost();
    if (g == nullptr || host == nullptr)
        return;
    cCamera* remembered = g->GetCurrentCamera();
    const sViewport saved = GlesGraphicsObject::m_viewport;

    // The whole sub-scene lands at the depth of the object.
    const cVector3d position = geometry().GetWorldMatrix().GetTranslation();
    const cVector4d at = cVector4d(position, 1.f) * g->GetViewProjMatrix();
    sViewport flat = saved;
    // With both ends of the range equal, every depth in the sub-scene maps to this one value.
    flat.minZ = at.z;
    flat.maxZ = at.z;

    cGameCameraEx* inner = GetInnerCamera();
    cCamera innerSaved;
    if (inner != nullptr) {
        const cBoundingBox& box = geometry().GetWorldBBox();
        const float aspect = (box.max.x - box.min.x) / (box.max.y - box.min.y);
        if (!CheckAspect(aspect))
            return;
        // A full copy, because the aspect, clip rectangle and viewport set below all change the
        // inner camera. No state has been touched before this point, so the return above needs no
        // cleanup.
        innerSaved = inner->GetCamera();
        inner->properties().SetVariable("aspect", FloatText(aspect));

        // The box's rectangle on screen, in pixels from the top left.
        const cMatrix4x4 m = remembered != nullptr ? remembered->GetViewProjection() : cMatrix4x4::Identity;
        const cVector3d lo = Project(box.min, m);
        const cVector3d hi = Project(box.max, m);
        const float W = static_cast<float>(saved.width);
        const float H = static_cast<float>(saved.height);
        const int xA = static_cast<int>(Unit(lo.x) * W);
        // Pixel rows count downwards while clip y points up, hence the flip: the box's lower edge
        // gives yA, normally the larger number, and its upper edge yB.
        const int yA = static_cast<int>((1.f - Unit(lo.y)) * H);
        const int xB = static_cast<int>(Unit(hi.x) * W);
        const int yB = static_cast<int>((1.f - Unit(hi.y)) * H);

        // Maps the inner camera's whole picture onto that rectangle.
        cMatrix4x4 post;
        // Example: W = 800, xA = 400, xB = 800 give the scale 0.5 and the shift 1200 / 800 - 1 =
        // 0.5, so clip x -1 goes to 0 (pixel 400) and 1 stays at 1 (pixel 800). The y terms do the
        // same with the sign turned.
        post(0, 0) = W > 0.f ? float(xB - xA) / W : 0.f;
        post(1, 1) = H > 0.f ? float(yA - yB) / H : 0.f;
        post(3, 0) = W > 0.f ? float(xA + xB) / W - 1.f : 0.f;
        post(3, 1) = H > 0.f ? 1.f - float(yA + yB) / H : 0.f;
        inner->SetPostMultiplier(post);

        sRect clip;
        // Keeps the clip inside the viewport when the box reaches past the screen; yB is the top
        // because rows count downwards.
        clip.left = std::clamp(xA, 0, saved.width);
        clip.top = std::clamp(yB, 0, saved.height);
        clip.right = std::clamp(xB, 0, saved.width);
        clip.bottom = std::clamp(yA, 0, saved.height);
        inner->GetCamera().SetClipRect(true, clip);
        // Applying the inner camera must keep the flattened depth range.
        inner->GetCamera().m_viewport = flat;
        inner->GetCamera().m_ownViewport = true;
    }
    g->SetViewport(flat);

    m_list.clear();
    m_collecting = true;
    host->Render(this, m_list, remembered);
    m_collecting = false;

    if (inner != nullptr) {
        // Undoes the projection, clip rectangle and viewport in one assignment. The post matrix
        // lives in the object, not in the camera, and so is reset separately.
        inner->GetCamera() = innerSaved;
        inner->SetPostMultiplier(cMatrix4x4::Identity);
        g->EnableScissor(false);
    }
    g->SetViewport(saved);
    // Applied again only if the sub-scene left another camera current.
    if (remembered != nullptr && g->GetCurrentCamera() != remembered)
        remembered->ApplyCamera();
}
