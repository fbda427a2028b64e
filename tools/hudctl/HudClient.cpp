/*
 * Runs one session with the HUD server through the gshud library and adds a running clock, printed
 * output and latency measurements to it. open() must succeed before the other session calls, since
 * they all work on the client_ it fills in. pump() is the heartbeat: it polls the library, prints
 * and stores what arrived, and notices when the conversation has ended. idle() and the first wait
 * of measurePickup() go through pump(), while the timed loops call readServerArea() directly or
 * not at all. Times are milliseconds since construction.
 */
#include "HudClient.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Format.h"

namespace {

// Compared with a whole received line, so a ping with different fields is still printed under
// quietPings.
constexpr const char* keepAlive = "-1\tPing\tPing";

} // namespace

// The clock starts here, so every printed time counts from the construction of the client and not
// from the connection.
HudClient::HudClient(const Options& options) : options_(options)
{
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
}

HudClient::~HudClient()
{
    // client_ is still null when open() was never called.
    if (client_)
        gshud_close(client_, 0, 0);
}

double HudClient::elapsedMs() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Multiplying before dividing keeps the fraction: 25,000 ticks at 10,000,000 ticks per second
    // give 2.5 ms.
    return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
}

void HudClient::info(const std::string& text) const
{
    std::printf("%10.1f info %s\n", elapsedMs(), text.c_str());
    std::fflush(stdout);
}

void HudClient::error(const std::string& text)
{
    // Pending stdout text goes out first, so that messages keep their order when both streams end
    // up in the same console or file.
    std::fflush(stdout);
    std::fprintf(stderr, "hudctl: error: %s\n", text.c_str());
    std::fflush(stderr);
}

bool HudClient::open(const std::string& serverPath, int connectTimeoutMs)
{
    gshud_options options;
    gshud_options_init(&options);
    options.server_path = serverPath.empty() ? nullptr : serverPath.c_str();
    options.connect_timeout_ms = connectTimeoutMs;
    options.deliver_keepalives = 1; // printed unless quiet, and matched by !wait-for either way
    options.no_client_area = options_.createArea ? 0 : 1;
    // hudctl queues a whole script at once; the server takes it a batch at a time.
    options.queue_limit_bytes = static_cast<size_t>(1) << 30;
    // A HUD that ends is brought back with the session's state, as a tracker would want it.
    options.keep_state = options_.revive ? 1 : 0;
    options.log_path = options_.clientLog.empty() ? nullptr : options_.clientLog.c_str();
    const gshud_status status = gshud_open(&options, &client_);
    if (status != GSHUD_OK) {
        // Asked with null, not client_, because a failed open leaves no session to ask.
        error(gshud_error_text(nullptr));
        return false;
    }
    if (gshud_server_process_id(client_))
        info(formatText("started server, process %lu", gshud_server_process_id(client_)));
    // From here on pump() reads a lost connection as the server having closed it.
    conversationSeen_ = true;
    info("connected");
    return true;
}

void HudClient::disconnect()
{
    if (!isConnected())
        return;
    gshud_disconnect(client_);
    // Cleared here so that the next pump() does not also report this close as the server's doing.
    conversationSeen_ = false;
    info("closed the conversation");
}

// True means the script may go on, not that the line was queued: with no client area, or for a
// refused line or a lost conversation, it prints the reason and still returns true. False is left
// for the remaining errors.
bool HudClient::queueLine(const std::string& line)
{
    if (!options_.createArea) {
        error("no client area: command line not sent");
        return true;
    }
    const gshud_status status = gshud_send(client_, line.c_str());
    if (status == GSHUD_LINE_REFUSED || status == GSHUD_DISCONNECTED) {
        // As a server would: the line is left out, the script goes on.
        error(std::string(gshud_error_text(client_)) + "; not sent");
        return true;
    }
    if (status != GSHUD_OK) {
        error(gshud_error_text(client_));
        return false;
    }
    return true;
}

void HudClient::pump()
{
    readServerArea();
    // conversationSeen_ makes this fire once per lost conversation, not on every round.
    if (conversationSeen_ && !isConnected()) {
        conversationSeen_ = false;
        info("the server closed the conversation");
    }
}

void HudClient::idle(int ms)
{
    const double until = elapsedMs() + ms;
    // The test comes last, so idle(0) still pumps once.
    do {
        pump();
        Sleep(1);
    } while (elapsedMs() < until);
}

void HudClient::readServerArea()
{
    // The library keeps returning its state on each poll; the flag limits the report to one per
    // client. It goes to both streams, so the timed log on stdout shows it too.
    if (gshud_poll(client_) == GSHUD_GAVE_UP && !gaveUpReported_) {
        gaveUpReported_ = true;
        error(std::string("gave up: ") + gshud_error_text(client_));
        info(std::string("gave up: ") + gshud_error_text(client_));
    }
    // Taken once, so all lines read in one round carry the same time.
    const double now = elapsedMs();
    static std::vector<char> buffer(gshud_area_size() + 1);
    while (gshud_receive(client_, buffer.data(), buffer.size(), nullptr, -1) == GSHUD_OK) {
        std::string line(buffer.data());
        // Quiet affects printing alone: the line is stored below either way, and must be printed
        // before it is moved.
        if (!(options_.quietPings && line == keepAlive))
            std::printf("%10.1f recv %s\n", now, line.c_str());
        received_.push_back(std::move(line));
    }
    std::fflush(stdout);
}

bool HudClient::clientAreaEmpty() { return gshud_area_empty(client_) != 0; }

bool HudClient::writeRaw(const std::string& bytes, int timeoutMs)
{
    if (gshud_write_raw(client_, bytes.data(), bytes.size(), timeoutMs) != GSHUD_OK) {
        error(gshud_error_text(client_));
        return false;
    }
    return true;
}

