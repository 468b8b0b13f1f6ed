#pragma once
// RatingReq: the rate-this-game alert behind ShowToRatingRequest
// (service_bridges.h).  One process-wide instance; the kept answer callback
// is replaced by every request and emptied by the answer, so two requests
// before the first answer both answer the second callback, and the first
// answer empties it.
//
//     ShowToRatingRequest("", MakeCallback(this, &RateAPI::OnRated));
//     // the alert's buttons: 0 "no" -> 1, 1 "yes" -> 0 (and the rating
//     // page opens), 2 "later" -> 2
#include <string>

class RatingReq {
public:
    static RatingReq& init();
    // Shows the alert with the texts of that strings table.
    void OpenToRatingRequest(const std::string& table);
    void alertViewClickedButtonAtIndex(int button);
    // Opens the rating link.
    void OnRate();

private:
    RatingReq() = default;
};
