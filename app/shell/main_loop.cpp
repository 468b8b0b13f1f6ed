/*
 * Keeps the one game thread object and the process arguments its entry point receives. The entry
 * is copied when the object is made, so a later SetEntry reaches only the next one. Shutdown runs
 * through Terminate, then Destroy, which blocks.
 */
#include "main_loop.h"

#include <mutex>

#include "frame_timer.h"
#include "iphone_application.h"
#include "log.h"

namespace {

std::mutex g_loopLock;
cMainLoop* g_mainLoop = nullptr;
GameEntryPoint g_entry = nullptr;

std::mutex g_dataLock;
sApplicationData g_appData;

}  // namespace

void SetApplicationData(int argc, char** argv)
{
    std::lock_guard<std::mutex> guard(g_dataLock);
    g_appData.argc = argc;
    g_appData.argv = argv;
}

sApplicationData GetApplicationData()
{
    std::lock_guard<std::mutex> guard(g_dataLock);
    return g_appData;
}

void cMainLoop::SetEntry(GameEntryPoint entry)
{
    std::lock_guard<std::mutex> guard(g_loopLock);
    g_entry = entry;
}

cMainLoop* cMainLoop::instance(bool create)
{
    cMainLoop* loop = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_loopLock);
        if (g_mainLoop == nullptr && create) {
            g_mainLoop = new cMainLoop(g_entry);
            loop = g_mainLoop;
        } else {
            return g_mainLoop;
        }
    }
    // Started after the lock is released, so the new thread can call instance without waiting on
    // its creator.
    loop->RunThread();
    return loop;
}

void cMainLoop::Destroy()
{
    cMainLoop* loop;
    {
        std::lock_guard<std::mutex> guard(g_loopLock);
        loop = g_mainLoop;
        g_mainLoop = nullptr;
    }
    // Deleted outside the lock, because the game thread may still call instance while this waits
    // for it.
    delete loop;  // waits for the thread's end
}

cMainLoop::cMainLoop(GameEntryPoint entry) : cThread(0), m_entry(entry) {}

cMainLoop::~cMainLoop() { WaitForExit(); }

bool cMainLoop::ProcessThread()
{
    int result = 0;
    if (m_entry != nullptr)
        result = m_entry(GetApplicationData());
    else
        LOG_ERROR("game thread: no entry point to run");
    // Stored before the flag, so a reader that sees the flag also gets the result.
    m_result.store(result);
    m_finished.store(true);
    return false;
}

void cMainLoop::SetActive(bool active)
{
    Singletone<ciPhoneApplication>::instance()->SetActivatedInternal(active);
}

void cMainLoop::Terminate()
{
    cMainLoop* loop = instance(false);
    ciPhoneApplication* app = Singletone<ciPhoneApplication>::instance();
    // Set before the application terminates, since RunInternal hands this thread to StopAll once
    // its loop ends.
    if (loop != nullptr)
        app->SetGameThread(loop);
    app->Terminate();
    InterruptFrameWait();
    // Qualified, because plain Terminate would name this static function and recurse.
    if (loop != nullptr)
        loop->cThread::Terminate();
}
