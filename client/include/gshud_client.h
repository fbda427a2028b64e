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

/* Called with each line the HUD sends (zero-terminated, without its line end; length
   is its length), on the library's own thread in the threaded mode. The line is the
   library's: copy what you keep before returning. After the conversation ended (the
   HUD closed it or died) it is called once more with line NULL and length 0. Never
   call gshud_close from inside it. */
typedef void (*gshud_line_callback)(void* context, const char* line, size_t length);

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
    /* 1: the threaded mode. A thread of the library's own runs the conversation (it
       polls, pumps its messages and writes the batches), so nobody has to poll; any
       thread may call gshud_send, gshud_flush, gshud_receive and the rest, and the
       lines go out in the order the calls returned. 0: the single-thread mode. */
    int threaded;
    /* Threaded mode only: each received line goes to this callback instead of the
       queue that gshud_receive reads; context is handed to it unchanged. */
    gshud_line_callback on_line;
    void* callback_context;
    /* 1: keep an image of the session's state and, when the HUD this client started ends, start a
       new one, rebuild the state in it and then send what was queued meanwhile (docs/client.md,
       "A HUD that comes back"). Needs server_path. 0 (default): a HUD that ends stays gone. */
    int keep_state;
    /* With keep_state: a file the library appends a line to at each restart and at giving up
       (when and why). NULL: no such log. */
    const char* log_path;
} gshud_options;

/* Fills options with the defaults (attach, 30 s to connect, 4 MiB queue, no keep-alives,
   single-thread mode). */
GSHUD_API void gshud_options_init(gshud_options* options);

/* Makes the client area, starts the HUD when options->server_path is set, and opens
   the conversation (which starts the HUD's command thread). The area must exist
   before that, so open the client first and send right after. One client per
   process at a time. In the single-thread mode every call for a client comes from
   the thread that opened it; in the threaded mode any thread may call. options may
   not be NULL (gshud_options_init gives the defaults). On failure *client is NULL
   and gshud_error_text(NULL) says why. */
GSHUD_API gshud_status gshud_open(const gshud_options* options, gshud_client** client);

/* Queues one command line (fields separated by tabs, without a line end) and writes
   it at once when the HUD has emptied the area. Lines go out in batches: every
   write is as many whole lines as fit into the area. */
GSHUD_API gshud_status gshud_send(gshud_client* client, const char* line);

/* One exchange, without waiting: delivers the conversation's window messages, reads
   the HUD's lines into the receive queue and empties its area, writes the next batch
   when the client area is empty. Call it (or gshud_receive) at least every 100 ms:
   the HUD keeps what it sends until the client empties its area. In the threaded
   mode the library's thread does this by itself, and gshud_poll only answers
   whether the conversation is open. */
GSHUD_API gshud_status gshud_poll(gshud_client* client);

/* Waits until the HUD has taken every line sent so far. GSHUD_TIMEOUT when it has not. */
GSHUD_API gshud_status gshud_flush(gshud_client* client, int timeout_ms);

/* The next line from the HUD, without its line end, zero-terminated in buffer;
   polls while it waits up to timeout_ms (0: one poll, no waiting; negative: only the
   lines earlier polls brought, without polling again). *length (may be NULL) is the
   line's length; when the buffer is too small the line stays queued, *length says
   what it needs, and the call returns GSHUD_BAD_ARGUMENT. In the threaded mode it
   waits up to timeout_ms for the library's thread to bring a line (0 or negative:
   no waiting); with an on_line callback the lines go there, and this call refuses. */
GSHUD_API gshud_status gshud_receive(gshud_client* client, char* buffer, size_t size, size_t* length,
                                     int timeout_ms);

/* Flushes (up to flush_timeout_ms), closes the conversation, waits up to
   exit_timeout_ms for a HUD this client started to exit (and ends it if it does
   not), and frees the client. The client is freed whatever the result, except when
   called from the on_line callback (GSHUD_BAD_ARGUMENT: the library's thread cannot
   wait for itself). It is the client's last call: in the threaded mode, make sure
   no other thread is in a call for the client, or makes one after it. */
GSHUD_API gshud_status gshud_close(gshud_client* client, int flush_timeout_ms, int exit_timeout_ms);

/* What went wrong in this thread's last failed call for a client; with NULL, in
   this thread's last failed gshud_open or gshud_close (the client is gone by then).
   Never NULL; valid until this thread's next call into the library. */
GSHUD_API const char* gshud_error_text(const gshud_client* client);

/* A fixed name for a status, e.g. "GSHUD_QUEUE_FULL". */
GSHUD_API const char* gshud_status_name(gshud_status status);

/* ---- Typed calls: one per command, each sends one line ----

   Each builds the command line from its arguments and sends it as gshud_send does
   (same queue, same order, same errors). A text argument holding a TAB, CR or LF is
   refused with GSHUD_LINE_REFUSED and the error text names the field; a NULL text
   is GSHUD_BAD_ARGUMENT. Ids are the client's own, 0 to 999999. Colours are
   0x00BBGGRR (red is 255). Booleans are 0 or not 0. See docs/protocol.md for what
   each command does. */

