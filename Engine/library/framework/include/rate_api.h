#pragma once
// The rating prompt: decides when the player is asked to rate the game,
// asks through the platform's alert or the in-game rating form, records the
// answer, reports it to analytics and, for a "yes" in the in-game form,
// opens the store's rating page.  Its state is a global data block (id 0).
//
//     RateAPI* rate = RateAPI::instance();
//     rate->ShowRatingRequest(level);          // asks once per new progress index
//     rate->setOnComplete(MakeCallback(this, &cMenu::OnRated));
//     rate->ShowSimpleRating();                // the in-game form
//
// The answer arrives on the game thread (the platform delivers the alert's
// answer at the next frame; the in-game form answers when it has stopped).
// No prompt starts while one is open.
//
// Block (version 0): int32 last index shown (-1 none), u8 rated, u8 declined.
#include <string>

#include "callback.h"
#include "data_store.h"
#include "singleton.h"

class RateAPI : public Singletone<RateAPI>, public IDataHolder {
public:
    enum RateResult : int {
        RESULT_YES = 0,          // the alert's yes (the platform opens the page)
        RESULT_NO = 1,
        RESULT_LATER = 2,
        RESULT_YES_IN_GAME = 3,  // the in-game form's rate button
    };

    static constexpr int kHolderId = 0;
    static constexpr int kHolderVersion = 0;

    // Builds, runs and owns the in-game rating form; `open_result_yes` is
    // the form's flag (false: its default result is 3), `done` gets the
    // result once the form has stopped.  Answers false when no form could be
    // shown.  The framework's windows install it.
    typedef bool (*tRatingFormMaker)(bool open_result_yes, const cCallback<RateResult>& done);
    static void SetRatingFormMaker(tRatingFormMaker maker);

    RateAPI();
    ~RateAPI() override;

    // Asks through the platform's alert when "no_ratings" is not supported,
    // the player has not rated, no prompt is open and `index` is -1 or above
    // the last index shown.  True when asked.
    bool ShowRatingRequest(const std::string& table, const cCallback<RateResult>& on_complete, int index);
    // Nothing after a "no"; otherwise the call above with the default table
    // and no callback.
    bool ShowRatingRequest(int index);
    // Shows the in-game rating form unless a prompt is open.
    bool ShowSimpleRating();
    // The callback of the next in-game form.
    void setOnComplete(const cCallback<RateResult>& on_complete) { m_onComplete = on_complete; }
    // The answer; ignored while no prompt is open.
    void OnRated(RateResult result);
    // Whether the player answered yes while online.
    bool IsRatedByCurrentProfile() const { return m_rated; }

    int GetLastIndexShown() const { return m_lastIndex; }
    bool IsDeclined() const { return m_declined; }
    bool IsPromptOpen() const { return m_promptOpen; }

    void Load(const std::wstring& name, cStream* block, int version) override;
    void Save(const std::wstring& name, cStream* block) override;
    void CreateNew(const std::wstring& name) override;

private:
    int m_lastIndex = -1;
    bool m_rated = false;
    bool m_declined = false;
    bool m_promptOpen = false;
    bool m_openPageOnYes = false;
    cCallback<RateResult> m_onComplete;
};
