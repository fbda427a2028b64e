#pragma once

#include <functional>
#include <memory>
#include <utility>

// A piece of work that another thread hands to the GUI thread. It is queued
// once fully built; the queue's owner runs it on the GUI thread and then
// deletes it. What it refers to may be gone by then: executors hold ids or
// weak references and look their target up again.
class GuiThreadExecutor {
public:
    virtual ~GuiThreadExecutor() = default;
    virtual void execute() = 0;
};

// A one-line piece of work for the GUI thread. What it captures are ids and
// weak links, never a raw pointer: it runs on a later tick, when what it
// names may be gone, and looks its target up again then.
class GuiTask final : public GuiThreadExecutor {
public:
    explicit GuiTask(std::function<void()> work) : work_(std::move(work)) {}
    void execute() override { work_(); }

private:
    std::function<void()> work_;
};

// The one way work crosses to the GUI thread. The main frame implements it
// (its tick runs the queued executors); the program hands it to whatever
// queues work. Work queued before the first tick waits for it; once the frame
// has gone nothing can queue, since everything that held the queue went first.
class GuiWorkQueue {
public:
    virtual ~GuiWorkQueue() = default;
    // Any thread. Takes ownership; the executor runs on a later tick.
    virtual void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor) = 0;

    // An executor, built completely before it is queued, so a tick never sees half of one.
    template <typename Executor, typename... Args>
    void queueNew(Args&&... args)
    {
        queueExecutor(std::make_unique<Executor>(std::forward<Args>(args)...));
    }
    // A one-line task (GuiTask).
    void queueTask(std::function<void()> task) { queueExecutor(std::make_unique<GuiTask>(std::move(task))); }
};
