#include "ClientSession.h"

#include "ClientDefaults.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kKeepAlive = "-1\tPing\tPing";

// DDEML calls back without user data; there is one session per process.
ClientSession* openSession = nullptr;

// DDEML sends XTYP_DISCONNECT when the partner ends the conversation, not when this side calls
// DdeDisconnect. It arrives while window messages are dispatched, so a closed conversation is
// noticed only after some message loop on this thread has run. Other transaction types are
// ignored.
HDDEDATA CALLBACK ddeCallback(UINT type, UINT, HCONV conversation, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_DISCONNECT && openSession)
        openSession->conversationEnded(conversation);
    return nullptr;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    // Longer text, for instance with a very long program path, is cut at 511 characters and still
    // zero-terminated.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The 64-bit tick count does not wrap in practice, but it advances in steps of roughly 10 to 16
// ms, so very short time-outs are coarse.
ULONGLONG now() { return GetTickCount64(); }

// Matches the %lu in the messages, since size_t is wider than unsigned long on 64-bit Windows. Use
// it for message text, not for arithmetic.
unsigned long ul(size_t value) { return static_cast<unsigned long>(value); }

} // namespace

ClientSession::ClientSession(const gshud_options& options) : options_(options)
{
    if (options.server_path)
        serverPath_ = options.server_path;
    options_.server_path = nullptr;
    if (options_.connect_timeout_ms <= 0)
        options_.connect_timeout_ms = clientDefaults::connectTimeoutMs;
    if (options_.queue_limit_bytes == 0)
        options_.queue_limit_bytes = clientDefaults::queueLimitBytes;
    if (options_.keep_state && !serverPath_.empty())
        revival_ = std::make_unique<HudRevival>(options.log_path ? options.log_path : "");
    options_.log_path = nullptr;
}

ClientSession::~ClientSession()
{
    // The conversation and the string handles belong to the DDE instance, so they go before
    // DdeUninitialize. Closing the process handle further down does not end the HUD.
    disconnect();
    if (ddeInstance_) {
        if (service_)
            DdeFreeStringHandle(ddeInstance_, service_);
        if (topic_)
            DdeFreeStringHandle(ddeInstance_, topic_);
        DdeUninitialize(ddeInstance_);
    }
    if (process_)
        CloseHandle(process_);
    // A session that open() refused because another was registered must not unregister that other
    // one when it is destroyed.
    if (openSession == this)
        openSession = nullptr;
}

gshud_status ClientSession::fail(gshud_status status, const std::string& text)
{
    error_ = text;
    return status;
}

gshud_status ClientSession::open()
{
    if (openSession)
        return fail(GSHUD_BAD_ARGUMENT, "another client is open in this process (the HUD serves one client)");
    // Registered before connecting, so the callback can find the session as soon as a conversation
    // exists. A failed open stays registered until the destructor runs.
    openSession = this;
    gshud_status status = prepareAreas();
    if (status == GSHUD_OK && !serverPath_.empty())
        status = startServer();
    if (status == GSHUD_OK)
        status = connect();
    if (status != GSHUD_OK && process_) {
        // A HUD we started and could not reach would wait for a client forever.
        TerminateProcess(process_, 1);
        // TerminateProcess only requests the end; this gives the process up to two seconds to be
        // really gone.
        WaitForSingleObject(process_, 2000);
    }
    return status;
}

gshud_status ClientSession::prepareAreas()
{
    std::string error;
    // The HUD looks for the client area only in the first seconds of the
    // conversation, so it must exist before the conversation opens.
    if (!options_.no_client_area) {
        if (!clientArea_.open(clientAreaName, areaSize, true, error))
            return fail(GSHUD_AREA_FAILED, error);
        clientArea_.write("", 0);
    }
    // Whichever side comes first makes the HUD's area; the other opens it.
    if (!serverArea_.open(serverAreaName, areaSize, true, error))
        return fail(GSHUD_AREA_FAILED, error);
    return GSHUD_OK;
}

