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
// (its tick runs the queued executors); the program installs it once the frame
// exists, and the frame takes itself out before it goes.
class GuiWorkQueue {
public:
    virtual ~GuiWorkQueue() = default;
    // Any thread. Takes ownership; the executor runs on a later tick.
    virtual void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor) = 0;
};

void installGuiWorkQueue(GuiWorkQueue* queue);
// Takes the queue out only while it is still the installed one.
void uninstallGuiWorkQueue(GuiWorkQueue* queue);

// Any thread. Work queued while no queue is installed is dropped: before the
// frame exists no command can arrive (the client's service opens after it),
// and once it has gone no tick would ever run the work.
void queueOnGuiThread(std::unique_ptr<GuiThreadExecutor> executor);
inline void queueOnGuiThread(std::function<void()> task) { queueOnGuiThread(std::make_unique<GuiTask>(std::move(task))); }

template <typename Executor, typename... Args>
void queueNewOnGuiThread(Args&&... args)
{
    // Built completely before it is queued, so a tick never sees half an executor.
    queueOnGuiThread(std::make_unique<Executor>(std::forward<Args>(args)...));
}
