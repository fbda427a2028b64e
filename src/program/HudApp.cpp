// The program's entry and the one place where the layers meet: it installs the
// Win32 platform, makes the command channel, the dispatcher and the hidden main
// frame, hands each lower layer the ports it reports to (the outbox to the
// client, the GUI thread's work queue, the items' change listener and the
// covers' schedule through the dispatcher, the schedule to the frame's tick
// and the clock, the DDE service's listener), runs the GUI
// thread's message loop until the client's conversation has ended, and takes
// everything down in order.
#include <windows.h>

#include <mmsystem.h>

#include <chrono>
#include <cstdlib>
#include <vector>
#include <ctime>
#include <memory>

#include "app/CommandDispatcher.h"
#include "app/HudWindowMain.h"
#include "app/IPCServer.h"
#include "app/ResourceReport.h"
#include "core/Log.h"
#include "core/ResourceCounts.h"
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
#include "platform/SharedArea.h"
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

// Test and benchmark switches, read from the environment and meant for
// nothing else: GLIMMERSTACKHUD_TEST_REPORT_MS shortens the resource report's
// 10 minutes; GLIMMERSTACKHUD_TEST_REFUSE ("kind:fromMs:forMs,...", kinds gdi,
// dc, window, timer, hook, handle, menu, times from start) makes the owners
// refuse creation for a while, as the system does at its limits.
std::chrono::milliseconds reportInterval()
{
    const char* text = std::getenv("GLIMMERSTACKHUD_TEST_REPORT_MS");
    const long ms = text ? std::atol(text) : 0;
    return ms >= 100 ? std::chrono::milliseconds(ms) : ResourceReport::kDefaultInterval;
}

void scheduleTestRefusals(std::chrono::steady_clock::time_point start)
{
    const char* text = std::getenv("GLIMMERSTACKHUD_TEST_REFUSE");
    std::vector<ResourceCounts::Refusal> refusals;
    if (text && parseRefusals(text, start, refusals))
        resourceCounts().scheduleRefusals(std::move(refusals));
}

// The objects that live from start-up to exit, in the order they are made.
struct Program {
    Program(OverlayPlatform& windows, CoverSchedulePlatform& clock)
        : clock(clock), covers(windows, clock), itemChanges(covers), clockListener(covers)
    {
    }
    // Before any part goes, after takeDown or a start-up that failed half-way:
    // the clock's timer outlives the program and must find no listener.
    ~Program() { clock.listen(nullptr); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    CoverSchedulePlatform& clock;
    // Made first and gone last: every HUD, the pointer monitor's thread and
    // the main frame's tick reach the schedule.
    CoverSchedule covers;
    CoverFrameRequests itemChanges;
    CoverScheduleRunner clockListener;
    std::unique_ptr<ResourceReport> resources;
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
    const auto start = std::chrono::steady_clock::now();
    scheduleTestRefusals(start);
    program.resources = std::make_unique<ResourceReport>(reportInterval(), start, &ResourceReport::processSample,
                                                         ResourceReport::processFigures(processControl()));
    program.server = std::make_unique<IPCServer>(
        sharedAreaProvider(),
        [&program](const std::string& text, bool& executed, bool& stop) {
            program.dispatcher->executeText(text, executed, stop);
        },
        [&program] { return static_cast<int>(program.dispatcher->executedCount()); });
    program.server->setThreadStartHook(&translateFaultsOnThisThread);
    IPCServer* ipc = program.server.get();
    program.frame = std::make_unique<HudWindowMain>(ipc, &program.covers);
    HudWindowMain& frame = *program.frame;
    program.dispatcher = std::make_unique<CommandDispatcher>(
        HudPorts{frame, frame, program.itemChanges, program.covers, overlayPlatform(), pointerPlatform(),
                 popupMenuPlatform(), textBackend(), program.clock, processControl()});
    program.dispatcher->setBetweenLines([ipc] { ipc->duringBatch(); });
    program.clock.listen(&program.clockListener);
    ResourceReport* resources = program.resources.get();
    program.frame->setEveryTick([resources] { resources->onTick(std::chrono::steady_clock::now()); });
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
// tables and items go while the log still exists; then the frame. The
// covers' schedule outlives everything that reaches it: the HUDs (which
// remove their covers from it), the pointer monitor's thread (which asks it
// for frames) and the frame (whose tick looks at the table in front): it goes
// with the program, once the clock has stopped telling it.
void takeDown(Program& program)
{
    program.resources->atExit();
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
    Program program(overlayPlatform(), coverSchedulePlatform());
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
