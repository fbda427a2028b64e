#include "ClientThread.h"

#include "ClientDefaults.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// How long the thread sleeps between turns when nothing wakes it: while lines
// wait for the HUD to empty its area (it looks every 1 to 50 ms), and while idle
// (the HUD writes its lines at most every 100 ms and keeps them meanwhile).
constexpr DWORD kBusyTurnMs = 1;
constexpr DWORD kIdleTurnMs = 10;

std::string limitText(size_t waiting, size_t limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "%lu bytes wait for the HUD to take them (limit %lu)",
                  static_cast<unsigned long>(waiting), static_cast<unsigned long>(limit));
    return text;
}

// Waits for event while answering the messages other threads send to this one.
// Opening the conversation broadcasts to every top-level window, the caller's
// own (a GUI program's windows, or the input window the system gives any thread
// with a message queue) among them: a caller that only waited would never answer,
// and the library's thread would wait for it for ever.
void waitAnsweringSentMessages(HANDLE event)
{
    while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Answers what other threads sent to this one, when it is a thread with windows.
void answerSentMessages()
{
    if (!IsGUIThread(FALSE))
        return;
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

std::chrono::steady_clock::time_point after(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

} // namespace

ClientThread::ClientThread(const gshud_options& options) : options_(options)
{
    if (options.server_path)
        serverPath_ = options.server_path;
    options_.server_path = nullptr;
    if (options_.queue_limit_bytes == 0)
        options_.queue_limit_bytes = clientDefaults::queueLimitBytes;
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    openedEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    finishedEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

ClientThread::~ClientThread()
{
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake();
        waitAnsweringSentMessages(finishedEvent_);
        thread_.join();
    }
    for (HANDLE event : {wake_, openedEvent_, finishedEvent_})
        if (event)
            CloseHandle(event);
}

gshud_status ClientThread::open(std::string& error)
{
    if (!wake_ || !openedEvent_ || !finishedEvent_) {
        error = "cannot create the events of the library's thread";
        return GSHUD_BAD_ARGUMENT;
    }
    thread_ = std::thread([this] {
        run();
        SetEvent(finishedEvent_);
    });
    waitAnsweringSentMessages(openedEvent_);
    std::unique_lock<std::mutex> lock(mutex_);
    error = openError_;
    if (openStatus_ != GSHUD_OK) {
        lock.unlock();
        waitAnsweringSentMessages(finishedEvent_);
        thread_.join();
    }
    return openStatus_;
}

void ClientThread::run()
{
    gshud_options sessionOptions = options_;
    sessionOptions.server_path = serverPath_.empty() ? nullptr : serverPath_.c_str();
    // The thread pumps its own messages: that is what it is for.
    sessionOptions.no_message_pump = 0;
    std::optional<ClientSession> session;
    session.emplace(sessionOptions);
    const gshud_status status = session->open();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openStatus_ = status;
        openError_ = session->errorText();
        process_ = session->serverProcess();
        processId_ = session->serverProcessId();
        revivable_ = status == GSHUD_OK && session->revivable();
    }
    connected_ = session->connected();
    SetEvent(openedEvent_);
    if (status != GSHUD_OK)
        return;

    for (;;) {
        turn(*session);
        bool busy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closing_)
                break;
            // Lines for a HUD that is gone never leave: no hurry then.
            busy = !tasks_.empty() || (connected_ && (!inbound_.empty() || !drained_));
        }
        MsgWaitForMultipleObjects(1, &wake_, FALSE, busy ? kBusyTurnMs : kIdleTurnMs, QS_ALLINPUT);
    }

    // The last lines queued before the close go out with the session's own flush.
    turn(*session);
    int flushTimeoutMs, exitTimeoutMs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; !inbound_.empty(); inbound_.pop_front())
            session->enqueue(std::move(inbound_.front()));
        inboundBytes_ = 0;
        flushTimeoutMs = flushTimeoutMs_;
        exitTimeoutMs = exitTimeoutMs_;
    }
    const gshud_status closed = session->close(flushTimeoutMs, exitTimeoutMs);
    std::string closeError = closed == GSHUD_OK ? std::string() : session->errorText();
    std::deque<std::string> last;
    session->takeReceived(last);
    session.reset(); // DDE is let go on the thread that took it up
    {
        std::lock_guard<std::mutex> lock(mutex_);
        revivable_ = false;
    }
    connected_ = false;
    deliver(last);
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    closeStatus_ = closed;
    closeError_ = std::move(closeError);
    changed_.notify_all();
}

void ClientThread::turn(ClientSession& session)
{
    std::deque<std::function<void(ClientSession&)>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(tasks_);
        for (; !inbound_.empty(); inbound_.pop_front())
            session.enqueue(std::move(inbound_.front()));
        inboundBytes_ = 0;
    }
    for (auto& task : tasks)
        task(session);
    session.poll();
    std::deque<std::string> lines;
    session.takeReceived(lines);
    publish(session);
    deliver(lines);
}

void ClientThread::publish(ClientSession& session)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = session.connected();
        sessionBytes_ = session.queuedBytes();
        sessionLines_ = session.queuedLines();
        drained_ = session.drained();
        // A HUD started in place of one that ended: its process, the count, or
        // the end of trying. Read together with connected_, so that no waiter
        // takes an outage for the end.
        revivable_ = session.revivable();
        if (session.gaveUp())
            gaveUpText_ = session.gaveUpText();
        process_ = session.serverProcess();
        processId_ = session.serverProcessId();
        restarts_ = session.restartCount();
    }
    changed_.notify_all();
}

