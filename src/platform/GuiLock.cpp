#include "platform/GuiLock.h"

#include "core/Log.h"
#include "core/ThreadIdentity.h"

std::recursive_mutex& guiMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

GuiLock::GuiLock() : GuiLock(nullptr) {}

GuiLock::GuiLock(const char* logCategory)
{
    if (ThreadIdentity::isMainThread())
        return;
    if (logCategory)
        writeLog(logCategory, "Mutex GUI Enter");
    guiMutex().lock();
    taken_ = true;
    if (logCategory)
        writeLog(logCategory, "Mutex GUI Entered");
}

GuiLock::~GuiLock()
{
    if (taken_)
        guiMutex().unlock();
}
