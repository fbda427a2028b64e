#include "app/HudWindowMain.h"

#include "app/IPCServer.h"
#include "core/ClientMessages.h"
#include "core/Log.h"
#include "overlay/CoverSchedule.h"
#include "overlay/WindowMenu.h"
#include "platform/GuiPump.h"
#include "platform/Platform.h"

#include "core/Format.h"

HudWindowMain::HudWindowMain(IPCServer* server, CoverSchedule* covers) : server_(server), covers_(covers) {}

HudWindowMain::~HudWindowMain() = default;

void HudWindowMain::queueExecutor(std::unique_ptr<GuiThreadExecutor> executor)
{
    if (!executor)
        return;
    queues_.lock()->executors.push_back(std::move(executor));
}

void HudWindowMain::sendMessage(int id, const std::string& target, const std::string& payload)
{
    if (id < 0)
        return;
    std::string line = formatText("%d\t", id) + target + "\t" + payload;
    queues_.lock()->lines.push_back(std::move(line));
}

std::vector<std::string> HudWindowMain::outboxForTesting()
{
    auto queues = queues_.lock();
    return {queues->lines.begin(), queues->lines.end()};
}

size_t HudWindowMain::queuedExecutorCount()
{
    return queues_.lock()->executors.size();
}

namespace {

// Sent with id -1, which sendMessage refuses: no object of the client speaks.
const std::string keepAlive =
    "-1\t" + std::string(clientMessage::keepAlive.target) + "\t" + messagePayload(clientMessage::keepAlive);

void logTickError(const std::exception& error) { writeLog("HudWindowMain (Error)", std::string("Exception: ") + error.what()); }

void logTickError() { writeLog("HudWindowMain (Error)", "Unknown Exception"); }

// The tick's pauses between executors and lines: a plain nap, not the thread
// library's sleep, which under Wine is a round trip to its server each time.
void pause(int ms) { napMs(ms); }

// Each look fails on its own, and a failure leaves the rest of the tick.
template <typename Look>
void lookLoggingFailure(Look look)
{
    try {
        look();
    } catch (const std::exception& error) {
        logTickError(error);
    } catch (...) {
        logTickError();
    }
}

} // namespace

bool HudWindowMain::onTimer()
{
    // Yielding below can deliver the next timer event inside this tick.
    if (tickRunning_)
        return false;
    tickRunning_ = true;
    bool close = false;
    try {
        std::deque<std::unique_ptr<GuiThreadExecutor>> executors;
        std::deque<std::string> messages;
        takeQueued(executors, messages);
        lookAtForegroundWindow();
        runExecutors(executors);
        handOver(messages);
        close = serveConnection();
        if (everyTick_)
            everyTick_();
    } catch (const std::exception& error) {
        logTickError(error);
    } catch (...) {
        logTickError();
    }
    tickRunning_ = false;
    return close;
}

void HudWindowMain::lookAtForegroundWindow()
{
    if (covers_)
        lookLoggingFailure([this] { covers_->lookAtForegroundTable(); });
    lookLoggingFailure(&WindowMenu::closeIfPlayerLeft);
}

void HudWindowMain::takeQueued(std::deque<std::unique_ptr<GuiThreadExecutor>>& executors,
                               std::deque<std::string>& messages)
{
    auto queues = queues_.lock();
    for (int i = 0; i < 5 && !queues->executors.empty(); ++i) {
        executors.push_back(std::move(queues->executors.front()));
        queues->executors.pop_front();
    }
    for (int i = 0; i < 10 && !queues->lines.empty(); ++i) {
        messages.push_back(std::move(queues->lines.front()));
        queues->lines.pop_front();
    }
}

// Each executor and each message fails on its own; the rest of the tick still runs.
void HudWindowMain::runExecutors(std::deque<std::unique_ptr<GuiThreadExecutor>>& executors)
{
    for (auto& executor : executors) {
        try {
            executor->execute();
        } catch (const std::exception& error) {
            logTickError(error);
        } catch (...) {
            logTickError();
        }
        executor.reset();
        GuiPump::yield();
        pause(10);
    }
}

void HudWindowMain::handOver(const std::deque<std::string>& messages)
{
    for (const std::string& message : messages) {
        try {
            // Without a connection (not yet, or no longer) the message has nowhere to go.
            if (auto connection = server_ ? server_->connection() : nullptr)
                connection->queueOutgoing(message);
        } catch (const std::exception& error) {
            logTickError(error);
        } catch (...) {
            logTickError();
        }
        GuiPump::yield();
        pause(1);
    }
}

bool HudWindowMain::serveConnection()
{
    if (!server_)
        return false;
    bool close = false;
    if (auto connection = server_->connection()) {
        connection->queueOutgoing(keepAlive);
        if (server_->commandsOnGuiThread()) {
            bool executed = false;
            bool stop = false;
            server_->executeCommands(executed, stop);
            // A repeated switch to the GUI thread also reports stop; only the
            // client's departure ends the process.
            if (stop && server_->isClosing())
                close = true;
        }
    }
    const bool running = server_->isThreadRunning();
    if (!threadSeenRunning_)
        threadSeenRunning_ = running;
    else if (!running)
        close = true;
    // The conversation may open and close between two ticks, so that no
    // tick ever sees the command thread running.
    if (server_->isClosing() && !running)
        close = true;
    return close;
}