void ClientThread::deliver(std::deque<std::string>& lines)
{
    if (options_.on_line) {
        for (const std::string& line : lines)
            options_.on_line(options_.callback_context, line.c_str(), line.size());
        bool ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended = this->ended();
        }
        if (ended && !endReported_) {
            endReported_ = true;
            options_.on_line(options_.callback_context, nullptr, 0);
        }
        return;
    }
    if (lines.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::string& line : lines)
            received_.push_back(std::move(line));
    }
    changed_.notify_all();
}

gshud_status ClientThread::send(const char* line, std::string& error)
{
    const size_t length = std::strlen(line);
    if (const gshud_status status = ClientSession::refusal(line, length, error); status != GSHUD_OK)
        return status;
    if (options_.no_client_area) {
        error = "this client has no client area (opened with no_client_area)";
        return GSHUD_AREA_FAILED;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // While a HUD that ended is replaced, lines wait for the new one.
        if (const gshud_status refused = sendRefusal(error); refused != GSHUD_OK)
            return refused;
        const size_t waiting = inboundBytes_ + sessionBytes_;
        if (waiting + length > options_.queue_limit_bytes) {
            error = limitText(waiting, options_.queue_limit_bytes);
            return GSHUD_QUEUE_FULL;
        }
        inbound_.emplace_back(line, length);
        inboundBytes_ += length;
        drained_ = false;
    }
    wake();
    return GSHUD_OK;
}

template <class Done>
bool ClientThread::waitAnswering(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline,
                                 Done done)
{
    // The library's thread may be opening a conversation (a HUD started in
    // place of one that ended): that waits for every top-level window to answer,
    // the caller's among them, so a caller waiting here answers meanwhile.
    constexpr auto kAnswerEvery = std::chrono::milliseconds(5);
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kAnswerEvery, deadline - now));
        if (done())
            return true;
        lock.unlock();
        answerSentMessages();
        lock.lock();
    }
    return true;
}

gshud_status ClientThread::sendRefusal(std::string& error) const
{
    if (!gaveUpText_.empty()) {
        error = gaveUpText_;
        return GSHUD_GAVE_UP;
    }
    if (ended()) {
        error = "the conversation is closed";
        return GSHUD_DISCONNECTED;
    }
    return GSHUD_OK;
}

gshud_status ClientThread::poll(std::string& error) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sendRefusal(error);
}

gshud_status ClientThread::flush(int timeoutMs, std::string& error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool done = waitAnswering(lock, after(timeoutMs), [this] {
        return (inbound_.empty() && drained_) || ended();
    });
    if (done && inbound_.empty() && drained_)
        return GSHUD_OK;
    if (ended()) {
        error = "the conversation closed before the HUD took every line";
        return GSHUD_DISCONNECTED;
    }
    char text[160];
    std::snprintf(text, sizeof text, "the HUD did not take the written lines within %d ms (%lu lines unwritten)",
                  timeoutMs, static_cast<unsigned long>(inbound_.size() + sessionLines_));
    error = text;
    return GSHUD_TIMEOUT;
}

gshud_status ClientThread::receive(char* buffer, size_t size, size_t* length, int timeoutMs, std::string& error)
{
    if (options_.on_line) {
        error = "the lines go to the on_line callback; gshud_receive has none to give";
        return GSHUD_BAD_ARGUMENT;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const bool queued = waitAnswering(lock, after(timeoutMs), [this] {
        return !received_.empty() || ended();
    });
    if (!queued || received_.empty()) {
        if (ended()) {
            error = "the conversation is closed and every line was received";
            return GSHUD_DISCONNECTED;
        }
        return GSHUD_TIMEOUT;
    }
    const std::string& line = received_.front();
    if (length)
        *length = line.size();
    if (!buffer || size <= line.size()) {
        char text[96];
        std::snprintf(text, sizeof text, "the line needs a buffer of %lu bytes",
                      static_cast<unsigned long>(line.size() + 1));
        error = text;
        return GSHUD_BAD_ARGUMENT;
    }
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    received_.pop_front();
    return GSHUD_OK;
}

size_t ClientThread::queuedLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inbound_.size() + sessionLines_;
}

gshud_status ClientThread::onSessionThread(const std::function<gshud_status(ClientSession&)>& step,
                                           std::string& error)
{
    if (onOwnThread()) {
        error = "this call cannot be made from the on_line callback";
        return GSHUD_BAD_ARGUMENT;
    }
    bool done = false;
    gshud_status status = GSHUD_OK;
    std::unique_lock<std::mutex> lock(mutex_);
    if (closing_ || finished_) {
        error = "the client is closing";
        return GSHUD_DISCONNECTED;
    }
    tasks_.push_back([&](ClientSession& session) {
        const gshud_status result = step(session);
        // A step may have closed the conversation: the caller's next call must know.
        std::lock_guard<std::mutex> guard(mutex_);
        connected_ = session.connected();
        revivable_ = session.revivable();
        status = result;
        if (result < 0 || result == GSHUD_TIMEOUT)
            error = session.errorText();
        done = true;
        changed_.notify_all();
    });
    lock.unlock();
    wake();
    lock.lock();
    waitAnswering(lock, std::chrono::steady_clock::time_point::max(), [&] { return done; });
    return status;
}

gshud_status ClientThread::close(int flushTimeoutMs, int exitTimeoutMs, std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        flushTimeoutMs_ = flushTimeoutMs;
        exitTimeoutMs_ = exitTimeoutMs;
    }
    wake();
    waitAnsweringSentMessages(finishedEvent_);
    thread_.join();
    error = closeError_;
    return closeStatus_;
}
