/* The client side of the HUD's wire: start or attach to the HUD, send command
   lines, receive the lines it sends back, close. A plain C interface over the DDE
   conversation that marks the client's presence and the two shared-memory areas
   that carry the text. See docs/client.md.

   Link the static library (libgshudclient.a) or the DLL (gshudclient.dll with its
   import library libgshudclient.dll.a; define GSHUD_CLIENT_DLL before including
   this header). Windows only. */
#ifndef GSHUD_CLIENT_H
#define GSHUD_CLIENT_H

#include <stddef.h>

#if defined(GSHUD_CLIENT_BUILDING_DLL)
#define GSHUD_API __declspec(dllexport)
#elif defined(GSHUD_CLIENT_DLL)
#define GSHUD_API __declspec(dllimport)
#else
#define GSHUD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every call returns one of these. Negative values are errors; gshud_error_text
   then says what happened. */
typedef enum gshud_status {
    GSHUD_OK = 0,
    GSHUD_TIMEOUT = 1,            /* nothing happened within the time given */
    GSHUD_BAD_ARGUMENT = -1,      /* a null pointer, a buffer too small, a second client in this process */
    GSHUD_AREA_FAILED = -2,       /* a shared-memory area could not be made or opened */
    GSHUD_START_FAILED = -3,      /* the HUD program could not be started, or exited at once */
    GSHUD_UNREACHABLE = -4,       /* the HUD's DDE service did not answer within the connect time-out */
    GSHUD_LINE_REFUSED = -5,      /* the line holds a CR or LF, or is too long for the area */
    GSHUD_QUEUE_FULL = -6,        /* back-pressure: the HUD is not taking lines; poll, then send again */
    GSHUD_DISCONNECTED = -7,      /* the conversation is closed: nothing more can be sent */
    GSHUD_SERVER_STAYED = -8,     /* a HUD this client started did not exit in time after the close */
    GSHUD_GAVE_UP = -9            /* with keep_state: the HUD this client started ended three times within
                                     five minutes and is not started again */
} gshud_status;

typedef struct gshud_client gshud_client;

typedef struct gshud_options {
    /* The HUD program to start (a Windows path), or NULL to attach to a HUD that runs already. */
    const char* server_path;
    /* How long gshud_open retries reaching the HUD's DDE service. 0: 30000. */
    int connect_timeout_ms;
    /* Back-pressure: gshud_send refuses a line while this many bytes wait unwritten. 0: 4 MiB. */
    size_t queue_limit_bytes;
    /* 1: gshud_receive also returns the keep-alive line "-1\tPing\tPing" (about ten a second). */
    int deliver_keepalives;
    /* 1: never create the client area, so nothing can be sent (for tests of the HUD's patience). */
    int no_client_area;
    /* 1: do not dispatch this thread's window messages in gshud_poll; a program with its own
       message loop on this thread delivers the conversation's messages itself. */
    int no_message_pump;
    /* 1: keep an image of the session's state and, when the HUD this client started ends, start a
       new one, rebuild the state in it and then send what was queued meanwhile (docs/client.md,
       "A HUD that comes back"). Needs server_path. 0 (default): a HUD that ends stays gone. */
    int keep_state;
    /* With keep_state: a file the library appends a line to at each restart and at giving up
       (when and why). NULL: no such log. */
    const char* log_path;
} gshud_options;

/* Fills options with the defaults (attach, 30 s to connect, 4 MiB queue, no keep-alives). */
GSHUD_API void gshud_options_init(gshud_options* options);

/* Makes the client area, starts the HUD when options->server_path is set, and opens
   the conversation (which starts the HUD's command thread). The area must exist
   before that, so open the client first and send right after. One client per
   process at a time; every call for a client comes from the thread that opened it.
   On failure *client is NULL and gshud_error_text(NULL) says why. */
GSHUD_API gshud_status gshud_open(const gshud_options* options, gshud_client** client);

