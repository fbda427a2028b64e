// The program's entry: prepares the process, creates the hidden main frame with
// its DDE service and runs the GUI thread's message loop until the client's
// conversation has ended.
#include <windows.h>

#include <mmsystem.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "MainFrame.h"
#include "app/HudWindowMain.h"
#include "app/IPCServer.h"
#include "core/Log.h"
#include "core/ThreadIdentity.h"
#include "platform/win32/DdeServer.h"
#include "platform/win32/Win32GuiPump.h"
#include "platform/win32/Win32SharedArea.h"

#if __has_include("app/CommandDispatcher.h")
#include "app/CommandDispatcher.h"
#define HUD_HAVE_DISPATCHER 1
#else
#include "core/Settings.h"
#endif
#if __has_include("platform/ProcessControl.h")
#include "platform/ProcessControl.h"
#define HUD_HAVE_PROCESS_CONTROL 1
#endif

namespace {

#ifndef HUD_HAVE_DISPATCHER
// Until the command language lands: the log directory only, everything else refused.
class CommandDispatcher {
public:
    void executeText(const std::string& text, bool& executed, bool&)
    {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 2;
            if (line.empty())
                continue;
            executed = true;
            ++count_;
            if (line.rfind("GSKH:Directory\t", 0) == 0) {
                Settings::setDataDirectory(line.substr(15));
                setLogFile(line.substr(15) + "/GlimmerstackHud.log");
                writeLog("HudExe", "Hud process began.");
            } else {
                writeLog("IPCServer", "NOT executed: " + line);
            }
        }
    }
    int executedCount() const { return count_; }

private:
    int count_ = 0;
};
#endif

void recordPartner(uint32_t processId)
{
#ifdef HUD_HAVE_PROCESS_CONTROL
    setConversationPartnerProcessId(processId);
#else
    (void)processId;
#endif
}

int runHud(HINSTANCE instance)
{
    auto dispatcher = std::make_unique<CommandDispatcher>();
    CommandDispatcher* commands = dispatcher.get();
    auto server = std::make_unique<IPCServer>(
        [commands](const std::string& text, bool& executed, bool& stop) { commands->executeText(text, executed, stop); },
        [commands] { return commands->executedCount(); });
    auto frame = std::make_unique<HudWindowMain>(server.get());
    auto dde = std::make_unique<DdeServer>(*server);
    dde->setPartnerListener(&recordPartner);

    int status = 1;
    if (MainFrame::create(instance, *frame)) {
        // Registered after the frame exists, so a client never talks to a half-made process.
        dde->start("GlimmerstackHud:IPC");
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
    server->stopWorker();
    server.reset();
    dispatcher.reset();
    frame.reset();
    return status;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int status = 1;
    try {
        ThreadIdentity::setMainThread();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        timeBeginPeriod(1);
        installWin32SharedAreaProvider();
        installWin32GuiPump();
        status = runHud(instance);
    } catch (const std::exception& error) {
        writeLog("HudExe (Error)", std::string("Exception: ") + error.what());
    } catch (...) {
        writeLog("HudExe (Error)", "Unknown Exception");
    }
    timeEndPeriod(1);
    return status;
}