bool HudClient::waitForServerExit(int timeoutMs)
{
    if (!hasServerProcess())
        return true;
    const double from = elapsedMs();
    unsigned long code = 0;
    // A time-out returns false without a message, unlike most failures here; the caller decides
    // what it means.
    if (gshud_wait_server(client_, timeoutMs, &code) != GSHUD_OK)
        return false;
    // Collects what the server wrote just before it ended, so those lines are printed ahead of the
    // exit message.
    readServerArea();
    info(formatText("server exited with code %lu after %.1f ms", code, elapsedMs() - from));
    // Makes hasServerProcess() false, so a second wait returns true at once.
    serverExitReported_ = true;
    return true;
}

bool HudClient::killServer()
{
    if (!hasServerProcess()) {
        error("!kill-server needs a server started with --start");
        return false;
    }
    // As a crash ends it: the library brings it back when it keeps the session's state.
    info(formatText("killing server, process %lu", gshud_server_process_id(client_)));
    // serverExitReported_ stays as it is, so waitForServerExit() can still report this end.
    return TerminateProcess(serverProcess(), 9) != FALSE;
}

void HudClient::terminateServer()
{
    if (!hasServerProcess())
        return;
    TerminateProcess(serverProcess(), 1);
    // Termination is asynchronous; this gives the process up to two seconds to be really gone.
    WaitForSingleObject(serverProcess(), 2000);
    serverExitReported_ = true;
}

bool HudClient::measurePickup(int count, int gapMs, const std::string& line)
{
    if (!options_.createArea) {
        error("measure-pickup needs the client area");
        return false;
    }
    std::vector<double> samples;
    for (int trial = 0; trial < count; ++trial) {
        if (gapMs > 0)
            idle(gapMs);
        double waited = elapsedMs();
        // Each sample must start from an empty area, or it would include the time for earlier
        // commands.
        while (!clientAreaEmpty()) {
            if (elapsedMs() - waited > 5000) {
                error("the server does not take commands");
                return false;
            }
            pump();
            Sleep(1);
        }
        const double written = elapsedMs();
        // The area was just seen empty, so no waiting time is allowed for the write.
        if (!writeRaw(line + "\r\n", 0))
            return false;
        while (!clientAreaEmpty()) {
            if (elapsedMs() - written > 5000) {
                error("the server does not take commands");
                return false;
            }
            // Tight polling: the measurement is the point, not the CPU time.
            Sleep(0);
        }
        samples.push_back(elapsedMs() - written);
        // Reading waits until the sample is stored, so printing received lines does not count
        // towards it.
        if (!readingPaused_)
            readServerArea();
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        // Takes a real sample without interpolating: of 10 sorted samples the median is index 5
        // and p95 is index 9. The min() keeps the index within the list.
        return samples[std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())))];
    };
    info(formatText("pickup n=%d gap=%d ms median=%.2f ms p95=%.2f ms min=%.2f ms max=%.2f ms", count, gapMs, at(0.5),
                    at(0.95), samples.front(), samples.back()));
    return true;
}

namespace {

// The screen's pixels in box, read back through a memory bitmap.
bool grabScreen(const RECT& box, std::vector<uint32_t>& pixels)
{
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down. At 32 bits a pixel its rows have no padding, so
    // the pixels can be copied as one block.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool done = false;
    if (memory && bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        done = BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY) != FALSE;
        const auto* source = static_cast<const uint32_t*>(bits);
        pixels.assign(source, source + static_cast<size_t>(width) * static_cast<size_t>(height));
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return done;
}

// Takes the samples by value because it sorts them.
std::string summary(const char* what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())))];
    };
    return formatText("%s n=%d median=%.2f ms p95=%.2f ms min=%.2f ms max=%.2f ms", what,
                      static_cast<int>(samples.size()), at(0.5), at(0.95), samples.front(), samples.back());
}

} // namespace

namespace {

constexpr int kPhaseSpreadMs = 50;

} // namespace

bool HudClient::measurePixels(int count, int gapMs, const RECT& box, const std::vector<std::string>& batches)
{
    if (!options_.createArea || batches.empty()) {
        error("measure-pixels needs the client area and a batch");
        return false;
    }
    std::vector<double> samples;
    std::vector<uint32_t> before, now;
    for (int trial = 0; trial < count; ++trial) {
        // The gap grows by an even step through 0-49 ms over the trials: the
        // batches meet a server that looks for commands every 50 ms at every
        // phase, not at whichever one a fixed gap keeps hitting.
        idle(gapMs + trial * kPhaseSpreadMs / count);
        while (!clientAreaEmpty())
            idle(1);
        if (!grabScreen(box, before)) {
            error("measure-pixels cannot read the screen");
            return false;
        }
        const double written = elapsedMs();
        // The batches take turns, so that neighbouring trials can show different content: two
        // batches over five trials go 0, 1, 0, 1, 0. Each must change something in box, or the
        // trial ends in the 10 s error.
        if (!writeRaw(batches[static_cast<size_t>(trial) % batches.size()], 0))
            return false;
        for (;;) {
            if (elapsedMs() - written > 10000) {
                error(formatText("the screen did not change within 10 s (trial %d)", trial + 1));
                return false;
            }
            grabScreen(box, now);
            // Compares whole pictures, so anything that moves inside box ends the wait, whoever
            // drew it.
            if (now != before)
                break;
            // Keep the server area emptied while waiting, as the client does.
            if (!readingPaused_)
                readServerArea();
            Sleep(1);
        }
        samples.push_back(elapsedMs() - written);
    }
    info(summary(formatText("pixels gap=%d ms", gapMs).c_str(), samples));
    return true;
}
