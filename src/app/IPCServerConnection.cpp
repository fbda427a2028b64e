#include "app/IPCServerConnection.h"

#include <chrono>
#include <thread>

#include "core/Exception.h"
#include "core/Format.h"
#include "core/Log.h"

namespace {

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void IPCServerConnection::queueOutgoing(const std::string& message)
{
    std::lock_guard lock(connectionMutex_);
    pendingOutgoing_ += message;
    pendingOutgoing_ += "\r\n";
}

std::string IPCServerConnection::pendingForTesting()
{
    std::lock_guard lock(connectionMutex_);
    return pendingOutgoing_;
}

void IPCServerConnection::connectSharedMemory()
{
    if (serverArea_.open(serverAreaName, areaSize, true))
        serverArea_.clear();
    sleepMs(timing_.settleMs);
    for (int attempt = 1; attempt <= timing_.attempts && !cancelled_; ++attempt) {
        if (clientArea_.open(clientAreaName, areaSize, false))
            return;
        if (attempt < timing_.attempts)
            sleepMs(timing_.retryMs);
    }
    throw Exception("Unable to connect to Hud client shared memory");
}

bool IPCServerConnection::dropOversizedFirstLine(std::string& out)
{
    // Every queued line ends in "\r\n"; a line that alone exceeds the area can
    // never be sent, and keeping it would block every later line forever.
    const size_t end = out.find("\r\n");
    const size_t lineLength = end == std::string::npos ? out.size() : end + 2;
    if (lineLength <= static_cast<size_t>(areaSize))
        return false;
    writeLog("IPCServer (Error)",
             formatText("Outgoing line of %d bytes does not fit into the server area; dropped",
                        static_cast<int>(lineLength)));
    {
        std::lock_guard lock(connectionMutex_);
        pendingOutgoing_.erase(0, lineLength);
    }
    out.erase(0, lineLength);
    return true;
}

std::string IPCServerConnection::pollCommands()
{
    if (!serverArea_.isOpen())
        connectSharedMemory();
    sendOutgoing();
    // Most polls find nothing: that look takes no lock and copies nothing.
    return clientArea_.takeText();
}

void IPCServerConnection::sendOutgoing()
{
    // The client reads every write before the next one: the area's emptiness is
    // the flow control. Only this process writes the area, so a look without the
    // mutex that finds it empty stays true until our own write.
    if (serverArea_.isOpen() && serverArea_.looksEmpty()) {
        std::string out;
        {
            std::lock_guard lock(connectionMutex_);
            out = pendingOutgoing_;
        }
        while (dropOversizedFirstLine(out)) {
        }
        if (!out.empty()) {
            if (out.size() > static_cast<size_t>(areaSize)) {
                // Whole lines only: cut after the last line end that keeps the piece
                // within the limit, or send the first line alone when even that is longer.
                const size_t cut = out.rfind("\r\n", cutLimit - 2);
                out.resize(cut != std::string::npos ? cut + 2 : out.find("\r\n") + 2);
            }
            // A write that could not take the mutex leaves the text pending for the next poll.
            if (serverArea_.write(ByteBuffer(out))) {
                std::lock_guard lock(connectionMutex_);
                pendingOutgoing_.erase(0, out.size());
            }
        }
    }
}
