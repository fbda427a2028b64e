/*
 * Registers one DDE service name with DDEML and answers the callbacks that follow. start publishes
 * the object through activeServer before it initialises DDEML, because the static callback has no
 * other way to find it. Opened and closed conversations are passed to the listener, while other
 * transactions get fixed answers.
 */
#include "platform/win32/DdeServer.h"

#include <windows.h>

#include <ddeml.h>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/ConversationListener.h"

// DDEML's callback carries no user data; there is one service per process.
static DdeServer* activeServer = nullptr;

struct DdeCallbacks {
    static HDDEDATA CALLBACK callback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ service, HDDEDATA,
                                      ULONG_PTR, ULONG_PTR)
    {
        // DDEML calls this function through a C interface that exceptions must not cross, so
        // whatever the listener throws is logged and the transaction answers null.
        try {
            DdeServer* self = activeServer;
            if (!self)
                return nullptr;
            switch (type) {
            // DdeCmpStringHandles returns 0 for equal names, so the comparison yields 1 to accept
            // the client and 0 to turn it away.
            case XTYP_CONNECT:
                // Any topic, but only our own service.
                return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(
                    DdeCmpStringHandles(service, static_cast<HSZ>(self->serviceHandle_)) == 0));
            // The partner is looked up here and not at XTYP_CONNECT, since the conversation handle
            // exists only once the connection is made.
            case XTYP_CONNECT_CONFIRM:
                self->listener_.onConversationOpened(partnerOf(conversation));
                return nullptr;
            case XTYP_DISCONNECT:
                self->listener_.onConversationClosed();
                return nullptr;
            case XTYP_EXECUTE:
                return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(DDE_FACK));
            case XTYP_POKE:
                return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(DDE_FNOTPROCESSED));
            case XTYP_ADVSTART:
                return reinterpret_cast<HDDEDATA>(static_cast<UINT_PTR>(TRUE));
            default:
                // Requests, advise data and wildcard connects get nothing.
                return nullptr;
            }
        } catch (const std::exception& error) {
            writeLog("IPCServer (Error)", error.what());
        } catch (...) {
            writeLog("IPCServer (Error)", "Unknown exception");
        }
        return nullptr;
    }

    // The client's process, from the window its side of the conversation uses; 0 when unknown.
    static uint32_t partnerOf(HCONV conversation)
    {
        CONVINFO info{};
        info.cb = sizeof info;
        if (!DdeQueryConvInfo(conversation, QID_SYNC, &info) || !info.hwndPartner)
            return 0;
        DWORD processId = 0;
        if (!GetWindowThreadProcessId(info.hwndPartner, &processId))
            return 0;
        return processId;
    }
};

bool DdeServer::start(const std::string& serviceName)
{
    // Starting again releases the previous instance and name first; otherwise their handles would
    // be overwritten and lost.
    stop();
    activeServer = this;
    DWORD instance = 0;
    const UINT result = DdeInitializeA(&instance, &DdeCallbacks::callback,
                                       APPCLASS_STANDARD | CBF_FAIL_SELFCONNECTIONS | CBF_SKIP_REGISTRATIONS |
                                           CBF_SKIP_UNREGISTRATIONS,
                                       0);
    failure_.clear();
    if (result != DMLERR_NO_ERROR) {
        failure_ = formatText("DdeInitialize failed (%u)", result);
        writeLog("IPCServer (Error)", failure_);
        activeServer = nullptr;
        return false;
    }
    // Stored before the name is registered, so that the failure path below can leave the clean-up
    // to stop.
    instance_ = instance;
    HSZ service = DdeCreateStringHandleA(instance, serviceName.c_str(), CP_WINANSI);
    serviceHandle_ = service;
    if (!service || !DdeNameService(instance, service, nullptr, DNS_REGISTER)) {
        // The error is read before stop, which ends the instance that DdeGetLastError asks about.
        failure_ = formatText("Unable to register the DDE service (%u)", DdeGetLastError(instance));
        writeLog("IPCServer (Error)", failure_);
        stop();
        return false;
    }
    return true;
}

void DdeServer::stop()
{
    // The instance is 0 before a successful start and after a stop, so the destructor may call
    // this again without effect. The name and its string handle belong to the instance and are
    // released before it ends.
    if (instance_) {
        if (serviceHandle_) {
            DdeNameService(instance_, static_cast<HSZ>(serviceHandle_), nullptr, DNS_UNREGISTER);
            DdeFreeStringHandle(instance_, static_cast<HSZ>(serviceHandle_));
        }
        DdeUninitialize(instance_);
    }
    instance_ = 0;
    serviceHandle_ = nullptr;
    // Another server may have taken over the callback since; its pointer is left in place.
    if (activeServer == this)
        activeServer = nullptr;
}
