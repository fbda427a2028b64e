#include "platform/win32/Win32PopupMenu.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include "core/Format.h"
#include "core/Log.h"
#include "platform/GuiWorkQueue.h"
#include "platform/Platform.h"
#include "platform/win32/CountedHandles.h"

namespace {

constexpr const char* kErrorCategory = "TableMenu (Error)";
// How long the exit waits for the menu's thread to end once its menu was told to close.
constexpr auto kEndWait = std::chrono::seconds(2);


bool append(HMENU menu, const std::vector<PopupMenuEntry>& entries)
{
    for (const PopupMenuEntry& entry : entries) {
        if (entry.label == "-" && entry.submenu.empty()) {
            if (!AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                return false;
        } else if (!entry.submenu.empty()) {
            MenuOwner submenu;
            if (!submenu || !append(submenu.get(), entry.submenu))
                return false;
            if (!AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu.get()),
                             entry.label.c_str()))
                return false;
            submenu.attach(); // the menu owns it now
        } else if (!AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(entry.id), entry.label.c_str())) {
            return false;
        }
    }
    return true;
}

// Hands the choice to the GUI thread, where the menu's caller acts on it.
class DeliverChoice final : public GuiThreadExecutor {
public:
    DeliverChoice(PopupMenuPlatform::Chosen chosen, int id) : chosen_(std::move(chosen)), id_(id) {}
    void execute() override { chosen_(id_); }

private:
    PopupMenuPlatform::Chosen chosen_;
    int id_;
};

// One thread runs every menu, one at a time, with a hidden window of its own
// as their owner. No table owns that window and it owns none, so the thread's
// input state is its own: making the owner the foreground window and the
// menu's capture only post their news to other threads, and a frozen table
// delays nothing. Between menus the thread takes its messages, so a message
// sent to every top-level window never waits for it.
class MenuThread {
public:
    ~MenuThread()
    {
        // Only a process ending without its orderly exit gets here with the thread alive.
        if (thread_.joinable())
            thread_.detach();
    }

    void show(const std::vector<PopupMenuEntry>& entries, Point at, PopupMenuPlatform::Chosen chosen)
    {
        PopupMenuPlatform::Chosen replaced;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            if (pending_)
                replaced = std::move(pending_->chosen);
            pending_ = Request{entries, at, std::move(chosen)};
            if (!thread_.joinable())
                thread_ = std::thread(&MenuThread::run, this);
            wakeLocked();
        }
        // Outside the lock: the work queue has a lock of its own.
        if (replaced)
            queueNewOnGuiThread<DeliverChoice>(std::move(replaced), 0);
    }

    void stop()
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        pending_.reset();
        if (!thread_.joinable())
            return;
        wakeLocked();
        // Bounded: a menu the system would not close must not hold the exit.
        if (!ended_.wait_for(lock, kEndWait, [this] { return finished_; })) {
            writeLog(kErrorCategory, "The menu's thread did not end: the exit goes on without it");
            thread_.detach();
            return;
        }
        lock.unlock();
        thread_.join();
    }

private:
    struct Request {
        std::vector<PopupMenuEntry> entries;
        Point at;
        PopupMenuPlatform::Chosen chosen;
    };

    // The open menu ends (its owner's default handling of WM_CANCELMODE ends
    // the menu's loop on the menu's own thread) and the loop below looks for
    // work. Before the thread has its queue there is nothing to wake: it looks
    // for work as soon as it has one.
    void wakeLocked()
    {
        if (menuOpen_)
            PostMessageA(owner_, WM_CANCELMODE, 0, 0);
        if (threadId_ != 0)
            PostThreadMessageA(threadId_, WM_NULL, 0, 0);
    }

    void run()
    {
        translateFaultsOnThisThread();
        // A hidden window of the system's static class: it needs no procedure
        // of ours. Creating it gives the thread its message queue.
        OwnedWindow ownerWindow(WS_EX_TOOLWINDOW, "STATIC", WS_POPUP);
        HWND owner = ownerWindow.get();
        if (!owner)
            writeLog(kErrorCategory, formatText("Unable to create the menu's owner window (GetLastError: %d)",
                                                static_cast<int>(GetLastError())));
        {
            std::lock_guard lock(mutex_);
            owner_ = owner;
            threadId_ = GetCurrentThreadId();
        }
        while (serveNext()) {
            MSG message;
            if (GetMessageA(&message, nullptr, 0, 0) <= 0)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        ownerWindow.reset();
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
        finished_ = true;
        ended_.notify_all();
    }

    // Shows the menus asked for meanwhile, one after the other; false once stopping.
    bool serveNext()
    {
        for (;;) {
            Request request;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return false;
                if (!pending_)
                    return true;
                request = std::move(*pending_);
                pending_.reset();
                menuOpen_ = owner_ != nullptr;
            }
            int chosen = 0;
            try {
                chosen = owner_ ? track(request) : 0;
            } catch (const std::exception& error) {
                writeLog(kErrorCategory, std::string("Exception: ") + error.what());
            } catch (...) {
                writeLog(kErrorCategory, "Unknown Exception");
            }
            {
                std::lock_guard lock(mutex_);
                menuOpen_ = false;
            }
            if (request.chosen)
                queueNewOnGuiThread<DeliverChoice>(std::move(request.chosen), chosen);
        }
    }

    int track(const Request& request)
    {
        MenuOwner menu;
        if (!menu || !append(menu.get(), request.entries)) {
            writeLog(kErrorCategory,
                     formatText("Unable to build the menu (GetLastError: %d)", static_cast<int>(GetLastError())));
            return 0;
        }
        // A menu whose owner is not the foreground window does not close when
        // the user clicks elsewhere; the posted null message afterwards lets a
        // next menu open at once (both are the system's documented pattern).
        SetForegroundWindow(owner_);
        const int chosen = static_cast<int>(TrackPopupMenu(
            menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, request.at.x,
            request.at.y, 0, owner_, nullptr));
        PostMessageA(owner_, WM_NULL, 0, 0);
        return chosen;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<Request> pending_;
    HWND owner_ = nullptr;      // written once by the thread, under the lock
    DWORD threadId_ = 0;        // likewise
    bool menuOpen_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_; // started by the first menu; GUI thread only
};

class Win32PopupMenu final : public PopupMenuPlatform {
public:
    void showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, Chosen chosen) override
    {
        thread_.show(entries, screen, std::move(chosen));
    }

    void closePopupMenus() override { thread_.stop(); }

private:
    MenuThread thread_;
};

} // namespace

PopupMenuPlatform& win32PopupMenu()
{
    static Win32PopupMenu platform;
    return platform;
}

std::unique_ptr<PopupMenuPlatform> makeWin32PopupMenu() { return std::make_unique<Win32PopupMenu>(); }