/* Queues one command line (fields separated by tabs, without a line end) and writes
   it at once when the HUD has emptied the area. Lines go out in batches: every
   write is as many whole lines as fit into the area. */
GSHUD_API gshud_status gshud_send(gshud_client* client, const char* line);

/* One exchange, without waiting: delivers the conversation's window messages, reads
   the HUD's lines into the receive queue and empties its area, writes the next batch
   when the client area is empty. Call it (or gshud_receive) at least every 100 ms:
   the HUD keeps what it sends until the client empties its area. */
GSHUD_API gshud_status gshud_poll(gshud_client* client);

/* Waits until the HUD has taken every line sent so far. GSHUD_TIMEOUT when it has not. */
GSHUD_API gshud_status gshud_flush(gshud_client* client, int timeout_ms);

/* The next line from the HUD, without its line end, zero-terminated in buffer;
   polls while it waits up to timeout_ms (0: one poll, no waiting; negative: only the
   lines earlier polls brought, without polling again). *length (may be NULL) is the
   line's length; when the buffer is too small the line stays queued, *length says
   what it needs, and the call returns GSHUD_BAD_ARGUMENT. */
GSHUD_API gshud_status gshud_receive(gshud_client* client, char* buffer, size_t size, size_t* length,
                                     int timeout_ms);

/* Flushes (up to flush_timeout_ms), closes the conversation, waits up to
   exit_timeout_ms for a HUD this client started to exit (and ends it if it does
   not), and frees the client. The client is freed whatever the result. */
GSHUD_API gshud_status gshud_close(gshud_client* client, int flush_timeout_ms, int exit_timeout_ms);

/* What went wrong in the client's last failed call; with NULL, in the last failed
   gshud_open or gshud_close of this thread (the client is gone by then). Never NULL. */
GSHUD_API const char* gshud_error_text(const gshud_client* client);

/* A fixed name for a status, e.g. "GSHUD_QUEUE_FULL". */
GSHUD_API const char* gshud_status_name(gshud_status status);

/* ---- For tools and tests of the HUD itself ---- */

/* 1 while the conversation is open (the HUD may close it from its side). */
GSHUD_API int gshud_connected(const gshud_client* client);
/* 1 when the HUD has taken everything written into the client area. */
GSHUD_API int gshud_area_empty(gshud_client* client);
/* Lines queued and not yet written. */
GSHUD_API size_t gshud_queued_lines(const gshud_client* client);
/* 0: stop emptying the HUD's area (it keeps its lines meanwhile); 1: read again. */
GSHUD_API void gshud_set_reading(gshud_client* client, int reading);
/* Writes bytes into the client area exactly as they are (no line end added, at most
   the area's size) once the area is empty; GSHUD_TIMEOUT when it stays full. */
GSHUD_API gshud_status gshud_write_raw(gshud_client* client, const void* bytes, size_t size, int timeout_ms);
/* Closes the conversation at once, without waiting for written lines to be taken. The
   client stays usable for reading and for gshud_wait_server. */
GSHUD_API void gshud_disconnect(gshud_client* client);
/* Waits for a HUD this client started to exit; *exit_code (may be NULL) gets its code. */
GSHUD_API gshud_status gshud_wait_server(gshud_client* client, int timeout_ms, unsigned long* exit_code);
/* The process handle (a Windows HANDLE) and id of a HUD this client started; NULL and 0 otherwise. */
GSHUD_API void* gshud_server_process(const gshud_client* client);
GSHUD_API unsigned long gshud_server_process_id(const gshud_client* client);
/* How many times a new HUD was started in place of one that ended (keep_state). */
GSHUD_API unsigned gshud_restart_count(const gshud_client* client);
/* The size of each shared-memory area in bytes. */
GSHUD_API size_t gshud_area_size(void);

#ifdef __cplusplus
}
#endif

#endif
