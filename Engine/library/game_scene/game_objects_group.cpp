/*
 * Holds an object's place in the tree: its parent, and the ordered list of its children, which are
 * deleted along with the group. SetOwner links both sides, taking the object out of the old
 * parent's list, appending it to the new one and rewiring the geometry. The list is a vector that
 * may have free slots at its front, with m_head marking the first child, so removal near either
 * end moves few pointers. Searches by name, path, numbered name or property follow the list order.
 */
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
    cGameObject* const* list = Data();
    const std::size_t n = size();
    for (std::size_t front = 0, back = n; front < back;) {
        if (list[--back] == child)
            return back;
        // The bounds test keeps a middle child from being compared twice: three children are tried
        // in the order 2, 0, 1.
        if (front < back && list[front] == child)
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
        // The walk starts at new_parent itself, so making an object its own parent is refused as
        // well.
        if (p == m_owner) {
            LOG_ERROR("cannot move \"%s\" below \"%s\": it lies in the object's own subtree",
                      m_owner->GetName().c_str(), new_parent->GetName().c_str());
            return;
        }
    }
    cGameObjectGeometry& geometry = m_owner->geometry();
    // Has to be read before the unlinking below, because GetCurrentWorld climbs the parent chain
    // that is about to be cut.
    const cMatrix4x4 world = keep_world ? geometry.GetCurrentWorld() : cMatrix4x4::Identity;

    if (m_parent != nullptr) {
        // TakeOut clears m_listed but keeps m_parent, so such an object skips the search here and
        // still has its geometry detached.
        if (m_listed) {
            cGameObjectsGroup& siblings = m_parent->m_children;
            const std::size_t at = siblings.IndexOf(m_owner);
            if (at != npos) {
                siblings.Erase(at);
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
        group.PushBack(m_owner);
        m_listed = true;
        geometry.SetParentGeometry(&m_parent->geometry());
        geometry.MarkMatrixChanged();
        geometry.MarkColorChanged();
    }
    // SetMatrix works out the local matrix against the new parent, so it must follow
    // SetParentGeometry. With plain translations, an object at world x = 12 moved below a parent
    // at x = 10 gets local x = 2.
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
    Erase(at);
    if (to_front)
        PushFront(child);
    else
        PushBack(child);
    MarkChanged();
}

void cGameObjectsGroup::Erase(std::size_t index)
{
    const std::size_t n = size();
    if (index >= n)
        return;
    // index counts from the first child, not the first slot: with m_head at 2, child 1 sits in
    // slot 3.
    const auto at = m_slots.begin() + static_cast<std::ptrdiff_t>(m_head + index);
    // The shorter side is moved. Of five children, erasing index 1 shifts child 0 up a slot and
    // advances m_head, while erasing index 3 shifts child 4 down.
    if (index < n / 2) {
        // Nearer the front: the children before it move up one slot.
        std::move_backward(m_slots.begin() + static_cast<std::ptrdiff_t>(m_head), at, at + 1);
        m_slots[m_head++] = nullptr;
    } else {
        m_slots.erase(at);
    }
    // Once no child is left, the head goes back to 0 so that the vector's whole capacity can be
    // used again.
    if (m_head == m_slots.size()) {
        m_slots.clear();
        m_head = 0;
    }
}

void cGameObjectsGroup::PushBack(cGameObject* child)
{
    // Free room at the front is taken back before the slots would grow.
    if (m_head > 0 && m_slots.size() == m_slots.capacity()) {
        // Dropping the free slots brings the size below the capacity, so the push_back that
        // follows needs no reallocation.
        m_slots.erase(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_slots.push_back(child);
}

void cGameObjectsGroup::PushFront(cGameObject* child)
{
    if (m_head > 0)
        m_slots[--m_head] = child;
    else
        m_slots.insert(m_slots.begin(), child);
}

cGameObject* cGameObjectsGroup::FindChild(const std::string& name) const
{
    for (cGameObject* child : GetChildren())
        if (child->GetName() == name)
            return child;
    return nullptr;
}

cGameObject* cGameObjectsGroup::FindChildRec(const std::string& name) const
{
    // Depth first: a match deep below the first child is returned before the second child itself
    // is looked at.
    for (cGameObject* child : GetChildren()) {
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
        // A trailing slash is ignored, so "a/b/" finds the same child as "a/b". An empty part
        // elsewhere, as in "a//b", is looked up as a child with an empty name.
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
    // The run ends at the first missing number: with "b1", "b2" and "b4" and first = 1, only two
    // children are added.
    for (int i = first;; ++i) {
        cGameObject* child = FindChild(Numbered(name, i));
        if (child == nullptr)
            return;
        out.push_back(child);
        // Leaves before ++i could overflow, which is undefined for a signed int.
        if (i == INT_MAX)
            return;
    }
}

void cGameObjectsGroup::FindChildrenRec(std::vector<cGameObject*>& out, const std::string& name, int first) const
{
    for (int i = first;; ++i) {
        // Each number is searched for from the top of the subtree, so consecutive results may lie
        // in different branches.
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
        // Declared inside the loop so that one child's value cannot carry over to the next.
        std::string text;
        child->properties().GetVariable(id, text);
        if (text == value)
            out.push_back(child);
        // Runs whether or not the child matched, so matches nested below a match are collected
        // too, parents before their descendants.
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
    for (std::size_t i = 0; i < size(); ++i) {
        cGameObject* child = (*this)[i];
        std::string text;
        child->properties().GetVariable(id, text);
        if (text == value)
            return child;
    }
    return nullptr;
}

cGameObject* cGameObjectsGroup::TakeOut(std::size_t index)
{
    if (index >= size())
        return nullptr;
    cGameObject* child = (*this)[index];
    Erase(index);
    child->m_children.m_listed = false;
    return child;
}

void cGameObjectsGroup::DeleteChildren()
{
    // The loop ends only because deleting a child takes it out of this list. The last child is
    // read afresh on each round, since a deletion may remove others as well.
    while (!empty()) {
        cGameObject* last = m_slots.back();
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
