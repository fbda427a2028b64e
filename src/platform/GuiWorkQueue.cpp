/*
 * Passes executors to the installed queue, if there is one.
 */
#include "platform/GuiWorkQueue.h"

#include "core/InstalledPort.h"

namespace {
InstalledPort<GuiWorkQueue> installedQueue;
}

void installGuiWorkQueue(GuiWorkQueue* queue) { installedQueue.install(queue); }

void uninstallGuiWorkQueue(GuiWorkQueue* queue) { installedQueue.uninstall(queue); }

void queueOnGuiThread(std::unique_ptr<GuiThreadExecutor> executor)
{
    // With no queue, the executor still belongs to this function's parameter and is destroyed
    // without running.
    if (GuiWorkQueue* queue = installedQueue.get())
        queue->queueExecutor(std::move(executor));
}
