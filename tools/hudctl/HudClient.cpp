#include "HudClient.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/IPCServerConnection.h"
#include "core/Format.h"

namespace {

// DDEML calls back without user data; there is one client per process.
HudClient* activeClient = nullptr;
bool serverClosedConversation = false;

HDDEDATA CALLBACK ddeCallback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_DISCONNECT)
        serverClosedConversation = true;
    return nullptr;
}

constexpr const char* keepAlive = "-1\tPing\tPing";
constexpr const char* serviceName = "GlimmerstackHud:IPC";

} // namespace

HudClient::HudClient(const Options& options) : options_(options)
{
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
    activeClient = this;
}

HudClient::~HudClient()
{
    disconnect();
    if (ddeInstance_) {
        if (service_)
            DdeFreeStringHandle(ddeInstance_, service_);
        if (topic_)
            DdeFreeStringHandle(ddeInstance_, topic_);
        DdeUninitialize(ddeInstance_);
    }
    if (serverProcess_)
        CloseHandle(serverProcess_);
    activeClient = nullptr;
}

double HudClient::elapsedMs() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
}

void HudClient::info(const std::string& text) const
{
    std::printf("%10.1f info %s\n", elapsedMs(), text.c_str());
    std::fflush(stdout);
}

void HudClient::error(const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "hudctl: error: %s\n", text.c_str());
    std::fflush(stderr);
}

bool HudClient::prepareAreas()
{
    // The server looks for the client area only in the first seconds of the
    // conversation, so it must exist before the conversation opens.
    if (options_.createArea &&
        !clientArea_.open(IPCServerConnection::clientAreaName, IPCServerConnection::areaSize, true)) {
        error(formatText("cannot create the shared-memory area %s (error %lu)", IPCServerConnection::clientAreaName,
                         GetLastError()));
        return false;
    }
    if (clientArea_.isOpen())
        clientArea_.clear();
    // Opening or creating the server area: whichever side comes first makes it.
    if (!serverArea_.open(IPCServerConnection::serverAreaName, IPCServerConnection::areaSize, true)) {
        error(formatText("cannot open the shared-memory area %s", IPCServerConnection::serverAreaName));
        return false;
    }
    return true;
}

bool HudClient::startServer(const std::string& path)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        error(formatText("cannot start %s (error %lu)", path.c_str(), GetLastError()));
        return false;
    }
    CloseHandle(process.hThread);
    serverProcess_ = process.hProcess;
    info(formatText("started server, process %lu", process.dwProcessId));
    return true;
}

bool HudClient::connect(int timeoutMs)
{
    if (!ddeInstance_) {
        if (DdeInitializeA(&ddeInstance_, &ddeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
            error("cannot initialise DDE");
            ddeInstance_ = 0;
            return false;
        }
        service_ = DdeCreateStringHandleA(ddeInstance_, serviceName, CP_WINANSI);
        topic_ = DdeCreateStringHandleA(ddeInstance_, serviceName, CP_WINANSI);
    }
    // The server registers its service a moment after it starts: retry until then.
    const double deadline = elapsedMs() + timeoutMs;
    while (!conversation_) {
        conversation_ = DdeConnect(ddeInstance_, service_, topic_, nullptr);
        if (conversation_)
            break;
        if (serverProcess_ && WaitForSingleObject(serverProcess_, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(serverProcess_, &code);
            error(formatText("the server exited (code %lu) before it could be reached", code));
            return false;
        }
        if (elapsedMs() >= deadline) {
            error(formatText("cannot reach the DDE service %s within %d ms", serviceName, timeoutMs));
            return false;
        }
        idle(50);
    }
    serverClosedConversation = false;
    info("connected");
    return true;
}

void HudClient::disconnect()
{
    if (!conversation_)
        return;
    DdeDisconnect(conversation_);
    conversation_ = nullptr;
    info("closed the conversation");
}

void HudClient::pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (conversation_ && serverClosedConversation) {
        conversation_ = nullptr;
        info("the server closed the conversation");
    }
    if (!readingPaused_)
        readServerArea();
    writeQueuedLines();
}

void HudClient::idle(int ms)
{
    const double until = elapsedMs() + ms;
    do {
        pump();
        Sleep(1);
    } while (elapsedMs() < until);
}

void HudClient::readServerArea()
{
    if (!serverArea_.isOpen() || serverArea_.isEmpty())
        return;
    const std::string text = serverArea_.readAndClear().toString(true);
    const double now = elapsedMs();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty())
            continue;
        if (!(options_.quietPings && line == keepAlive))
            std::printf("%10.1f recv %s\n", now, line.c_str());
        received_.push_back(std::move(line));
    }
    std::fflush(stdout);
}

