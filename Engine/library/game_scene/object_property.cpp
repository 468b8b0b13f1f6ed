#include "object_property.h"

#include <memory>
#include <vector>

#include "converter.h"
#include "game_object.h"

int ObjectPropertyCustomHandler::OnSetUnregisteredProperty(int, const std::string&) { return 0; }
int ObjectPropertyCustomHandler::OnGetUnregisteredProperty(int, std::string&) { return 0; }
ObjectPropertyCustomHandler::~ObjectPropertyCustomHandler() = default;

cObjectProperty::cObjectProperty(cGameObject* owner) : m_owner(owner) { }

cObjectProperty::~cObjectProperty() = default;

namespace {

// The id's holder, shared so that it outlives a call that re-binds the word.
PropertyCollection::ValuePtr FindHolder(const PropertyCollection& values, int id)
{
    const PropertyCollection::ValueMap::const_iterator it = values.GetValues().find(id);
    return it == values.GetValues().end() ? PropertyCollection::ValuePtr() : it->second;
}

}  // namespace

void cObjectProperty::SetVariable(int id, const std::string& text)
{
    if (const PropertyCollection::ValuePtr holder = FindHolder(m_values, id)) {
        holder->Set(text);
        return;
    }
    // An unbound word: the owner's hooks first.  An entry without a holder
    // counts as unbound, so such a word still reaches the hooks.
    if (m_owner != nullptr && m_owner->OnSetUnregisteredProperty(id, text) != 0)
        return;
    m_values.Entry(id) = std::make_shared<PropertyValueStore>(text);
}

void cObjectProperty::SetVariable(const std::string& word, const std::string& text)
{
    SetVariable(PropertyCollection::getNameId(word), text);
}

void cObjectProperty::SetVariable(const std::string& word, const char* text)
{
    SetVariable(PropertyCollection::getNameId(word), text != nullptr ? std::string(text) : std::string());
}

void cObjectProperty::SetVariable(const std::string& word, const std::wstring& text)
{
    std::string utf8;
    converter::convert(text, utf8);
    SetVariable(PropertyCollection::getNameId(word), utf8);
}

void cObjectProperty::GetVariable(int id, std::string& text) const
{
    if (const PropertyCollection::ValuePtr holder = FindHolder(m_values, id)) {
        holder->Get(text);
        return;
    }
    // Nothing is entered for a word nobody knows: a later set of it must
    // still reach the hooks.
    if (m_owner != nullptr)
        m_owner->OnGetUnregisteredProperty(id, text);
}

void cObjectProperty::GetVariable(const std::string& word, std::string& text) const
{
    GetVariable(PropertyCollection::getNameId(word), text);
}

void cObjectProperty::SetEnable(bool enabled)
{
    m_enabled = enabled;
    if (m_owner != nullptr)
        m_owner->OnEnableUpdate();
}

// ---------------------------------------------------------------------------
// Setting a word over a subtree
// ---------------------------------------------------------------------------

namespace {

// Parent before children, children in list order.  A setter may change the
// tree: every child that was there when its parent's turn came is visited
// unless it was deleted or moved away meanwhile.
void SetRec(cGameObject* object, const std::string* objectName, int id, const std::string& text)
{
    cGameObject::cLifeGuard life(object);
    if (objectName == nullptr || object->GetName() == *objectName) {
        object->properties().SetVariable(id, text);
        if (!life)
            return;
    }
    std::vector<std::unique_ptr<cGameObject::cLifeGuard>> children;
    children.reserve(object->children().size());
    for (cGameObject* child : object->children().GetChildren())
        children.emplace_back(new cGameObject::cLifeGuard(child));
    for (const auto& child : children) {
        if (child->get() == nullptr || child->get()->GetParent() != object)
            continue;
        SetRec(child->get(), objectName, id, text);
        if (!life)
            return;
    }
}

void SetRecChecked(cGameObject* root, const std::string* objectName, const std::string& word,
                   const std::string& text)
{
    if (root == nullptr)
        return;
    SetRec(root, objectName, PropertyCollection::getNameId(word), text);
}

std::string ToUtf8(const std::wstring& text)
{
    std::string utf8;
    converter::convert(text, utf8);
    return utf8;
}

}  // namespace

void SetVariableRec(cGameObject* root, const std::string& word, const std::string& value)
{
    SetRecChecked(root, nullptr, word, value);
}

void SetVariableRec(cGameObject* root, const std::string& word, const char* value)
{
    SetRecChecked(root, nullptr, word, value != nullptr ? std::string(value) : std::string());
}

void SetVariableRec(cGameObject* root, const std::string& word, const std::wstring& value)
{
    SetRecChecked(root, nullptr, word, ToUtf8(value));
}

void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const std::string& value)
{
    SetRecChecked(root, &objectName, word, value);
}

void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const char* value)
{
    SetRecChecked(root, &objectName, word, value != nullptr ? std::string(value) : std::string());
}

void SetVariableRec(cGameObject* root, const std::string& objectName, const std::string& word,
                    const std::wstring& value)
{
    SetRecChecked(root, &objectName, word, ToUtf8(value));
}