/* Process commands. */
GSHUD_API gshud_status gshud_directory(gshud_client* client, const char* path);
GSHUD_API gshud_status gshud_process(gshud_client* client, unsigned long process_id);
GSHUD_API gshud_status gshud_best_performance(gshud_client* client);
GSHUD_API gshud_status gshud_performance_option(gshud_client* client, int option);
GSHUD_API gshud_status gshud_base(gshud_client* client, int base);
/* GSKH:Close: writes "Closing" to the HUD's log (gshud_close ends the HUD). */
GSHUD_API gshud_status gshud_log_closing(gshud_client* client);
GSHUD_API gshud_status gshud_cover_overlap(gshud_client* client, int pixels);
GSHUD_API gshud_status gshud_adjust_window_pos(gshud_client* client, int keep_place);
GSHUD_API gshud_status gshud_log_commands(gshud_client* client, int every_line);

/* Tables (GSKH:WindowUpdater). window is the table's HWND as a 32-bit value;
   centre_width is the width the menu icon is centred on while unplaced; the
   reference size is the client size at which item positions are given. */
GSHUD_API gshud_status gshud_table_new(gshud_client* client, int table, long window, const char* poker_client,
                                       const char* layout, int centre_width, int reference_width,
                                       int reference_height, int menu_value);
GSHUD_API gshud_status gshud_table_add_item(gshud_client* client, int table, int item, int transparency);
GSHUD_API gshud_status gshud_table_show_item(gshud_client* client, int table, int item);
GSHUD_API gshud_status gshud_table_hide_item(gshud_client* client, int table, int item);
GSHUD_API gshud_status gshud_table_remove_item(gshud_client* client, int table, int item);
GSHUD_API gshud_status gshud_table_remove_all_items(gshud_client* client, int table);
GSHUD_API gshud_status gshud_table_refresh(gshud_client* client, int table);
GSHUD_API gshud_status gshud_table_set_menu_item_pos(gshud_client* client, int table, int x, int y);
GSHUD_API gshud_status gshud_table_set_layout(gshud_client* client, int table, const char* layout);
GSHUD_API gshud_status gshud_table_hand(gshud_client* client, int table, const char* hand_id, const char* board,
                                        const char* tag, const char* players);
GSHUD_API gshud_status gshud_table_stop(gshud_client* client, int table);
GSHUD_API gshud_status gshud_table_delete(gshud_client* client, int table);

/* New items (GSKH:TableItem new). font is "size,family,face,style,weight,underline";
   colour_ranges is "low,high,colour|..." or "". */
GSHUD_API gshud_status gshud_item_new_text(gshud_client* client, int item, const char* name, const char* text,
                                           unsigned long text_colour, unsigned long background_colour,
                                           const char* font, int x, int y, const char* prefix, const char* suffix,
                                           int decimals, int alignment, const char* colour_ranges);
GSHUD_API gshud_status gshud_item_new_cards(gshud_client* client, int item, int x, int y, int cards_only);
/* children is an item list "i,j,k". */
GSHUD_API gshud_status gshud_item_new_group(gshud_client* client, int item, const char* name, int layout_mode,
                                            int spacing, int flag, unsigned long background_colour,
                                            const char* children);
GSHUD_API gshud_status gshud_item_new_line_break(gshud_client* client, int item);
GSHUD_API gshud_status gshud_item_new_line(gshud_client* client, int item, unsigned long line_colour,
                                           unsigned long background_colour);
GSHUD_API gshud_status gshud_item_new_notes_icon(gshud_client* client, int item);
GSHUD_API gshud_status gshud_item_new_popup(gshud_client* client, int item);

/* Every item (GSKH:TableItem). */
GSHUD_API gshud_status gshud_item_set_position(gshud_client* client, int item, int x, int y);
GSHUD_API gshud_status gshud_item_set_size(gshud_client* client, int item, int width, int height);
GSHUD_API gshud_status gshud_item_set_tooltip(gshud_client* client, int item, const char* tooltip);
GSHUD_API gshud_status gshud_item_set_popup(gshud_client* client, int item, int popup);
GSHUD_API gshud_status gshud_item_set_popup_group(gshud_client* client, int item, const char* popups);
GSHUD_API gshud_status gshud_item_set_popup_index(gshud_client* client, int item, int index);
GSHUD_API gshud_status gshud_item_calculate(gshud_client* client, int item);
GSHUD_API gshud_status gshud_item_delete(gshud_client* client, int item);

/* Kind-specific. */
GSHUD_API gshud_status gshud_text_set_text(gshud_client* client, int item, const char* text);
GSHUD_API gshud_status gshud_text_set_fore(gshud_client* client, int item, unsigned long colour);
GSHUD_API gshud_status gshud_text_set_back(gshud_client* client, int item, unsigned long colour);
GSHUD_API gshud_status gshud_cards_set_cards(gshud_client* client, int item, const char* cards, double amount);
GSHUD_API gshud_status gshud_notes_set_notes(gshud_client* client, int item, const char* player,
                                             const char* notes);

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
