#pragma once
// cGameObjectsGroup: one object's place in the scene tree: its parent and
// its ordered list of owned children, with the searches by name, numbered
// name, "/" path and property value.  Name comparisons are exact and
// case-sensitive.
//
// Walks over the children (update, input, drawing) remember the list's
// change count when they start and stop as soon as it moved: every child
// added, removed or moved within the list counts as a change.
#include <cstddef>
#include <string>
#include <vector>

class cGameObject;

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
    const std::vector<cGameObject*>& GetChildren() const { return m_children; }
    std::size_t size() const { return m_children.size(); }
    bool empty() const { return m_children.empty(); }
    cGameObject* operator[](std::size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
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

    cGameObject* m_parent = nullptr;
    cGameObject* m_owner;
    std::vector<cGameObject*> m_children;
    unsigned m_changes = 0;
    // Whether the owner is in its parent's list (it is not once taken out).
    bool m_listed = false;
};
