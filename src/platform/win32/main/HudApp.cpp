// The program's entry: prepares the process, creates the hidden main frame with
// its DDE service and runs the GUI thread's message loop until the client's
// conversation has ended.
#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "MainFrame.h"
#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "app/IPCServer.h"
#include "core/Log.h"
#include "overlay/WindowMouseMonitor.h"
#include "resources/BitmapManager.h"
#include "core/ThreadIdentity.h"
#include "platform/Platform.h"
#include "platform/ProcessControl.h"
#include "platform/win32/DdeServer.h"
#include "platform/win32/Win32Platform.h"

namespace {

constexpr const char* kServiceName = "GlimmerstackHud:IPC";

void recordPartner(uint32_t processId) { setConversationPartnerProcessId(processId); }

// No client has named the log's directory this early, so a failure to start is
// written to the log in the user's temporary folder rather than lost.
void reportStartFailure(const std::string& what)
{
    if (logFilePath().empty()) {
        char folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathA(sizeof folder, folder);
        if (length > 0 && length < sizeof folder)
            setLogFile(std::string(folder, length) + "GlimmerstackHud.log");
    }
    writeLog("HudExe (Error)", std::string("Unable to start: ") + what + "; the process ends.");
}

int runHud(HINSTANCE instance)
{
    auto dispatcher = std::make_unique<CommandDispatcher>();
    CommandDispatcher* commands = dispatcher.get();
    auto server = std::make_unique<IPCServer>(
        [commands](const std::string& text, bool& executed, bool& stop) { commands->executeText(text, executed, stop); },
        [commands] { return static_cast<int>(commands->executedCount()); });
    server->setThreadStartHook(&translateFaultsOnThisThread);
    IPCServer* ipc = server.get();
    dispatcher->setBetweenLines([ipc] { ipc->duringBatch(); });
    auto frame = std::make_unique<HudWindowMain>(server.get());
    auto dde = std::make_unique<DdeServer>(*server);
    dde->setPartnerListener(&recordPartner);

    int status = 1;
    if (!MainFrame::create(instance, *frame)) {
        reportStartFailure("the main frame could not be created");
    } else if (!dde->start(kServiceName)) {
        // Registered after the frame exists, so a client never talks to a
        // half-made process. Without the service no client can reach this
        // process, nor ever end it: end now instead of living on unseen.
        reportStartFailure(std::string("the DDE service \"") + kServiceName + "\" could not be registered (" +
                           dde->failure() + ")");
        status = 2;
    } else {
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        status = 0;
    }

    // Orderly exit: no conversation and no command thread outlive this point;
    // tables and items go while the log still exists; the frame goes last.
    dde.reset();
    setConversationPartnerProcessId(0);
    server->stopWorker();
    server.reset();
    dispatcher->releaseAll();
    dispatcher.reset();
    // A HUD's stop leaves the pointer monitor's thread to end on its own; the exit waits for it.
    WindowMouseMonitor::endRetired();
    frame.reset();
    return status;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int status = 1;
    try {
        ThreadIdentity::setMainThread();
        installWin32Platform();
        translateFaultsOnThisThread();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        timeBeginPeriod(1);
        status = runHud(instance);
        BitmapManager::instance().clear();
    } catch (const std::exception& error) {
        writeLog("HudExe (Error)", std::string("Exception: ") + error.what());
    } catch (...) {
        writeLog("HudExe (Error)", "Unknown Exception");
    }
    timeEndPeriod(1);
    return status;
}
