/* A tracker's client in miniature, written from docs/protocol.md and nothing else.
 *
 *   reference_client [--start HUD.exe] [--until TEXT] [--timeout MS] LINES-FILE
 *
 * Creates the client area, starts the HUD (when asked), opens the DDE
 * conversation, opens the server area, writes the command lines of LINES-FILE,
 * then prints every line the HUD sends ("recv " + line; keep-alives are only
 * counted) until one contains TEXT, or for MS milliseconds (60000 unless given).
 * Then it closes the conversation and waits for a HUD it started to exit. Exit
 * code 0 when TEXT arrived (or none was asked for), 1 otherwise, 2 on a usage or
 * setup failure. */

#include <windows.h>
#include <ddeml.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define AREA_SIZE 262144
#define KEEP_ALIVE "-1\tPing\tPing"

struct area {
    HANDLE mutex;
    HANDLE mapping;
    unsigned char* bytes;
};

static void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static int fail(const char* what)
{
    say("error %s (GLE %lu)", what, (unsigned long)GetLastError());
    return 2;
}

static void lock(struct area* area)
{
    /* WAIT_ABANDONED also makes us the owner. */
    WaitForSingleObject(area->mutex, INFINITE);
}

static int create_client_area(struct area* area)
{
    area->mutex = CreateMutexA(NULL, FALSE, "GlimmerstackHudClient_mutex");
    area->mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, AREA_SIZE,
                                       "GlimmerstackHudClient_file");
    if (!area->mutex || !area->mapping)
        return 0;
    area->bytes = MapViewOfFile(area->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!area->bytes)
        return 0;
    lock(area);
    memset(area->bytes, 0, AREA_SIZE);
    ReleaseMutex(area->mutex);
    return 1;
}

static int open_server_area(struct area* area)
{
    area->mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "GlimmerstackHudServer_mutex");
    area->mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "GlimmerstackHudServer_file");
    if (area->mutex && area->mapping)
        area->bytes = MapViewOfFile(area->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (area->bytes)
        return 1;
    if (area->mutex)
        CloseHandle(area->mutex);
    if (area->mapping)
        CloseHandle(area->mapping);
    area->mutex = area->mapping = NULL;
    return 0;
}

static size_t text_length(const unsigned char* bytes)
{
    const unsigned char* end = memchr(bytes, 0, AREA_SIZE);
    return end ? (size_t)(end - bytes) : AREA_SIZE;
}

/* Appends text behind what the HUD has not taken yet; waits while it does not fit. */
static int write_commands(struct area* area, const char* text, size_t length, DWORD timeout_ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        lock(area);
        const size_t used = text_length(area->bytes);
        if (used + length <= AREA_SIZE) {
            memcpy(area->bytes + used, text, length);
            ReleaseMutex(area->mutex);
            return 1;
        }
        ReleaseMutex(area->mutex);
        if (GetTickCount() - start > timeout_ms)
            return 0;
        Sleep(5);
    }
}

/* Takes the server area's text (empty when there is none) and empties the area. */
static size_t read_messages(struct area* area, char* out)
{
    lock(area);
    size_t length = 0;
    if (*(volatile DWORD*)area->bytes != 0) {
        length = text_length(area->bytes);
        memcpy(out, area->bytes, length);
        memset(area->bytes, 0, length);
    }
    ReleaseMutex(area->mutex);
    out[length] = 0;
    return length;
}

static void pump(void)
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

static HDDEDATA CALLBACK on_dde(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data,
                                ULONG_PTR data1, ULONG_PTR data2)
{
    (void)type, (void)format, (void)conversation, (void)topic, (void)item, (void)data, (void)data1, (void)data2;
    return NULL;
}

