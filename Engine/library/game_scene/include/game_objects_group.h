#pragma once
// cGameObjectsGroup: one object's place in the scene tree: its parent and
// its ordered list of owned children, with the searches by name, numbered
// name, "/" path and property value.  Name comparisons are exact and
// case-sensitive.
//
// Walks over the children (update, input, drawing) remember the list's
// change count when they start and stop as soon as it moved: every child
// added, removed or moved within the list counts as a change.
//
// A child leaves its list in constant time from either end (a whole list
// moved elsewhere in order, or deleted the last child first), so moving or
// deleting every child stays linear in their number.
#include <cstddef>
#include <string>
#include <vector>

class cGameObject;

// A read-only view of a child list, valid until the list next changes:
//
//     for (cGameObject* child : object->children().GetChildren()) ...
//     std::vector<cGameObject*> copy = object->children().GetChildren().Copy();
class cGameObjectList {
public:
    using const_iterator = cGameObject* const*;
    cGameObjectList(const_iterator first, const_iterator last) : m_first(first), m_last(last) { }
    const_iterator begin() const { return m_first; }
    const_iterator end() const { return m_last; }
    std::size_t size() const { return static_cast<std::size_t>(m_last - m_first); }
    bool empty() const { return m_first == m_last; }
    cGameObject* operator[](std::size_t i) const { return m_first[i]; }
    cGameObject* front() const { return *m_first; }
    cGameObject* back() const { return m_last[-1]; }
    // A copy that stays as it is while the list changes.
    std::vector<cGameObject*> Copy() const { return std::vector<cGameObject*>(m_first, m_last); }

private:
    const_iterator m_first;
    const_iterator m_last;
};

class cGameObjectsGroup {
public:
    explicit cGameObjectsGroup(cGameObject* owner);
    ~cGameObjectsGroup();
    cGameObjectsGroup(const cGameObjectsGroup&) = delete;
    cGameObjectsGroup& operator=(const cGameObjectsGroup&) = delete;

    // Changes the parent (null detaches): the object leaves its parent's
    // list and becomes the new parent's last child.  With keep_world the
    // object keeps its world placement (its local matrix is recomputed
    // under the new parent), otherwise it keeps its local matrix and moves
    // with the new parent.  Calls the object's OnParentChanged().  The same
    // parent changes nothing; a parent inside the object's own subtree (or
    // the object itself) is refused with an error.
    void SetOwner(cGameObject* new_parent, bool keep_world);
    // Moves a child to the front or the back of the list.
    void SetSortOrder(cGameObject* child, bool to_front);

    // The first direct child with exactly that name, or null.
    cGameObject* FindChild(const std::string& name) const;
    // The first match in depth-first order (the owner itself not compared).
    cGameObject* FindChildRec(const std::string& name) const;
    // Follows a "/"-separated path of child names: the first child named
    // like the head, then the rest below it (a later child of the same name
    // is not tried).  A trailing "/" changes nothing.
    cGameObject* FindChildEx(const std::string& path) const;
    // Appends the children name+first, name+(first+1), ... ("%i"), up to
    // the first number missing (`out` is not cleared).
    void FindChildren(std::vector<cGameObject*>& out, const std::string& name, int first) const;
    void FindChildrenRec(std::vector<cGameObject*>& out, const std::string& name, int first) const;
    // Appends every descendant (parents first) whose property `word` reads
    // as `value` (a word never set reads as the empty text).
    void FindObjectsRec(std::vector<cGameObject*>& out, const std::string& word,
                        const std::string& value) const;
    // The first direct child whose property reads as `value`, or null.
    cGameObject* FindObject(const std::string& word, const std::string& value) const;

    cGameObject* GetParent() const { return m_parent; }
    cGameObject* GetOwner() const { return m_owner; }
    cGameObjectList GetChildren() const { return cGameObjectList(Data(), Data() + size()); }
    std::size_t size() const { return m_slots.size() - m_head; }
    bool empty() const { return size() == 0; }
    cGameObject* operator[](std::size_t i) const { return i < size() ? m_slots[m_head + i] : nullptr; }
    bool Contains(const cGameObject* child) const;
    // The place of a direct child in the list, or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t IndexOf(const cGameObject* child) const;

    // The change count of the list (see the top of the file).
    unsigned GetChangeCount() const { return m_changes; }
    void MarkChanged() { ++m_changes; }

private:
    friend class cGameObject;
    // Takes the child at `index` out of the list without counting a change
    // (the walk that deletes it goes on at the same index); its parent link
    // stays until it leaves in its destructor.
    cGameObject* TakeOut(std::size_t index);
    // Deletes the children, the last one first.
    void DeleteChildren();

    cGameObject* const* Data() const { return m_slots.data() + m_head; }
    // List operations on the live part of m_slots.
    void Erase(std::size_t index);
    void PushBack(cGameObject* child);
    void PushFront(cGameObject* child);

    cGameObject* m_parent = nullptr;
    cGameObject* m_owner;
    // The children are m_slots[m_head...]; the slots before m_head are free
    // room left by children that left from the front.
    std::vector<cGameObject*> m_slots;
    std::size_t m_head = 0;
    unsigned m_changes = 0;
    // Whether the owner is in its parent's list (it is not once taken out).
    bool m_listed = false;
};
