/*
 * Starts TwitterImpl on construction and passes messages on to it.
 */
#include "twitter_mng.h"

#include "social_glue.h"

TwitterMng::TwitterMng() { TwitterImpl::initialize(); }

bool TwitterMng::SendMessage(const std::string& text) { return !TwitterImpl::Shared().SendMessage(text); }
