// The C interface: each call checks its arguments, runs the session's step and
// keeps the text of what went wrong. No C++ exception leaves the library.
#include <new>
#include <string>

#include "ClientSession.h"
#include "gshud_client.h"

struct gshud_client {
    ClientSession session;
    explicit gshud_client(const gshud_options& options) : session(options) {}
};

namespace {

// The failed open's text, for gshud_error_text(NULL); the client is gone by then.
thread_local std::string openError;

template <class Step> gshud_status guarded(gshud_client* client, Step step)
{
    if (!client)
        return GSHUD_BAD_ARGUMENT;
    try {
        return step(client->session);
    } catch (const std::bad_alloc&) {
        return client->session.fail(GSHUD_BAD_ARGUMENT, "out of memory");
    }
}

} // namespace

extern "C" {

void gshud_options_init(gshud_options* options)
{
    if (options)
        *options = gshud_options{};
}

gshud_status gshud_open(const gshud_options* options, gshud_client** client)
{
    if (!client) {
        openError = "gshud_open needs somewhere to put the client";
        return GSHUD_BAD_ARGUMENT;
    }
    *client = nullptr;
    gshud_options defaults{};
    gshud_client* made = nullptr;
    try {
        made = new gshud_client(options ? *options : defaults);
        const gshud_status status = made->session.open();
        if (status != GSHUD_OK) {
            openError = made->session.errorText();
            delete made;
            return status;
        }
    } catch (const std::bad_alloc&) {
        delete made;
        openError = "out of memory";
        return GSHUD_BAD_ARGUMENT;
    }
    *client = made;
    return GSHUD_OK;
}

gshud_status gshud_send(gshud_client* client, const char* line)
{
    if (client && !line)
        return client->session.fail(GSHUD_BAD_ARGUMENT, "gshud_send needs a line");
    return guarded(client, [line](ClientSession& session) { return session.send(line); });
}

gshud_status gshud_poll(gshud_client* client)
{
    return guarded(client, [](ClientSession& session) {
        session.poll();
        if (session.gaveUp())
            return session.fail(GSHUD_GAVE_UP, session.gaveUpText());
        return session.connected() ? GSHUD_OK : GSHUD_DISCONNECTED;
    });
}

gshud_status gshud_flush(gshud_client* client, int timeout_ms)
{
    return guarded(client, [timeout_ms](ClientSession& session) { return session.flush(timeout_ms); });
}

gshud_status gshud_receive(gshud_client* client, char* buffer, size_t size, size_t* length, int timeout_ms)
{
    return guarded(client, [=](ClientSession& session) { return session.receive(buffer, size, length, timeout_ms); });
}

gshud_status gshud_close(gshud_client* client, int flush_timeout_ms, int exit_timeout_ms)
{
    const gshud_status status =
        guarded(client, [=](ClientSession& session) { return session.close(flush_timeout_ms, exit_timeout_ms); });
    if (client && status != GSHUD_OK)
        openError = client->session.errorText();
    delete client;
    return status;
}

const char* gshud_error_text(const gshud_client* client)
{
    return client ? client->session.errorText().c_str() : openError.c_str();
}

const char* gshud_status_name(gshud_status status)
{
    switch (status) {
    case GSHUD_OK: return "GSHUD_OK";
    case GSHUD_TIMEOUT: return "GSHUD_TIMEOUT";
    case GSHUD_BAD_ARGUMENT: return "GSHUD_BAD_ARGUMENT";
    case GSHUD_AREA_FAILED: return "GSHUD_AREA_FAILED";
    case GSHUD_START_FAILED: return "GSHUD_START_FAILED";
    case GSHUD_UNREACHABLE: return "GSHUD_UNREACHABLE";
    case GSHUD_LINE_REFUSED: return "GSHUD_LINE_REFUSED";
    case GSHUD_QUEUE_FULL: return "GSHUD_QUEUE_FULL";
    case GSHUD_DISCONNECTED: return "GSHUD_DISCONNECTED";
    case GSHUD_SERVER_STAYED: return "GSHUD_SERVER_STAYED";
    case GSHUD_GAVE_UP: return "GSHUD_GAVE_UP";
    }
    return "unknown status";
}

int gshud_connected(const gshud_client* client) { return client && client->session.connected(); }

int gshud_area_empty(gshud_client* client) { return client && client->session.areaEmpty(); }

size_t gshud_queued_lines(const gshud_client* client) { return client ? client->session.queuedLines() : 0; }

void gshud_set_reading(gshud_client* client, int reading)
{
    if (client)
        client->session.setReading(reading != 0);
}

gshud_status gshud_write_raw(gshud_client* client, const void* bytes, size_t size, int timeout_ms)
{
    if (client && !bytes && size)
        return client->session.fail(GSHUD_BAD_ARGUMENT, "gshud_write_raw needs the bytes");
    return guarded(client, [=](ClientSession& session) { return session.writeRaw(bytes, size, timeout_ms); });
}

void gshud_disconnect(gshud_client* client)
{
    if (client)
        client->session.disconnect();
}

gshud_status gshud_wait_server(gshud_client* client, int timeout_ms, unsigned long* exit_code)
{
    return guarded(client, [=](ClientSession& session) { return session.waitServer(timeout_ms, exit_code); });
}

void* gshud_server_process(const gshud_client* client) { return client ? client->session.serverProcess() : nullptr; }

unsigned long gshud_server_process_id(const gshud_client* client)
{
    return client ? client->session.serverProcessId() : 0;
}

unsigned gshud_restart_count(const gshud_client* client) { return client ? client->session.restartCount() : 0; }

size_t gshud_area_size(void) { return ClientSession::areaSize; }

} // extern "C"
