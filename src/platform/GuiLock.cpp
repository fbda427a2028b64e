/*
 * Serialises threads other than the GUI thread on one recursive mutex, so a thread may nest
 * GuiLocks.
 */
#include "platform/GuiLock.h"

#include "core/Log.h"
#include "platform/GuiThread.h"

std::recursive_mutex& guiMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

GuiLock::GuiLock() : GuiLock(nullptr) {}

GuiLock::GuiLock(const char* logCategory)
{
    if (onGuiThread())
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
    // On the GUI thread nothing was locked, and unlocking an unowned mutex is undefined.
    if (taken_)
        guiMutex().unlock();
}
