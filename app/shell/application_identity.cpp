/*
 * Keeps one process-wide record of the start-up arguments, the name and the window title, built on
 * the first call that needs it. The setters fill it under its lock; the getters return references
 * into that same record, so a later title change shows through them.
 */
#include "application_identity.h"

#include <mutex>

namespace {

struct sIdentity {
    std::mutex lock;
    sApplicationData data;
    std::string name;
    std::string title;
};

sIdentity& Identity()
{
    static sIdentity identity;
    return identity;
}

}  // namespace

void InitializeApplication(const sApplicationData& data, const std::string& name, const std::string& window_name)
{
    sIdentity& id = Identity();
    std::lock_guard<std::mutex> guard(id.lock);
    id.data = data;
    id.name = name;
    id.title = window_name;
}

const sApplicationData& GetApplicationArguments() { return Identity().data; }

const std::string& GetApplicationName() { return Identity().name; }

void SetApplicationTitle(const std::string& title)
{
    sIdentity& id = Identity();
    std::lock_guard<std::mutex> guard(id.lock);
    id.title = title;
}

const std::string& GetApplicationTitle() { return Identity().title; }
