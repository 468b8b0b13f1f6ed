#pragma once
// Short messages: the game posts a short text (a score) through the
// platform's compose sheet.  What the player then does with the sheet is not
// reported back.
//
//     if (TwitterMng::instance()->SendMessage(text))
//         ShowFrameworkMessage(L"", texts->get_text("twitter_not_sent"));
//
// Game thread; the call does not wait for the sheet.
#include <string>

#include "singleton.h"

class TwitterMng : public Singletone<TwitterMng> {
public:
    TwitterMng();
    // True when the message was NOT handed over (no short-message service,
    // or the sheet refused the text); false when the sheet was put up.
    bool SendMessage(const std::string& text);
};
