/*
 * Applies the game_config resource at startup and chooses the localization pack. Initialize walks
 * the children of the root in document order and gives each known element to a loader, which reads
 * its attributes and passes them on to the text, font, cursor or settings singleton. Missing
 * attributes fall back to defaults, while a missing config aborts.
 */
#include "framework_utils.h"

#include <sys/stat.h>

#include "file.h"
#include "cursor.h"
#include "framework_hooks.h"
#include "game_variables.h"
#include "graphics_text.h"
#include "log.h"
#include "property.h"
#include "resource_manager.h"
#include "text_manager.h"
#include "utils.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

// The fallback stands in for a missing attribute only; one that is present but empty gives an
// empty string.
std::string Attribute(const cXmlNode* node, const char* name, const char* fallback = "")
{
    const cXmlNode* a = node->find_attrib(name);
    return a != nullptr ? a->value : std::string(fallback);
}

bool BoolAttribute(const cXmlNode* node, const char* name)
{
    // Preset, so false is the answer whenever FromText leaves the value untouched.
    bool value = false;
    property_text::FromText(Attribute(node, name), value);
    return value;
}

int IntAttribute(const cXmlNode* node, const char* name)
{
    int value = 0;
    property_text::FromText(Attribute(node, name), value);
    return value;
}

// Up to three numbers separated by blanks; the ones missing stay 0.
cVector3d ParseOffset(const std::string& text)
{
    float xyz[3] = {0.f, 0.f, 0.f};
    const char* p = text.c_str();
    for (float& v : xyz) {
        char* end = nullptr;
        const double d = utils::StrToDoubleC(p, &end);
        // An unmoved end pointer means no number could be read here, so "4 -2" gives (4, -2, 0)
        // and "4 x 9" gives (4, 0, 0).
        if (end == p)
            break;
        v = static_cast<float>(d);
        p = end;
    }
    return cVector3d(xyz[0], xyz[1], xyz[2]);
}

void LoadTexts(const cXmlNode* element, const std::string& tags)
{
    for (const cXmlNode* text = element->first_child(); text != nullptr; text = text->next()) {
        if (text->name != "text")
            continue;
        const std::string name = Attribute(text, "name");
        res_ptr<cXmlResource> xml(name);
        // A text file that fails is logged and the loop goes on, so the other files are still
        // loaded.
        if (!Singletone<cTextManager>::instance()->add_texts_xml(xml, tags))
            LOG_ERROR("Error loading TextManager from \"%s\"", name.c_str());
    }
}

void LoadTextSwitches(const cXmlNode* element)
{
    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    // Both switches are written each time: an element without the attribute turns its switch off
    // rather than leaving it alone.
    text->SetInvertHorizontal(BoolAttribute(element, "invert_horizontal"));
    text->SetSkipWrap(BoolAttribute(element, "skip_wrap"));
}

void LoadAppStore(const cXmlNode* element)
{
    LOG_MESSAGE("Setting AppStore vars...");
    PropertyCollection& settings = Singletone<cGameVariables>::instance()->m_properties;
    // The values are kept as text, so the two flags default to the word "false" and not to a bool.
    settings.Set("app_link", Attribute(element, "link"));
    settings.Set("app_enabled", Attribute(element, "enabled", "false"));
    settings.Set("app_visible", Attribute(element, "visible", "false"));
}

void LoadFonts(const cXmlNode* element)
{
    cGraphicsText* text = Singletone<cGraphicsText>::instance();
    for (const cXmlNode* font = element->first_child(); font != nullptr; font = font->next()) {
        if (font->name != "font")
            continue;
        // A font without an id gets 0. The font is added before its filter is set, because the
        // filter is addressed by the same id.
        const int id = IntAttribute(font, "id");
        text->AddFont(id, Attribute(font, "name"));
        text->SetFontFilter(id, BoolAttribute(font, "no_filter"));
    }
}

void LoadCursors(const cXmlNode* element)
{
    cCursor* cursors = Singletone<cCursor>::instance();
    for (const cXmlNode* cursor = element->first_child(); cursor != nullptr; cursor = cursor->next()) {
        if (cursor->name != "cursor")
            continue;
        const std::string name = Attribute(cursor, "name");
        cursors->add_cursor(name, Attribute(cursor, "model"));
        const std::string offset = Attribute(cursor, "offset");
        // No offset is recorded when the attribute is missing or empty, which differs from
        // recording a zero one.
        if (!offset.empty())
            cursors->add_cursor_offset(name, ParseOffset(offset));
    }
}

// A file or folder at the path, or at the path with the pack extension, as
// the resource manager would mount it.
bool PackExists(const std::string& path)
{
    const cResourceManager* manager = Singletone<cResourceManager>::instance();
    for (const std::string& candidate : {path, manager->GetPackFileNameWithExt(path)}) {
        struct stat info;
        // Success of stat is enough: the pack is not opened, so its content is not checked here.
        if (stat(manager->ResolvePath(candidate).c_str(), &info) == 0)
            return true;
    }
    return false;
}

}  // namespace

namespace framework_utils {

void Initialize(const std::string& tags)
{
    // The nodes visited below belong to this resource, so it has to stay held until the loop ends.
    res_ptr<cXmlResource> config("game_config");
    if (!config) {
        LOG_ABORT("game_config.xml is missing!");
        return;
    }
    // Elements with other names are passed over, and a repeated element is applied again.
    for (const cXmlNode* element = config->root()->first_child(); element != nullptr; element = element->next()) {
        if (element->name == "texts")
            LoadTexts(element, tags);
        else if (element->name == "config")
            LoadTextSwitches(element);
        else if (element->name == "appstore")
            LoadAppStore(element);
        else if (element->name == "fonts")
            LoadFonts(element);
        else if (element->name == "cursors")
            LoadCursors(element);
    }
    LOG_MESSAGE("Engine is initialized.");
}

}  // namespace framework_utils

std::string GetCurrentLocalizationFilename(const std::string& base)
{
    const std::string code = GetCurrentLocalization();
    const std::string own = base + "localization." + code;
    // An empty code would give a name ending in a bare dot, so it goes straight to English. With
    // base "data/" and code "fr" the candidate is "data/localization.fr".
    if (!code.empty() && PackExists(own))
        return own;
    const std::string english = base + "localization.en";
    if (PackExists(english)) {
        // The current language is changed too, so that it agrees with the pack that is really
        // used.
        SetCurrentLocalization("en");
        return english;
    }
    // The last resort is returned without a look at whether it exists, so the caller has to cope
    // with a missing pack.
    return base + "localization";
}
