#pragma once
// cDialogForm: the window the story is told in.  Characters come on screen,
// speak lines in speech clouds, play animations, wait for a tap or for
// time, offer a choice between two totems and leave when the story has
// nothing more to say.  The screenplay manager makes the one instance
// ("dialog_form"), hangs it under the scene's camera (over whatever form
// runs) and drives it; the form raises its ready flag when the manager may
// run the next statement.
//
//     cDialogForm* dialog = new cDialogForm("dialog_form", camera);
//     dialog->Run();
//     dialog->Say("elder", "story_hello", "", "");   // default clouds
//     ...                                            // a tap: IsReady()
//     dialog->Wait(2.5f);                            // ready 2.5 s later
//     dialog->DoChoice("story.totem", "question", "pic_left", "left", "pic_right", "right");
//     dialog->StartFinishingSequence();              // everybody leaves, the form stops
//
// The form belongs to the store's visits: when the store closes it is set
// aside (it leaves the screen at once and waits hidden, frozen where the
// story stands: the characters, a line still waiting for its tap, a wait,
// an open choice) and the next visit brings it back as it was, fading in.
//
//     dialog->SetAside(0.5f);    // the store closes; 0.5 s to fade back in
//     dialog->BringBack();       // the next visit
//
// A character is the scene of its name (the screen format's variant when
// there is one): an optional child "text" (any depth) whose "text_id" shows
// the line, an optional button "ok" (any depth) that alone ends a line, and
// the motions or animations "appear", "main", "disappear", "show_cloud",
// "hide_cloud" and whatever the script plays.  The choice is the scene
// "window_choice_totem": "choice" (the confirm button, any depth), direct
// children "text", "option1_text", "option2_text", the totems "totem_left"
// and "totem_right" (any depth, with a collision shape), "appear" and
// "disappear" on the window, "select" and "deselect" on the totems.
//
// Game thread only.
#include <map>
#include <string>

#include "game_form.h"

// One character on screen.
class cTalkingCharacter {
public:
    virtual ~cTalkingCharacter();

    cGameObject* m_object = nullptr;  // a child of the form (null: could not be loaded)
    std::string m_name;
    bool m_cloudShown = false;
    std::string m_showCloud = "show_cloud";
    std::string m_hideCloud = "hide_cloud";
};

class cDialogForm : public cGameForm {
public:
    // Hidden, 600 units in front of its parent's plane.
    cDialogForm(const std::string& name, cGameObject* parent);

    // --- What the manager calls ------------------------------------------------------
    // Shows the form, opaque and no longer set aside, and runs it (appear,
    // then working).
    void Run() override;
    // A spoken line: the character's cloud shows the text; empty animation
    // names mean "show_cloud" and "hide_cloud".
    void Say(const std::string& character, const std::string& textId, const std::string& showCloud,
             const std::string& hideCloud);
    // The character plays the animation; the form stays ready.
    void Animate(const std::string& character, const std::string& animation);
    // Ready once the seconds have passed (at once for none or fewer).
    void Wait(float seconds);
    // Ready after a tap.
    void WaitForClick();
    // Ready once every running character animation has ended.
    void WaitForAnimations();
    // The choice between two totems; the chosen one ("0" left, "1" right)
    // goes into the profile variable named resultVariable.
    void DoChoice(const std::string& resultVariable, const std::string& questionTextId,
                  const std::string& leftPictureScene, const std::string& leftTextId,
                  const std::string& rightPictureScene, const std::string& rightTextId);
    // The characters leave, then the form stops.
    void StartFinishingSequence();
    // Nothing to prepare (called when a section opens).
    void Init() { }
    // Takes everything off the form at once: the characters with their
    // lines, the choice, a wait; the form stops, ready for the next line
    // (the section that put them there was taken back).
    void Clear();

    bool IsReady() const { return m_ready; }
    bool IsFinishing() const { return m_finishing; }

    // --- Between visits --------------------------------------------------------------
    // A running form hides at once: neither updated nor given input, it
    // keeps the story where it stands.  The seconds are the length of its
    // fade in when it is brought back.  Nothing for a form that does not
    // run.
    void SetAside(float seconds);
    // A form set aside shows again, fading in; it takes no taps until it is
    // opaque.
    void BringBack();
    bool IsSetAside() const { return m_setAside; }
    float GetAlpha() const;

    // --- Form ------------------------------------------------------------------------
    bool DoProcessInput() override;
    // The fade in of BringBack, then the form's update.
    void Update(float dt) override;
    // Hides the form, deletes the characters, then the form's stop.
    void Stop() override;
    bool OnWorking(float dt) override;
    void OnStopped() override;

    // --- Inspection --------------------------------------------------------------------
    const std::map<std::string, cTalkingCharacter>& GetCharacters() const { return m_characters; }
    int GetRunningCount() const { return m_runningCount; }
    bool IsWaitingForTap() const { return m_waitingForTap; }
    bool IsChoiceOpen() const { return m_choiceOpen; }
    int GetSelectedOption() const { return m_selectedOption; }
    cGameObject* GetChoiceWindow() const { return m_choiceWindow; }

    // Stands for every character that cannot be loaded.
    static cTalkingCharacter g_BadChar;

protected:
    ~cDialogForm() override;

private:
    cTalkingCharacter& getCharacter(const std::string& name);
    cTalkingCharacter* FindCharacter(const cGameObject* object);
    // Plays the motion and the animation of that name.
    static void Play(cGameObject* object, const std::string& name);
    void Queue(cGameObject* object, const std::string& name, void (cDialogForm::*handler)(cGameObject*));
    void DoClick();
    void UpdateClouds();
    bool IsIdleOrStopped() const;
    void DeleteChoiceWindow();
    // Deletes the characters' objects (and their queued animations).
    void DeleteCharacters();
    void SetAlpha(float alpha);

    void on_say_animation_finished(cGameObject* object);
    void on_animation_ends(cGameObject* object);
    void on_disappear_animation_ends(cGameObject* object);
    void on_finish_animations(cGameObject* object);
    void OnClickOk(cGameObject* object);
    void on_choice_input(cGameObject* totem);
    void on_choice_clicked(cGameObject* button);
    void on_choice_disappeared(cGameObject* window);

    float m_clock = 0.f;
    bool m_tapOnlyOnOk = false;
    bool m_waitingForTap = false;
    bool m_waitingForAnimations = false;
    bool m_choiceOpen = false;
    bool m_ready = true;
    bool m_finishing = false;
    bool m_waitArmed = false;
    // Set while a timed wait runs (its deadline may be any value, 0 too).
    bool m_timedWait = false;
    float m_waitDeadline = 0.f;
    int m_finishingCount = 0;
    int m_runningCount = 0;
    std::map<std::string, cTalkingCharacter> m_characters;
    bool m_pointerPressed = false;
    cGameObject* m_choiceWindow = nullptr;
    cGameObject* m_totemLeft = nullptr;
    cGameObject* m_totemRight = nullptr;
    cGameObject* m_choiceButton = nullptr;
    // The totem the pointer is over (null: none).
    cGameObject* m_pointerOver = nullptr;
    std::string m_resultVariable;
    int m_selectedOption = -1;
    // Set aside between visits; the length of the fade in when brought back
    // and the alpha it gains per second while it runs (0: none).
    bool m_setAside = false;
    float m_returnSeconds = 0.f;
    float m_fadeRate = 0.f;
};
