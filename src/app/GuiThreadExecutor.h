#pragma once

// A piece of work that another thread hands to the GUI thread. It is queued on
// the main frame once fully built; the frame's tick runs it on the GUI thread
// and then deletes it. What it refers to may be gone by then: executors hold
// ids or weak references and look their target up again.
class GuiThreadExecutor {
public:
    virtual ~GuiThreadExecutor() = default;
    virtual void execute() = 0;
};
