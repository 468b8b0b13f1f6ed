/*
 * Ties the cloud check box of the options form to the cloud setting: one function prepares the
 * form, the other handles a click.
 */
#include "options_form_setup.h"

#include "cloud_api.h"
#include "game_message_box.h"
#include "game_object.h"
#include "text_manager.h"

namespace {

// The mark is read from the cloud object, never worked out from the box's own state.
void ShowOption(cGameObject* box, const iCloudAPI* cloud)
{
    if (box != nullptr)
        box->properties().SetVariable("checked", cloud->IsCloudEnabled() ? "true" : "false");
}

}  // namespace

void PrepareOptionsForm(cGameObject* options, const cCallback<cGameObject*>& onCloudBox)
{
    if (options == nullptr)
        return;
    const iCloudAPI* cloud = Singletone<iCloudAPI>::instance();
    if (cGameObject* box = options->children().FindChildRec("icloud")) {
        ShowOption(box, cloud);
        box->SetAction("on_click", onCloudBox);
        box->SetVisible(cloud->IsCloudEnabled());
        if (cGameObject* text = options->children().FindChildRec("text_icloud"))
            text->SetVisible(cloud->IsCloudEnabled());
    }
    if (cGameObject* reset = options->children().FindChildRec("reset"))
        reset->SetVisible(false);
}

void ToggleCloudOption(cGameObject* box)
{
    iCloudAPI* cloud = Singletone<iCloudAPI>::instance();
    if (iCloudAPI::IsCloudSupported())
        cloud->SetCloudEnable(!cloud->IsCloudEnabled());
    else
        cGameMessageBox::Show(L"", Singletone<cTextManager>::instance()->get_text("not_supported"));
    // Runs after both branches, so where the cloud is not supported the mark still shows the
    // unchanged setting.
    ShowOption(box, cloud);
}
