// The C interface: each call checks its arguments, runs the session's step (on
// the library's own thread in the threaded mode) and keeps the text of what went
// wrong for the calling thread. No C++ exception leaves the library.
#include <memory>
#include <new>
#include <string>

#include "CallError.h"
#include "ClientSession.h"
#include "ClientThread.h"
#include "StatusNames.h"
#include "gshud_client.h"

// Exactly one of the two is set: the session itself in the single-thread mode,
// the thread that owns it in the threaded mode.
struct gshud_client {
    std::unique_ptr<ClientSession> session;
    // Tested first wherever the mode matters. When it is null the session is used without another
    // check, so a client handed to a caller must already hold one of the two.
    std::unique_ptr<ClientThread> thread;
};

namespace {

// Texts for gshud_error_text, per calling thread: in the threaded mode several
// threads call at once. The open's and the close's text outlive the client.
thread_local std::string callError;
// What gshud_error_text gives for a null client: the only text a caller can reach when an open
// failed or a close has freed the client.
thread_local std::string openError;

gshud_status failed(gshud_status status, const std::string& text) { return failedCall(status, text); }

// Runs single on the session, or threaded on the thread that owns it.
template <class Single, class Threaded>
gshud_status guarded(gshud_client* client, Single single, Threaded threaded)
{
    // No text is stored for a null client, so both error texts keep their earlier content.
    if (!client)
        return GSHUD_BAD_ARGUMENT;
    try {
        if (client->thread) {
            // The text comes back through a local string because callError is per thread: one set
            // on the library's thread would not be seen by the caller.
            std::string error;
            const gshud_status status = threaded(*client->thread, error);
            return failed(status, error);
        }
        const gshud_status status = single(*client->session);
        // The session's text is read straight after the step, on the thread that ran it, before
        // another step can replace it.
        return failed(status, client->session->errorText());
    } catch (const std::bad_alloc&) {
        return failed(GSHUD_BAD_ARGUMENT, "out of memory");
    }
}

// A step of the session, run where the session lives.
template <class Step> gshud_status onSession(gshud_client* client, Step step)
{
    // The same step serves both modes. Steps may capture the caller's locals by reference, so
    // onSessionThread must not return while the step can still run.
    return guarded(
        client, [&](ClientSession& session) { return step(session); },
        [&](ClientThread& thread, std::string& error) { return thread.onSessionThread(step, error); });
}

} // namespace

// Stores the text only on failure; a success leaves the earlier text standing, so the text means
// something only after a failed call. It returns the status so that callers can report and return
// in one statement, the typed calls included.
gshud_status failedCall(gshud_status status, const std::string& text)
{
    if (status != GSHUD_OK)
        callError = text;
    return status;
}

