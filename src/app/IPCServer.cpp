#include "app/IPCServer.h"

#include <algorithm>
#include <chrono>

#include "core/ClientDeparture.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/GuiPump.h"
#include "platform/Platform.h"

IPCServer::IPCServer(SharedAreaProvider& areas, BatchHandler handler, std::function<int()> executedCount)
    : areas_(areas), handler_(std::move(handler)), executedCount_(std::move(executedCount))
{
}

IPCServer::~IPCServer()
{
    stopWorker();
    // The command thread has ended: nothing is left that the departure must stop.
    ClientDeparture::clear();
    writeLog("IPCServer", formatText("Closing. %d executed.", executedCount()));
}

int IPCServer::executedCount() const { return executedCount_ ? executedCount_() : 0; }

std::shared_ptr<IPCServerConnection> IPCServer::connection()
{
    std::lock_guard lock(connectionLock_);
    return connection_;
}

std::shared_ptr<IPCServerConnection> IPCServer::onAcceptConnection()
{
    std::shared_ptr<IPCServerConnection> current;
    {
        std::lock_guard lock(connectionLock_);
        if (connection_)
            return connection_;
        connection_ = std::make_shared<IPCServerConnection>(areas_, this);
        connection_->setTiming(timing_);
        current = connection_;
    }
    // A thread that already ended (after a stop from the dispatcher) is reaped first.
    if (worker_.joinable() && !running_)
        worker_.join();
    if (!worker_.joinable()) {
        {
            std::lock_guard lock(stopLock_);
            stopRequested_ = false;
        }
        ClientDeparture::clear();
        running_ = true;
        try {
            worker_ = std::thread([this] { entry(); });
        } catch (const std::exception& error) {
            running_ = false;
            writeLog("IPCServer (Error)", std::string("Unable to start the command thread: ") + error.what());
        }
    }
    return current;
}

void IPCServer::onDisconnect()
{
    if (running_)
        stopWorker();
    closing_ = true;
}

void IPCServer::stopWorker()
{
    {
        std::lock_guard lock(stopLock_);
        stopRequested_ = true;
    }
    stopSignal_.notify_all();
    // The batch under way is abandoned and no item waits for a cover any more.
    ClientDeparture::announce();
    if (auto current = connection())
        current->cancelConnect();
    // The command thread may be inside a call that waits for the GUI thread
    // (a window call on a cover); waiting here must keep serving those, and
    // the GUI thread's posted work (the frame's tick, the covers' timers) keeps
    // running meanwhile, so no cover freezes while the thread winds down.
    while (running_) {
        GuiPump::waitDispatchingSent(5);
        GuiPump::yield();
    }
    if (worker_.joinable())
        worker_.join();
}

bool IPCServer::sleepUnlessStopped(int ms)
{
    std::unique_lock lock(stopLock_);
    return stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopRequested_.load(); });
}

bool IPCServer::napUnlessStopped(int ms)
{
    napMs(ms);
    return stopRequested_;
}

bool IPCServer::waitForCommands(int ms)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    const auto start = steady_clock::now();
    const auto current = connection();
    if (!current || start - lastCommands_ >= milliseconds(livelyMs_)) {
        napMs(ms);
        return stopRequested_;
    }
    // The batch before found nothing a moment ago: nap first, so a look that
    // keeps seeing text the poll cannot take never turns into a busy loop.
    const auto until = start + milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0)
            return stopRequested_;
        napMs(static_cast<int>(std::min<long long>(left, kIdleLookMs)));
        if (stopRequested_)
            return true;
        if (current->commandsWaiting())
            return false;
    }
}

void IPCServer::duringBatch()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSent_ < std::chrono::milliseconds(kOutgoingDuringBatchMs))
        return;
    lastSent_ = now;
    if (auto current = connection()) {
        try {
            current->sendOutgoing();
        } catch (const std::exception& error) {
            writeLog("IPCServer (Error)", error.what());
        }
    }
}

void IPCServer::executeCommands(bool& executed, bool& stop)
{
    stop = closing_;
    if (stop)
        return;
    auto current = connection();
    if (!current)
        return;
    std::string text;
    try {
        lastSent_ = std::chrono::steady_clock::now();
        text = current->pollCommands();
    } catch (const std::exception& error) {
        writeLog("IPCServer (Error)", error.what());
        return;
    }
    if (!text.empty() && handler_)
        handler_(text, executed, stop);
}

void IPCServer::entry()
{
    try {
        if (threadStart_)
            threadStart_();
        writeLog("IPCServer", "Starting thread...");
        bool executed = false;
        bool stop = false;
        while (!stop) {
            if (executed ? napUnlessStopped(1) : waitForCommands(kIdleBatchMs))
                break;
            executed = false;
            executeCommands(executed, stop);
            if (executed)
                lastCommands_ = std::chrono::steady_clock::now();
        }
        const int option = Settings::performanceOption();
        if (stop && !closing_ && (option == 1 || option == 3)) {
            // The GUI thread's tick runs the batches from now on. The thread stays
            // alive so the main frame does not take the connection for ended.
            commandsOnGuiThread_ = true;
            while (!sleepUnlessStopped(1000)) {
            }
        }
    } catch (const std::exception& error) {
        writeLog("IPCServer (Error)", error.what());
    } catch (...) {
        writeLog("IPCServer (Error)", "Unknown exception");
    }
    {
        std::lock_guard lock(connectionLock_);
        connection_.reset();
    }
    writeLog("IPCServer", "Exiting thread");
    running_ = false;
}
