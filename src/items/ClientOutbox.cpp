/*
 * Passes lines for the client to whichever outbox is installed, and logs a line as lost when there
 * is none.
 */
#include "items/ClientOutbox.h"

#include "core/Format.h"
#include "core/InstalledPort.h"
#include "core/Log.h"

namespace {
InstalledPort<ClientOutbox> installedOutbox;
}

void installClientOutbox(ClientOutbox* outbox) { installedOutbox.install(outbox); }

void uninstallClientOutbox(ClientOutbox* outbox) { installedOutbox.uninstall(outbox); }

void sendToClient(int id, const std::string& target, const std::string& payload)
{
    // The slot is read once, so an uninstall on another thread cannot make the pointer null
    // between test and call.
    if (ClientOutbox* outbox = installedOutbox.get()) {
        outbox->sendMessage(id, target, payload);
        return;
    }
    // A negative id is no line at all (the menu icon's own position report).
    if (id >= 0)
        writeLog("HudWindowMain (Error)",
                 formatText("No outbox to the client: the line \"%d %s %s\" is lost", id, target.c_str(),
                            payload.c_str()));
}