bool HudClient::clientAreaEmpty() { return !clientArea_.isOpen() || clientArea_.isEmpty(); }

void HudClient::writeQueuedLines()
{
    if (outgoing_.empty())
        return;
    if (!clientArea_.isOpen()) {
        error(formatText("no client area: %d command line(s) not sent", static_cast<int>(outgoing_.size())));
        outgoing_.clear();
        return;
    }
    // The emptiness rule: the server has taken the previous batch before the next one goes in.
    if (!clientArea_.isEmpty())
        return;
    std::string batch;
    while (!outgoing_.empty()) {
        const std::string& line = outgoing_.front();
        if (line.size() + 2 > static_cast<size_t>(IPCServerConnection::areaSize)) {
            error(formatText("command line of %d bytes does not fit into the area; not sent",
                             static_cast<int>(line.size())));
            outgoing_.pop_front();
            continue;
        }
        if (batch.size() + line.size() + 2 > static_cast<size_t>(IPCServerConnection::areaSize))
            break;
        batch += line;
        batch += "\r\n";
        outgoing_.pop_front();
    }
    if (!batch.empty())
        clientArea_.write(ByteBuffer(batch));
}

bool HudClient::waitForServerExit(int timeoutMs)
{
    if (!serverProcess_)
        return true;
    const double deadline = elapsedMs() + timeoutMs;
    const double from = elapsedMs();
    while (WaitForSingleObject(serverProcess_, 0) != WAIT_OBJECT_0) {
        if (elapsedMs() >= deadline)
            return false;
        pump();
        Sleep(1);
    }
    DWORD code = 0;
    GetExitCodeProcess(serverProcess_, &code);
    info(formatText("server exited with code %lu after %.1f ms", code, elapsedMs() - from));
    CloseHandle(serverProcess_);
    serverProcess_ = nullptr;
    return true;
}

void HudClient::terminateServer()
{
    if (!serverProcess_)
        return;
    TerminateProcess(serverProcess_, 1);
    WaitForSingleObject(serverProcess_, 2000);
    CloseHandle(serverProcess_);
    serverProcess_ = nullptr;
}

bool HudClient::measurePickup(int count, int gapMs, const std::string& line)
{
    if (!clientArea_.isOpen()) {
        error("measure-pickup needs the client area");
        return false;
    }
    std::vector<double> samples;
    for (int trial = 0; trial < count; ++trial) {
        if (gapMs > 0)
            idle(gapMs);
        double waited = elapsedMs();
        while (!clientArea_.isEmpty()) {
            if (elapsedMs() - waited > 5000) {
                error("the server does not take commands");
                return false;
            }
            pump();
            Sleep(1);
        }
        const double written = elapsedMs();
        clientArea_.write(ByteBuffer(line + "\r\n"));
        while (!clientArea_.isEmpty()) {
            if (elapsedMs() - written > 5000) {
                error("the server does not take commands");
                return false;
            }
            // Tight polling: the measurement is the point, not the CPU time.
            Sleep(0);
        }
        samples.push_back(elapsedMs() - written);
        if (!readingPaused_)
            readServerArea();
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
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
        SelectObject(memory, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return done;
}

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
    if (!clientArea_.isOpen() || batches.empty()) {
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
        while (!clientArea_.isEmpty())
            idle(1);
        if (!grabScreen(box, before)) {
            error("measure-pixels cannot read the screen");
            return false;
        }
        const double written = elapsedMs();
        clientArea_.write(ByteBuffer(batches[static_cast<size_t>(trial) % batches.size()]));
        for (;;) {
            if (elapsedMs() - written > 10000) {
                error(formatText("the screen did not change within 10 s (trial %d)", trial + 1));
                return false;
            }
            grabScreen(box, now);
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
