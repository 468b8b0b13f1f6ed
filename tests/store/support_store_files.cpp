/*
 * Builds the store's resource files in memory, as pairs of file name and content. Small helpers
 * assemble the XML scenes from strings, a text model supplies the hit boxes and motions, and
 * StoreFixtureFiles compiles that model and gathers everything into one list. The scenes refer to
 * the model's parts by name, so a shape or motion renamed in one place must be renamed in the
 * other.
 */
#include "support_store_files.h"

#include "gscene_writer.h"

namespace {

// A motion, the hit boxes of the pictures, the bar, its buttons, the bank
// and the small screens' page and view.
const char kModel[] = R"(
motion move
keytimes 0 1
position 0 0 0  0 4 0
motion glow                     # what moving objects play: colour only
keytimes 0 1
color 1 1 1 1  1 1 1 0.5
collision box polygon
  point -40 -40 0
  point 40 -40 0
  point 40 40 0
  point -40 40 0
collision bar polygon
  point -60 -12 0
  point 60 -12 0
  point 60 12 0
  point -60 12 0
collision button polygon
  point -10 -10 0
  point 10 -10 0
  point 10 10 0
  point -10 10 0
collision bank polygon
  point -400 -30 0
  point 400 -30 0
  point 400 30 0
  point -400 30 0
collision page polygon
  point -400 -600 0
  point 400 -600 0
  point 400 200 0
  point -400 200 0
collision view polygon
  point -400 -200 0
  point 400 -200 0
  point 400 200 0
  point -400 200 0
)";

// Nine numbers of an identity matrix, then the position. The leading space lets the result be
// appended straight after another attribute.
std::string At(float x, float y, float z = 0.f)
{
    return " local=\"1 0 0 0 1 0 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
           "\"";
}

// The loop attribute is written only when asked for; the length is in the same unit as the
// fixture's time constants.
std::string Motion(const char* name, float length, bool loop = false)
{
    return std::string("<add_motion name=\"") + name + "\" first=\"0\" last=\"1\" length=\"" + std::to_string(length) +
           "\"" + (loop ? " loop=\"1\"" : "") + "/>";
}

// Six places 20 apart run from x = -50 to 50, inside the bar's hit box of -60 to 60. The buttons
// at -80 and 80 are 20 wide, so they begin at 70 and never overlap the bar.
std::string BarScene()
{
    std::string places;
    for (int j = 0; j < 6; ++j)
        places += "<object name=\"star_" + std::to_string(j) + "\"" + At(-50.f + 20.f * j, 0.f) + "/>";
    return "<bar_stars><object name=\"bar\" collision=\"store.bar\"><button name=\"minus\" collision=\"store.button\"" +
           At(-80.f, 0.f) + "/><button name=\"plus\" collision=\"store.button\"" + At(80.f, 0.f) + "/>" + places +
           "</object><object name=\"hilight_parent\" motion=\"store.move\">" + Motion("hilight", 1.f, true) +
           "</object><object name=\"star_active\" motion=\"store.glow\">" + Motion("effect", kEffectTime) +
           "<object name=\"star\"/></object><object name=\"opening_parent\" motion=\"store.move\">" +
           Motion("opening", kOpeningTime) + "</object><object name=\"landing_parent\" motion=\"store.move\">" +
           Motion("landing", kLandingTime) + "</object></bar_stars>";
}

// The bar sits 80 below the item's centre. With a half height of 12 it spans -92 to -68, clear of
// the item's own box, which ends at -40, so a point hits one or the other.
std::string ItemScene(const std::string& key, float x, float y = 100.f)
{
    std::string looks;
    for (int n = 0; n <= 4; ++n)
        looks += "<object name=\"lev_" + std::to_string(n) + "\"/>";
    return "<object name=\"item_" + key + "\"" + At(x, y) + " motion=\"store.move\">" +
           Motion("show_selection", 0.1f) + Motion("hide_selection", 0.1f) +
           "<object name=\"box\"><object name=\"box\" collision=\"store.box\"/></object>" + looks +
           "<object name=\"bar\"" + At(0.f, -80.f) + "/></object>";
}

std::string StoreScene()
{
    std::string bank;
    for (int n = 0; n < 8; ++n)
        bank += "<object name=\"star" + std::to_string(n) + "\"" + At(-350.f + 100.f * n, 0.f) + "/>";
    // The blue item's y of -400 lies below the view, which ends at -200, but inside the page,
    // which reaches down to -600. The other two stand at the default 100, within the view. The
    // bank's eight places run from x = -350 to 350 in a hit box of -400 to 400.
    return "<store_totem_anim>" + ItemScene("red_totem", -300.f) + ItemScene("dynamite_bonus", 0.f) +
           ItemScene("blue_totem", 300.f, -400.f) + "<object name=\"stars\" collision=\"store.bank\"" + At(0.f, -300.f) +
           ">" + bank +
           "</object><button name=\"next\"/><button name=\"menu\"/><object name=\"description\"/>"
           "<object name=\"scroll\"><object name=\"panel\" collision=\"store.page\"/></object>"
           "<object name=\"panel_view\" collision=\"store.view\"/></store_totem_anim>";
}

const char kStoreWindow[] = R"(<store_window>
  <object name="star"/>
  <object name="star_parent" motion="store.glow">
    <add_motion name="star_appear" first="0" last="1" length="0.3"/>
    <add_motion name="star_shrink" first="0" last="1" length="0.5"/>
  </object>
  <object name="raising_star" motion="store.glow">
    <add_motion name="star_appear" first="0" last="1" length="0.3"/>
  </object>
</store_window>)";

// Each bonus is the key of an item in the store scene, where the object's name is the same key
// after "item_". A new item needs an entry in both.
const char kCity[] = R"(<city>
  <building name="forge" bonus="dynamite_bonus"/>
  <building name="shrine" bonus="red_totem"/>
  <building name="well" bonus="blue_totem"/>
</city>)";

// The root element carries the hint's own name, which is also the stem of its file name below.
std::string HintScene(const std::string& name)
{
    return "<" + name + "><object name=\"window\"/><object name=\"text\"/></" + name + ">";
}

}  // namespace

bool StoreFixtureFiles(std::vector<std::pair<std::string, std::string>>& files, std::string* error)
{
    // Cleared before the compile, so a failure leaves the list empty and the compiler's message in
    // error.
    files.clear();
    std::vector<uint8_t> model;
    if (!CompileModelDescription(kModel, model, error))
        return false;
    // The scenes write "store.bar" or "store.move", the prefix being this file's stem. The model
    // is binary, so it is copied by its range and zero bytes inside it survive.
    files.emplace_back("store.gscene", std::string(model.begin(), model.end()));
    files.emplace_back("bar_stars.rscene", BarScene());
    files.emplace_back("store_totem_anim.rscene", StoreScene());
    files.emplace_back("store_window.rscene", kStoreWindow);
    files.emplace_back("store_description_window.rscene",
                       "<store_description_window><object name=\"text_title\"/><object name=\"text\"/>"
                       "</store_description_window>");
    files.emplace_back("mb_yn.rscene",
                       "<mb_yn><object name=\"window_profile_small\"><object name=\"text_title\"/>"
                       "<object name=\"text_window\"/><button name=\"yes\"/><button name=\"no\"/></object></mb_yn>");
    for (const char* hint : {"tutor_up", "tutor_down_left", "tutor_up_right"})
        files.emplace_back(std::string(hint) + ".rscene", HintScene(hint));
    files.emplace_back("city_data.xml", kCity);
    return true;
}