gshud_status ClientSession::startServer()
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The quotes keep a path with spaces together as one argument. CreateProcess takes a writable
    // command line, hence data() on a local string.
    std::string commandLine = "\"" + serverPath_ + "\"";
    if (!CreateProcessA(serverPath_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return fail(GSHUD_START_FAILED,
                    formatted("cannot start %s (error %lu)", serverPath_.c_str(), GetLastError()));
    CloseHandle(process.hThread);
    // The process handle is kept to notice an early exit, to read the exit code and to end the HUD
    // if it stays.
    process_ = process.hProcess;
    processId_ = process.dwProcessId;
    return GSHUD_OK;
}

gshud_status ClientSession::connect()
{
    // A revived HUD is reached through the instance of the first.
    if (!ddeInstance_) {
        if (DdeInitializeA(&ddeInstance_, &ddeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
            ddeInstance_ = 0;
            return fail(GSHUD_UNREACHABLE, "cannot initialise DDE");
        }
        service_ = DdeCreateStringHandleA(ddeInstance_, serviceName, CP_WINANSI);
        topic_ = DdeCreateStringHandleA(ddeInstance_, serviceName, CP_WINANSI);
    }
    // The HUD registers its service a moment after it starts: retry until then.
    const ULONGLONG deadline = now() + static_cast<ULONGLONG>(options_.connect_timeout_ms);
    for (;;) {
        conversation_ = DdeConnect(ddeInstance_, service_, topic_, nullptr);
        if (conversation_)
            return GSHUD_OK;
        if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            return fail(GSHUD_START_FAILED, formatted("the HUD exited (code %lu) before it could be reached", code));
        }
        if (now() >= deadline)
            return fail(GSHUD_UNREACHABLE, formatted("cannot reach the DDE service %s within %d ms", serviceName,
                                                     options_.connect_timeout_ms));
        pumpMessages();
        Sleep(50);
    }
}

void ClientSession::conversationEnded(HCONV conversation)
{
    // Only the current conversation is forgotten. With the handle cleared, a later disconnect()
    // does not close an ended conversation again.
    if (conversation == conversation_)
        conversation_ = nullptr;
}

void ClientSession::disconnect()
{
    leaving_ = true;
    if (!conversation_)
        return;
    DdeDisconnect(conversation_);
    conversation_ = nullptr;
}

gshud_status ClientSession::refusal(const char* line, size_t length, std::string& text)
{
    if (std::memchr(line, '\r', length) || std::memchr(line, '\n', length)) {
        text = "a command line cannot hold a CR or LF (the HUD splits lines at CR LF)";
        return GSHUD_LINE_REFUSED;
    }
    if (length + 2 > areaSize) {
        text = formatted("a command line of %lu bytes does not fit into the area (at most %lu with its line end)",
                         ul(length), ul(areaSize - 2));
        return GSHUD_LINE_REFUSED;
    }
    return GSHUD_OK;
}

gshud_status ClientSession::send(const char* line)
{
    const size_t length = std::strlen(line);
    std::string text;
    if (const gshud_status status = refusal(line, length, text); status != GSHUD_OK)
        return fail(status, text);
    if (options_.no_client_area)
        return fail(GSHUD_AREA_FAILED, "this client has no client area (opened with no_client_area)");
    if (revival_) {
        reviveIfEnded();
        if (revival_->gaveUp())
            return fail(GSHUD_GAVE_UP, revival_->gaveUpText());
    }
    // While a HUD that is ending is replaced, lines wait for the new one.
    if (!connected() && (!revival_ || leaving_))
        return fail(GSHUD_DISCONNECTED, "the conversation is closed");
    if (queuedBytes_ + length > options_.queue_limit_bytes) {
        poll();
        if (queuedBytes_ + length > options_.queue_limit_bytes)
            return fail(GSHUD_QUEUE_FULL, formatted("%lu bytes wait for the HUD to take them (limit %lu)",
                                                    ul(queuedBytes_), ul(options_.queue_limit_bytes)));
    }
    enqueue(std::string(line, length));
    writeQueuedLines();
    return GSHUD_OK;
}

void ClientSession::enqueue(std::string line)
{
    queuedBytes_ += line.size();
    outgoing_.push_back(std::move(line));
}

void ClientSession::takeReceived(std::deque<std::string>& into)
{
    while (!received_.empty()) {
        into.push_back(std::move(received_.front()));
        received_.pop_front();
    }
}

void ClientSession::pumpMessages()
{
    if (options_.no_message_pump)
        return;
    MSG message;
    // A null window takes messages for every window of this thread, so the caller's own window
    // procedures may run inside send(), poll() or any wait.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void ClientSession::noticeDeadHud()
{
    constexpr ULONGLONG kLifeCheckMs = 200;
    if (!conversation_ || now() < nextLifeCheck_)
        return;
    nextLifeCheck_ = now() + kLifeCheckMs;
    bool gone = process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
    if (!gone) {
        CONVINFO info{};
        info.cb = sizeof info;
        gone = DdeQueryConvInfo(conversation_, QID_SYNC, &info) && info.hwndPartner && !IsWindow(info.hwndPartner);
    }
    // Closed from this side, but not as the client's leaving: a HUD this
    // client started is brought back once its process has ended (its windows
    // go before its process does, so the conversation may be seen gone first).
    if (gone) {
        DdeDisconnect(conversation_);
        conversation_ = nullptr;
    }
}

void ClientSession::poll()
{
    if (revival_)
        reviveIfEnded();
    pumpMessages();
    noticeDeadHud();
    if (reading_)
        readServerArea();
    writeQueuedLines();
}

void ClientSession::readServerArea()
{
    if (!serverArea_.isOpen() || serverArea_.isEmpty())
        return;
    const std::string text = serverArea_.take();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // Text without a final CR LF counts as a whole line, and empty lines are dropped. "A", CR
        // LF, CR LF, "B" is 6 characters: it gives "A" (0 to 1), nothing at 3, then "B" (5 to 6);
        // start becomes 8 and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        if (end > start && (options_.deliver_keepalives || text.compare(start, end - start, kKeepAlive) != 0))
            received_.emplace_back(text, start, end - start);
        start = end + 2;
    }
}

void ClientSession::writeQueuedLines()
{
    // The HUD has taken the previous batch only once the area is empty again.
    if (outgoing_.empty() || !clientArea_.isOpen() || !clientArea_.isEmpty())
        return;
    // Nothing is written for a HUD that is gone, nor between the lines that rebuild its successor.
    if (revival_ && (reviving_ || !connected()))
        return;
    // Only we fill the area: found empty here, it stays empty until the write
    // below, so the batch before is surely taken.
    if (revival_)
        noteTakenBatch();
    std::string batch;
    size_t lines = 0;
    for (; lines < outgoing_.size() && batch.size() + outgoing_[lines].size() + 2 <= areaSize; ++lines) {
        batch += outgoing_[lines];
        batch += "\r\n";
    }
    // A batch that could not be written stays queued for the next poll.
    if (!clientArea_.write(batch.data(), batch.size()))
        return;
    if (revival_)
        lastBatch_.assign(outgoing_.begin(), outgoing_.begin() + static_cast<long>(lines));
    for (; lines > 0; --lines) {
        queuedBytes_ -= outgoing_.front().size();
        outgoing_.pop_front();
    }
}

template <class Done> bool ClientSession::pollUntil(Done done, int timeoutMs)
{
    // A zero or negative time-out still gives one poll and one test. The test comes before the
    // deadline check, so success on the last pass counts.
    const ULONGLONG deadline = now() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        poll();
        if (done())
            return true;
        if (now() >= deadline)
            return false;
        Sleep(1);
    }
}