/* The file's lines, each ended by CR LF (LF or CR LF in the file; blank lines kept out). */
static char* read_lines(const char* path, size_t* length, int* count)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return NULL;
    size_t capacity = 4096;
    char* text = malloc(capacity);
    char line[8192];
    *length = 0;
    *count = 0;
    while (text && fgets(line, sizeof line, file)) {
        size_t n = strcspn(line, "\r\n");
        if (n == 0)
            continue;
        while (*length + n + 2 >= capacity) {
            capacity *= 2;
            text = realloc(text, capacity);
            if (!text)
                break;
        }
        if (!text)
            break;
        memcpy(text + *length, line, n);
        *length += n;
        text[(*length)++] = '\r';
        text[(*length)++] = '\n';
        ++*count;
    }
    fclose(file);
    return text;
}

int main(int argc, char** argv)
{
    const char* hud = NULL;
    const char* until = NULL;
    DWORD timeout_ms = 60000;
    const char* lines_path = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--start") == 0 && i + 1 < argc)
            hud = argv[++i];
        else if (strcmp(argv[i], "--until") == 0 && i + 1 < argc)
            until = argv[++i];
        else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeout_ms = (DWORD)strtoul(argv[++i], NULL, 10);
        else
            lines_path = argv[i];
    }
    if (!lines_path) {
        fprintf(stderr, "usage: reference_client [--start HUD.exe] [--until TEXT] [--timeout MS] LINES-FILE\n");
        return 2;
    }
    size_t lines_length = 0;
    int line_count = 0;
    char* lines = read_lines(lines_path, &lines_length, &line_count);
    if (!lines)
        return fail("reading the lines file");

    /* 1. The client area exists before the HUD looks for it. */
    struct area client = {0};
    if (!create_client_area(&client))
        return fail("creating the client area");

    /* 2. The HUD. */
    PROCESS_INFORMATION process = {0};
    if (hud) {
        STARTUPINFOA startup = {0};
        startup.cb = sizeof startup;
        char command[MAX_PATH + 2];
        snprintf(command, sizeof command, "\"%s\"", hud);
        if (!CreateProcessA(hud, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
            return fail("starting the HUD");
    }

    /* 3. The conversation; the service appears a moment after the HUD starts. */
    DWORD instance = 0;
    if (DdeInitializeA(&instance, on_dde, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return fail("DdeInitialize");
    HSZ service = DdeCreateStringHandleA(instance, "GlimmerstackHud:IPC", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "IPC", CP_WINANSI);
    HCONV conversation = NULL;
    const DWORD connect_start = GetTickCount();
    while (!(conversation = DdeConnect(instance, service, topic, NULL))) {
        if (GetTickCount() - connect_start > timeout_ms)
            return fail("connecting to GlimmerstackHud:IPC");
        pump();
        Sleep(100);
    }
    say("connected");

    /* 4. The server area, made by the HUD at its first look. */
    struct area server = {0};
    while (!open_server_area(&server)) {
        if (GetTickCount() - connect_start > timeout_ms)
            return fail("opening the server area");
        pump();
        Sleep(20);
    }

    /* 5. The commands, then the messages. */
    if (!write_commands(&client, lines, lines_length, timeout_ms))
        return fail("writing the commands: the HUD did not take its earlier text");
    say("sent %d", line_count);

    static char received[AREA_SIZE + 1];
    int pings = 0;
    int found = 0;
    const DWORD listen_start = GetTickCount();
    while (!found && GetTickCount() - listen_start < timeout_ms) {
        pump();
        if (read_messages(&server, received) == 0) {
            Sleep(10);
            continue;
        }
        for (char* line = strtok(received, "\r\n"); line; line = strtok(NULL, "\r\n")) {
            if (strcmp(line, KEEP_ALIVE) == 0) {
                ++pings;
                continue;
            }
            say("recv %s", line);
            if (until && strstr(line, until))
                found = 1;
        }
    }
    say("pings %d", pings);

    /* 6. Closing the conversation ends the HUD. */
    DdeDisconnect(conversation);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    DdeUninitialize(instance);
    if (process.hProcess) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        if (code == STILL_ACTIVE)
            say("hud still running");
        else
            say("hud exited %lu", (unsigned long)code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    free(lines);
    return found || !until ? 0 : 1;
}
