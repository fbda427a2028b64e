#include "platform/win32/Win32PopupMenu.h"

#include <windows.h>

#include <atomic>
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
// The menus' hidden owner is of a class of our own. A system class such as
// "STATIC" is one the program's manifest may redirect to another library's
// version of it (the common controls), which a process cannot always load:
// then the class does not exist on that thread and no menu could ever open.
constexpr const char* kOwnerClassName = "GlimmerstackHudMenuOwner";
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

// Registered by the first menu, on the GUI thread, before the menu thread
// needs it; a failed registration is tried again at the next menu. Two
// registrations at once are harmless: the second finds the class there.
LRESULT CALLBACK menuOwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        windowDestroyed(window);
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerOwnerClass()
{
    static std::atomic<bool> registered{false};
    if (registered.load())
        return true;
    WNDCLASSA windowClass{};
    // The owner needs nothing but the default handling (WM_CANCELMODE ends
    // its menu) and the count of its end.
    windowClass.lpfnWndProc = &menuOwnerProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kOwnerClassName;
    const bool made = RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!made)
        writeLog(kErrorCategory, formatText("Unable to register the menu's owner window class (GetLastError: %d)",
                                            static_cast<int>(GetLastError())));
    registered = made;
    return made;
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
    explicit MenuThread(MenuOwnerFactory makeOwner) : makeOwner_(std::move(makeOwner)) {}

    ~MenuThread()
    {
        // Only a process ending without its orderly exit gets here with the thread alive.
        if (thread_.joinable())
            thread_.detach();
    }

    void show(const std::vector<PopupMenuEntry>& entries, Point at, GuiWorkQueue& answers,
              PopupMenuPlatform::Chosen chosen)
    {
        PopupMenuPlatform::Chosen replaced;
        GuiWorkQueue* replacedAnswers = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            // Before the thread can need the class; a thread that could not
            // make its owner tries again when it serves this menu.
            registerOwnerClass();
            if (pending_) {
                replaced = std::move(pending_->chosen);
                replacedAnswers = pending_->answers;
            }
            pending_ = Request{entries, at, &answers, std::move(chosen)};
            if (!thread_.joinable())
                thread_ = std::thread(&MenuThread::run, this);
            wakeLocked();
        }
        // Outside the lock: the work queue has a lock of its own.
        if (replaced)
            replacedAnswers->queueNew<DeliverChoice>(std::move(replaced), 0);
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
        // The caller's queue to the GUI thread; it lives longer than every menu.
        GuiWorkQueue* answers;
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
        // The thread's message queue exists before any other thread posts to it.
        MSG peeked;
        PeekMessageA(&peeked, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        {
            std::lock_guard lock(mutex_);
            threadId_ = GetCurrentThreadId();
        }
        while (serveNext()) {
            MSG message;
            if (GetMessageA(&message, nullptr, 0, 0) <= 0)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        HWND owner = nullptr;
        {
            std::lock_guard lock(mutex_);
            owner = owner_;
        }
        if (owner)
            DestroyWindow(owner);
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
        finished_ = true;
        ended_.notify_all();
    }

    // The owner lives as long as the thread (a new owner per menu left the
    // next menu without keyboard input under Wine). One that could not be made
    // is tried again for the next menu, so a failure costs that menu only.
    HWND ownerWindow()
    {
        {
            std::lock_guard lock(mutex_);
            if (owner_)
                return owner_;
        }
        HWND owner = nullptr;
        try {
            owner = makeOwner_();
        } catch (...) {
            SetLastError(ERROR_INVALID_FUNCTION);
        }
        if (!owner) {
            writeLog(kErrorCategory, formatText("Unable to create the menu's owner window (GetLastError: %d)",
                                                static_cast<int>(GetLastError())));
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        owner_ = owner;
        return owner;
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
            }
            const HWND owner = ownerWindow();
            {
                std::lock_guard lock(mutex_);
                // A newer request or the exit may have come meanwhile: it cancels this menu.
                menuOpen_ = owner != nullptr;
                if (owner && (pending_ || stopping_))
                    PostMessageA(owner, WM_CANCELMODE, 0, 0);
            }
            int chosen = 0;
            try {
                chosen = owner ? track(request, owner) : 0;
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
                request.answers->queueNew<DeliverChoice>(std::move(request.chosen), chosen);
        }
    }

    int track(const Request& request, HWND owner)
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
        SetForegroundWindow(owner);
        const int chosen = static_cast<int>(TrackPopupMenu(
            menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, request.at.x,
            request.at.y, 0, owner, nullptr));
        PostMessageA(owner, WM_NULL, 0, 0);
        return chosen;
    }

    const MenuOwnerFactory makeOwner_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<Request> pending_;
    HWND owner_ = nullptr;      // written by the thread, under the lock
    DWORD threadId_ = 0;        // likewise
    bool menuOpen_ = false;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_; // started by the first menu; GUI thread only
};

class Win32PopupMenu final : public PopupMenuPlatform {
public:
    explicit Win32PopupMenu(MenuOwnerFactory makeOwner) : thread_(std::move(makeOwner)) {}

    void showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, GuiWorkQueue& answers,
                       Chosen chosen) override
    {
        thread_.show(entries, screen, answers, std::move(chosen));
    }

    void closePopupMenus() override { thread_.stop(); }

private:
    MenuThread thread_;
};

} // namespace

HWND makeMenuOwnerWindow()
{
    return createCountedWindow(WS_EX_TOOLWINDOW, kOwnerClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

PopupMenuPlatform& win32PopupMenu()
{
    static Win32PopupMenu platform(&makeMenuOwnerWindow);
    return platform;
}

std::unique_ptr<PopupMenuPlatform> makeWin32PopupMenu(MenuOwnerFactory makeOwner)
{
    return std::make_unique<Win32PopupMenu>(std::move(makeOwner));
}
