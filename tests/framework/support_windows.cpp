/*
 * Drives the framework's windows one hand-made frame at a time. Scene XML kept in a map is written
 * to a scratch folder and loaded through the resource manager; key and button changes are then
 * queued on the shared input object, which has to be updated before a window's input step. The
 * text field and the message box pointers outlive a single test, so set-up and tear-down reset
 * them between them.
 */
#include "support_windows.h"

#include "app_settings.h"
#include "platform.h"
#include "game_main_menu.h"
#include "resource_manager.h"
#include "text_field.h"
#include "text_manager.h"

const char kOkBoxScene[] =
    "<mb_ok><object name=\"frame\"><object name=\"text_title\"/><object name=\"text_window\"/>"
    "<object name=\"ok\"/></object></mb_ok>";
const char kYesNoScene[] =
    "<mb_yn><object name=\"window_profile_small\"><object name=\"text_title\"/><object name=\"text_window\"/>"
    "<object name=\"yes\"/><object name=\"no\"/></object></mb_yn>";
const char kEditBoxScene[] =
    "<edit_box><object name=\"window_profile_small_q\"><object name=\"text_title\"/>"
    "<object name=\"text_window\"/><object name=\"edit_box\"/><object name=\"ok\"/><object name=\"cancel\"/>"
    "</object></edit_box>";

void WindowsTest::SetUp()
{
    // These go before the base set-up, so whatever it builds already finds the setting, the flag
    // and the text field in place.
    cAppSettings::Shared().Set("skip_fixed_waits", "1");
    cGameMainMenu::sm_bFirstWorkingDone = false;
    ResetTextField();
    ProfileTest::SetUp();
}

void WindowsTest::TearDown()
{
    ProfileTest::TearDown();
    ResetTextField();
    SetTextFieldObjectAccess(sTextFieldObjectAccess());
    // Static pointers outlive the fixture; left alone, they would hand this test's boxes to the
    // next one.
    cGameMessageBox::m_pMB_OK = nullptr;
    cGameMessageBox::m_pMB_YN = nullptr;
    cGameMessageBox::m_pEdit = nullptr;
}

void WindowsTest::AfterRestart() { Mount(); }

void WindowsTest::AddScene(const std::string& name, const std::string& xml) { scenes[name] = xml; }

void WindowsTest::Mount()
{
    if (scenes.empty())
        return;
    for (const auto& scene : scenes)
        res.Write("res/" + scene.first + ".rscene", scene.second);
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    resources->SetResourceRoot(res.path());
    ASSERT_TRUE(resources->LoadFile("res"));
}

void WindowsTest::SetText(const std::string& key, const std::wstring& text)
{
    Singletone<cTextManager>::instance()->add_text("default", "default", key, text);
}

void WindowsTest::Frame(float dt)
{
    Singletone<cInput>::instance()->Update(dt);
    scene->Update(dt);
}

bool WindowsTest::RunUntil(const cGameForm* form, enGameFormState state)
{
    // The state is tested before a frame is run, so a form already there costs none; at the
    // default step 50 frames cover 2.5 seconds.
    for (int i = 0; i < 50 && form->GetState() != state; ++i)
        Frame();
    return form->GetState() == state;
}

void WindowsTest::Down(int code)
{
    // A pointer event carries only the key part of the code, a keyboard event the whole code; Up()
    // must split it the same way for the pair to match.
    const int type = input_const::KeyCodeDevice(code) == DEVICE_POINTER ? MOUSE_DOWN : KEY_DOWN;
    const int id = type == MOUSE_DOWN ? input_const::KeyCodeKey(code) : code;
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(type, id));
}

void WindowsTest::Up(int code)
{
    const int type = input_const::KeyCodeDevice(code) == DEVICE_POINTER ? MOUSE_UP : KEY_UP;
    const int id = type == MOUSE_UP ? input_const::KeyCodeKey(code) : code;
    Singletone<cInput>::instance()->HandleInputEvent(sInputEvent(type, id));
}

void WindowsTest::PressAndRelease(cGameObject* window, int code)
{
    Down(code);
    Singletone<cInput>::instance()->Update(0.f);
    Up(code);
    Singletone<cInput>::instance()->Update(0.f);
    // Runs after the second input update, so the window sees the release; Press() runs this step
    // between the two updates instead. Neither updates the scene.
    window->DoProcessInput();
}

void WindowsTest::Press(cGameObject* window, int code)
{
    Down(code);
    Singletone<cInput>::instance()->Update(0.f);
    window->DoProcessInput();
    Up(code);
    Singletone<cInput>::instance()->Update(0.f);
}

void WindowsTest::CreateBoxes()
{
    cGameMessageBox::Create();
    Frame(0.f);
}

std::string WindowsTest::EditValue() const
{
    std::string value;
    cGameMessageBox::m_pEdit->GetValue(value);
    return value;
}

std::string WindowsTest::Prop(const cGameObject* object, const std::string& word)
{
    std::string text;
    object->properties().GetVariable(word, text);
    return text;
}