extern "C" {

void gshud_options_init(gshud_options* options)
{
    // Replaces the whole structure, so it has to be called before the caller sets its own options.
    if (options)
        *options = gshud_options{};
}

// Bad arguments are refused before anything is built. From then on the result is null until the
// open has fully succeeded, and a half-made client belongs to made, whose destructor discards it
// on each failing path. Errors go to openError, since the caller gets no client to ask about.
gshud_status gshud_open(const gshud_options* options, gshud_client** client)
{
    if (!client) {
        openError = "gshud_open needs somewhere to put the client";
        return GSHUD_BAD_ARGUMENT;
    }
    *client = nullptr;
    if (!options) {
        openError = "gshud_open needs options (gshud_options_init fills in the defaults)";
        return GSHUD_BAD_ARGUMENT;
    }
    // In the single-thread mode there is no library thread to run the callback on.
    if (options->on_line && !options->threaded) {
        openError = "an on_line callback needs the threaded mode (threaded = 1)";
        return GSHUD_BAD_ARGUMENT;
    }
    std::unique_ptr<gshud_client> made;
    try {
        made = std::make_unique<gshud_client>();
        gshud_status status;
        if (options->threaded) {
            made->thread = std::make_unique<ClientThread>(*options);
            status = made->thread->open(openError);
        } else {
            made->session = std::make_unique<ClientSession>(*options);
            status = made->session->open();
            // Copied now, because the session and its text are destroyed with made when this
            // function returns the failure. The threaded open writes into openError directly.
            if (status != GSHUD_OK)
                openError = made->session->errorText();
        }
        if (status != GSHUD_OK)
            return status;
    } catch (const std::bad_alloc&) {
        openError = "out of memory";
        return GSHUD_BAD_ARGUMENT;
    }
    *client = made.release();
    return GSHUD_OK;
}

gshud_status gshud_send(gshud_client* client, const char* line)
{
    // Checked only for a real client; a null one falls through to guarded, which refuses it.
    if (client && !line)
        return failed(GSHUD_BAD_ARGUMENT, "gshud_send needs a line");
    return guarded(
        client, [line](ClientSession& session) { return session.send(line); },
        [line](ClientThread& thread, std::string& error) { return thread.send(line, error); });
}

gshud_status gshud_poll(gshud_client* client)
{
    return guarded(
        client,
        [](ClientSession& session) {
            // Polling comes first so that the answers below describe the state after this step.
            // Having given up is tested before the connection, so its own status and text win over
            // the general GSHUD_DISCONNECTED.
            session.poll();
            if (session.gaveUp())
                return session.fail(GSHUD_GAVE_UP, session.gaveUpText());
            // A HUD that ended and is not yet gone for good is brought back at a later poll.
            if (session.connected() || session.revivable())
                return GSHUD_OK;
            return session.fail(GSHUD_DISCONNECTED, "the conversation is closed");
        },
        [](ClientThread& thread, std::string& error) { return thread.poll(error); });
}

gshud_status gshud_flush(gshud_client* client, int timeout_ms)
{
    return guarded(
        client, [=](ClientSession& session) { return session.flush(timeout_ms); },
        [=](ClientThread& thread, std::string& error) { return thread.flush(timeout_ms, error); });
}

// The pointers are captured by value but still refer to the caller's memory, which must stay valid
// until the call returns.
gshud_status gshud_receive(gshud_client* client, char* buffer, size_t size, size_t* length, int timeout_ms)
{
    return guarded(
        client, [=](ClientSession& session) { return session.receive(buffer, size, length, timeout_ms); },
        [=](ClientThread& thread, std::string& error) {
            return thread.receive(buffer, size, length, timeout_ms, error);
        });
}

gshud_status gshud_close(gshud_client* client, int flush_timeout_ms, int exit_timeout_ms)
{
    // From the callback, the delete below would destroy the thread's object while that thread is
    // still running inside it. This refusal leaves the client alive, so it still has to be closed
    // from another thread.
    if (client && client->thread && client->thread->onOwnThread())
        return failed(GSHUD_BAD_ARGUMENT, "gshud_close cannot be called from the on_line callback");
    const gshud_status status = guarded(
        client, [=](ClientSession& session) { return session.close(flush_timeout_ms, exit_timeout_ms); },
        [=](ClientThread& thread, std::string& error) {
            return thread.close(flush_timeout_ms, exit_timeout_ms, error);
        });
    // After the delete the caller can only ask with a null client, which reads openError, so the
    // text has to move there first.
    if (client && status != GSHUD_OK)
        openError = callError;
    // Runs after a failed close too, such as one that timed out, so the pointer must not be used
    // again after either result. Deleting null does nothing.
    delete client;
    return status;
}

// The client is only compared with null, never looked into. The pointer refers to the calling
// thread's string and holds until a later failure on that thread replaces it.
const char* gshud_error_text(const gshud_client* client)
{
    return client ? callError.c_str() : openError.c_str();
}

// Never gives null: a value that is not in the table gets a fixed text.
const char* gshud_status_name(gshud_status status)
{
    for (const StatusName& entry : statusNames())
        if (entry.status == status)
            return entry.name;
    return "unknown status";
}

int gshud_connected(const gshud_client* client)
{
    if (!client)
        return 0;
    return client->thread ? client->thread->connected() : client->session->connected();
}

int gshud_area_empty(gshud_client* client)
{
    bool empty = false;
    // The step's status is dropped, so a null client, or a step that could not be run, gives 0,
    // the same as an area that is not empty.
    onSession(client, [&](ClientSession& session) {
        empty = session.areaEmpty();
        return GSHUD_OK;
    });
    return empty;
}

size_t gshud_queued_lines(const gshud_client* client)
{
    if (!client)
        return 0;
    return client->thread ? client->thread->queuedLines() : client->session->queuedLines();
}

void gshud_set_reading(gshud_client* client, int reading)
{
    // The caller gets no status, but a failure still leaves its text in callError.
    onSession(client, [=](ClientSession& session) {
        session.setReading(reading != 0);
        return GSHUD_OK;
    });
}

gshud_status gshud_write_raw(gshud_client* client, const void* bytes, size_t size, int timeout_ms)
{
    // A null pointer is accepted together with a size of 0.
    if (client && !bytes && size)
        return failed(GSHUD_BAD_ARGUMENT, "gshud_write_raw needs the bytes");
    return onSession(client, [=](ClientSession& session) { return session.writeRaw(bytes, size, timeout_ms); });
}

void gshud_disconnect(gshud_client* client)
{
    // Leaves the client itself allocated; gshud_close must still be called to free it.
    onSession(client, [](ClientSession& session) {
        session.disconnect();
        return GSHUD_OK;
    });
}

gshud_status gshud_wait_server(gshud_client* client, int timeout_ms, unsigned long* exit_code)
{
    return onSession(client, [=](ClientSession& session) { return session.waitServer(timeout_ms, exit_code); });
}

void* gshud_server_process(const gshud_client* client)
{
    if (!client)
        return nullptr;
    return client->thread ? client->thread->serverProcess() : client->session->serverProcess();
}

unsigned long gshud_server_process_id(const gshud_client* client)
{
    if (!client)
        return 0;
    return client->thread ? client->thread->serverProcessId() : client->session->serverProcessId();
}

unsigned gshud_restart_count(const gshud_client* client)
{
    if (!client)
        return 0;
    return client->thread ? client->thread->restartCount() : client->session->restartCount();
}

// A constant of the class, so it can be asked before any client exists.
size_t gshud_area_size(void) { return ClientSession::areaSize; }

} // extern "C"
