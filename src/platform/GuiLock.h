#pragma once

#include <mutex>

// The process-wide GUI lock. Threads other than the GUI thread hold it around
// work on drawing resources that the GUI thread also uses (loading images,
// cutting the card sheet), so that at most one such thread does it at a time.
// The GUI thread itself never takes it, so it can never wait on a worker that
// is waiting for the GUI thread.
std::recursive_mutex& guiMutex();

// Holds the GUI lock for a scope when constructed off the GUI thread; on the
// GUI thread it does nothing. With a log category it writes "Mutex GUI Enter"
// before waiting and "Mutex GUI Entered" once it holds the lock.
class GuiLock {
public:
    GuiLock();
    explicit GuiLock(const char* logCategory);
    ~GuiLock();
    GuiLock(const GuiLock&) = delete;
    GuiLock& operator=(const GuiLock&) = delete;

    bool taken() const { return taken_; }

private:
    bool taken_ = false;
};