gshud_status ClientSession::flush(int timeoutMs)
{
    // Both conditions matter: an empty queue means everything was written, an empty area means the
    // HUD took the last batch.
    if (pollUntil([this] { return outgoing_.empty() && areaEmpty(); }, timeoutMs))
        return GSHUD_OK;
    if (!connected())
        return fail(GSHUD_DISCONNECTED, "the conversation closed before the HUD took every line");
    return fail(GSHUD_TIMEOUT, formatted("the HUD did not take the written lines within %d ms (%lu lines unwritten)",
                                         timeoutMs, ul(outgoing_.size())));
}

gshud_status ClientSession::receive(char* buffer, size_t size, size_t* length, int timeoutMs)
{
    // A negative time-out takes only what earlier polls brought: a caller that has just
    // polled drains the queue without asking the HUD's area again for every line.
    const bool queued = !received_.empty() ||
                        (timeoutMs >= 0 && pollUntil([this] { return !received_.empty(); }, timeoutMs));
    if (!queued) {
        if (timeoutMs < 0)
            return GSHUD_TIMEOUT;
        if (!connected())
            return fail(GSHUD_DISCONNECTED, "the conversation is closed and every line was received");
        return GSHUD_TIMEOUT;
    }
    // This refers to the queue's own string, so it must be copied out before pop_front(). A
    // 5-character line needs a buffer of 6; with less it stays queued and the caller can retry.
    const std::string& line = received_.front();
    if (length)
        *length = line.size();
    if (!buffer || size <= line.size())
        return fail(GSHUD_BAD_ARGUMENT, formatted("the line needs a buffer of %lu bytes", ul(line.size() + 1)));
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    received_.pop_front();
    return GSHUD_OK;
}

