#pragma once
// The road back from the outside-service back ends to the game.  A back end
// never calls into the game from where it works (a worker, the main thread,
// an activation handler): it posts the answer here, and the game thread
// delivers everything posted at the start of its next frame, outside every
// scene pass and lock.
//
//     PostServiceReply([done] { done(true); });   // any thread
//     ...
//     DeliverServiceReplies();                     // game thread, once a frame
//
// An answer posted while the replies are delivered waits for the next frame.
#include <cstddef>
#include <functional>

// Queues an answer; any thread.  An empty function is dropped.
void PostServiceReply(std::function<void()> reply);
// Runs, oldest first, every answer queued before the call and answers how
// many ran (game thread).
std::size_t DeliverServiceReplies();
// Answers waiting for delivery.
std::size_t GetPendingServiceReplies();
// Drops every waiting answer without running it (a restart of the services,
// tests).
void DiscardServiceReplies();
