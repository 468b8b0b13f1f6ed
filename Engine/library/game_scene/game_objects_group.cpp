#include "game_objects_group.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "game_object.h"
#include "log.h"

cGameObjectsGroup::cGameObjectsGroup(cGameObject* owner) : m_owner(owner) { }

cGameObjectsGroup::~cGameObjectsGroup() { DeleteChildren(); }

bool cGameObjectsGroup::Contains(const cGameObject* child) const { return IndexOf(child) != npos; }

std::size_t cGameObjectsGroup::IndexOf(const cGameObject* child) const
{
    // From both ends towards the middle: children leave from the front (a
    // list moved elsewhere in order) or from the back (a deletion, the last
    // child first), and either way are found at once.
    const std::size_t n = m_children.size();
    for (std::size_t front = 0, back = n; front < back;) {
        if (m_children[--back] == child)
            return back;
        if (front < back && m_children[front] == child)
            return front;
        ++front;
    }
    return npos;
}

void cGameObjectsGroup::SetOwner(cGameObject* new_parent, bool keep_world)
{
    if (new_parent == m_parent)
        return;
    // A parent inside the object's own subtree would close a loop.
    for (const cGameObject* p = new_parent; p != nullptr; p = p->GetParent()) {
        if (p == m_owner) {
            LOG_ERROR("cannot move \"%s\" below \"%s\": it lies in the object's own subtree",
                      m_owner->GetName().c_str(), new_parent->GetName().c_str());
            return;
        }
    }
    cGameObjectGeometry& geometry = m_owner->geometry();
    const cMatrix4x4 world = keep_world ? geometry.GetCurrentWorld() : cMatrix4x4::Identity;

    if (m_parent != nullptr) {
        if (m_listed) {
            cGameObjectsGroup& siblings = m_parent->m_children;
            const std::size_t at = siblings.IndexOf(m_owner);
            if (at != npos) {
                siblings.m_children.erase(siblings.m_children.begin() + static_cast<std::ptrdiff_t>(at));
                siblings.MarkChanged();
            }
            m_listed = false;
        }
        geometry.SetParentGeometry(nullptr);
        geometry.MarkMatrixChanged();
        geometry.MarkColorChanged();
    }
    m_parent = new_parent;
    if (m_parent != nullptr) {
        // A child is listed by its parent alone, and only once: it cannot be
        // in the new parent's list already.
        cGameObjectsGroup& group = m_parent->m_children;
        group.MarkChanged();
        group.m_children.push_back(m_owner);
        m_listed = true;
        geometry.SetParentGeometry(&m_parent->geometry());
        geometry.MarkMatrixChanged();
        geometry.MarkColorChanged();
    }
    if (keep_world)
        geometry.SetMatrix(world);
    geometry.MarkMatrixChanged();
    m_owner->OnParentChanged();
}

void cGameObjectsGroup::SetSortOrder(cGameObject* child, bool to_front)
{
    const std::size_t at = IndexOf(child);
    if (at == npos)
        return;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at));
    if (to_front)
        m_children.insert(m_children.begin(), child);
    else
        m_children.push_back(child);
    MarkChanged();
}

cGameObject* cGameObjectsGroup::FindChild(const std::string& name) const
{
    for (cGameObject* child : m_children)
        if (child->GetName() == name)
            return child;
    return nullptr;
}

cGameObject* cGameObjectsGroup::FindChildRec(const std::string& name) const
{
    for (cGameObject* child : m_children) {
        if (child->GetName() == name)
            return child;
        if (cGameObject* found = child->children().FindChildRec(name))
            return found;
    }
    return nullptr;
}

cGameObject* cGameObjectsGroup::FindChildEx(const std::string& path) const
{
    // Iterative: a path may be long, and each step only goes one level down.
    const cGameObjectsGroup* group = this;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type slash = path.find('/', start);
        const std::string head = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        cGameObject* child = group->FindChild(head);
        if (child == nullptr)
            return nullptr;
        if (slash == std::string::npos || slash + 1 == path.size())
            return child;
        group = &child->children();
        start = slash + 1;
    }
}

namespace {

std::string Numbered(const std::string& name, int i)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%i", i);
    return name + digits;
}

}  // namespace

void cGameObjectsGroup::FindChildren(std::vector<cGameObject*>& out, const std::string& name, int first) const
{
    for (int i = first;; ++i) {
        cGameObject* child = FindChild(Numbered(name, i));
        if (child == nullptr)
            return;
        out.push_back(child);
        if (i == INT_MAX)
            return;
    }
}

void cGameObjectsGroup::FindChildrenRec(std::vector<cGameObject*>& out, const std::string& name, int first) const
{
    for (int i = first;; ++i) {
        cGameObject* child = FindChildRec(Numbered(name, i));
        if (child == nullptr)
            return;
        out.push_back(child);
        if (i == INT_MAX)
            return;
    }
}

namespace {

void CollectByProperty(const cGameObjectsGroup& group, std::vector<cGameObject*>& out, int id,
                       const std::string& value)
{
    for (std::size_t i = 0; i < group.size(); ++i) {
        cGameObject* child = group[i];
        std::string text;
        child->properties().GetVariable(id, text);
        if (text == value)
            out.push_back(child);
        CollectByProperty(child->children(), out, id, value);
    }
}

}  // namespace

void cGameObjectsGroup::FindObjectsRec(std::vector<cGameObject*>& out, const std::string& word,
                                       const std::string& value) const
{
    CollectByProperty(*this, out, cGameObject::getNameId(word), value);
}

cGameObject* cGameObjectsGroup::FindObject(const std::string& word, const std::string& value) const
{
    const int id = cGameObject::getNameId(word);
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        cGameObject* child = m_children[i];
        std::string text;
        child->properties().GetVariable(id, text);
        if (text == value)
            return child;
    }
    return nullptr;
}

cGameObject* cGameObjectsGroup::TakeOut(std::size_t index)
{
    if (index >= m_children.size())
        return nullptr;
    cGameObject* child = m_children[index];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    child->m_children.m_listed = false;
    return child;
}

void cGameObjectsGroup::DeleteChildren()
{
    while (!m_children.empty()) {
        cGameObject* last = m_children.back();
        if (last->m_destroying) {
            // Its own deletion is under way further up the stack (a handler
            // of its "on_delete" deleted this object): finish it here; the
            // suspended deletion notices and stops.
            delete last;
        } else {
            last->Destroy();
        }
    }
}