gshud_status ClientSession::writeRaw(const void* bytes, size_t size, int timeoutMs)
{
    if (!clientArea_.isOpen())
        return fail(GSHUD_AREA_FAILED, "this client has no client area");
    if (size > areaSize)
        return fail(GSHUD_LINE_REFUSED, formatted("%lu bytes do not fit into the area of %lu", ul(size), ul(areaSize)));
    // Each poll first writes queued lines into an empty area, so as long as those writes succeed
    // the raw bytes go out after the queue has drained.
    if (!pollUntil([this] { return clientArea_.isEmpty(); }, timeoutMs))
        return fail(GSHUD_TIMEOUT, formatted("the HUD did not empty the client area within %d ms", timeoutMs));
    if (!clientArea_.write(bytes, size))
        return fail(GSHUD_AREA_FAILED, "the client area stayed locked");
    return GSHUD_OK;
}

gshud_status ClientSession::waitServer(int timeoutMs, unsigned long* exitCode)
{
    if (!process_)
        return fail(GSHUD_BAD_ARGUMENT, "this client did not start the HUD");
    // A caller waiting for the HUD to exit expects the end: it is not revived.
    awaitingExit_ = true;
    const bool ended = pollUntil([this] { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, timeoutMs);
    awaitingExit_ = false;
    if (!ended)
        return fail(GSHUD_TIMEOUT, formatted("the HUD did not exit within %d ms", timeoutMs));
    leaving_ = true;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    if (exitCode)
        *exitCode = code;
    return GSHUD_OK;
}

gshud_status ClientSession::close(int flushTimeoutMs, int exitTimeoutMs)
{
    gshud_status status = GSHUD_OK;
    // The HUD drops a batch it has not taken when the conversation closes.
    if (connected() && (!outgoing_.empty() || !areaEmpty()))
        status = flush(flushTimeoutMs);
    // Happens even when the flush failed; that status is kept and returned at the end, unless the
    // HUD also has to be ended, which replaces it.
    disconnect();
    if (process_ && WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        if (waitServer(exitTimeoutMs, nullptr) != GSHUD_OK) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 2000);
            return fail(GSHUD_SERVER_STAYED,
                        formatted("the HUD did not exit within %d ms of the conversation's end; it was ended",
                                  exitTimeoutMs));
        }
    }
    return status;
}
