// The program's entry and the one place where the layers meet: it installs the
// Win32 platform, makes the command channel, the dispatcher and the hidden main
// frame, hands each lower layer the ports it reports to (the outbox to the
// client, the GUI thread's work queue and the items' change listener through
// the dispatcher, the covers' clock, the DDE service's listener), runs the GUI
// thread's message loop until the client's conversation has ended, and takes
// everything down in order.
#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "app/IPCServer.h"
#include "core/Log.h"
#include "core/ThreadIdentity.h"
#include "overlay/CoverSchedule.h"
#include "overlay/HudPorts.h"
#include "overlay/WindowMouseMonitor.h"
#include "platform/ConversationListener.h"
#include "platform/CoverSchedulePlatform.h"
#include "platform/OverlayPlatform.h"
#include "platform/Platform.h"
#include "platform/PointerPlatform.h"
#include "platform/PopupMenu.h"
#include "platform/TextBackend.h"
#include "platform/ProcessControl.h"
#include "platform/win32/DdeServer.h"
#include "platform/win32/Win32Platform.h"
#include "program/MainFrame.h"
#include "resources/BitmapManager.h"

namespace {

constexpr const char* kServiceName = "GlimmerstackHud:IPC";

// The DDE service's reports, passed to the command channel: opening the
// conversation starts the command thread, closing it ends it. The client's
// process is remembered while its conversation is open.
class ClientConversation final : public ConversationListener {
public:
    explicit ClientConversation(IPCServer& server) : server_(server) {}

    void onConversationOpened(uint32_t partnerProcessId) override
    {
        server_.onAcceptConnection();
        if (partnerProcessId != 0)
            setConversationPartnerProcessId(partnerProcessId);
    }

    void onConversationClosed() override
    {
        setConversationPartnerProcessId(0);
        server_.onDisconnect();
    }

private:
    IPCServer& server_;
};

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

// The objects that live from start-up to exit, in the order they are made.
struct Program {
    CoverFrameRequests itemChanges;
    CoverScheduleRunner clockListener;
    std::unique_ptr<IPCServer> server;
    std::unique_ptr<HudWindowMain> frame;
    std::unique_ptr<CommandDispatcher> dispatcher;
    std::unique_ptr<ClientConversation> conversation;
    std::unique_ptr<DdeServer> dde;
};

// The command channel reaches the dispatcher only once a conversation opens,
// which is after all of this: the dispatcher can come after the frame it
// sends through.
void assemble(Program& program)
{
    program.server = std::make_unique<IPCServer>(
        [&program](const std::string& text, bool& executed, bool& stop) {
            program.dispatcher->executeText(text, executed, stop);
        },
        [&program] { return static_cast<int>(program.dispatcher->executedCount()); });
    program.server->setThreadStartHook(&translateFaultsOnThisThread);
    IPCServer* ipc = program.server.get();
    program.frame = std::make_unique<HudWindowMain>(ipc);
    HudWindowMain& frame = *program.frame;
    program.dispatcher = std::make_unique<CommandDispatcher>(HudPorts{frame, frame, program.itemChanges, overlayPlatform(),
                                                                      pointerPlatform(), popupMenuPlatform(),
                                                                      textBackend(),
                                                                      coverSchedulePlatform(), processControl()});
    program.dispatcher->setBetweenLines([ipc] { ipc->duringBatch(); });
    coverSchedulePlatform().listen(&program.clockListener);
    program.conversation = std::make_unique<ClientConversation>(*ipc);
    program.dde = std::make_unique<DdeServer>(*program.conversation);
}

int runMessageLoop()
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

// Orderly exit: no conversation and no command thread outlive this point;
// tables and items go while the log still exists; the frame goes last.
void takeDown(Program& program)
{
    program.dde.reset();
    setConversationPartnerProcessId(0);
    program.server->stopWorker();
    program.server.reset();
    program.dispatcher->releaseAll();
    program.dispatcher.reset();
    // A HUD's stop leaves the pointer monitor's thread to end on its own; the exit waits for it.
    WindowMouseMonitor::endRetired();
    popupMenuPlatform().closePopupMenus();
    program.frame.reset();
}

int serve(HINSTANCE instance, Program& program)
{
    HWND frameWindow = MainFrame::create(instance, *program.frame);
    if (!frameWindow) {
        reportStartFailure("the main frame could not be created");
        return 1;
    }
    // Registered after the frame exists, so a client never talks to a
    // half-made process. Without the service no client can reach this
    // process, nor ever end it: end now instead of living on unseen.
    if (!program.dde->start(kServiceName)) {
        reportStartFailure(std::string("the DDE service \"") + kServiceName + "\" could not be registered (" +
                           program.dde->failure() + ")");
        return 2;
    }
    return runMessageLoop();
}

int runHud(HINSTANCE instance)
{
    Program program;
    assemble(program);
    const int status = serve(instance, program);
    takeDown(program);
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
