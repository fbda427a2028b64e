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

namespace {

constexpr const char* kErrorCategory = "TableMenu (Error)";
// How long the exit waits for the menu's thread to end once its menu was told to close.
constexpr auto kEndWait = std::chrono::seconds(2);

// DestroyMenu also destroys the sub-menus attached to the menu.
struct MenuDeleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

bool append(HMENU menu, const std::vector<PopupMenuEntry>& entries)
{
    for (const PopupMenuEntry& entry : entries) {
        if (entry.label == "-" && entry.submenu.empty()) {
            if (!AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                return false;
        } else if (!entry.submenu.empty()) {
            MenuHandle submenu(CreatePopupMenu());
            if (!submenu || !append(submenu.get(), entry.submenu))
                return false;
            if (!AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu.get()),
                             entry.label.c_str()))
                return false;
            submenu.release(); // the menu owns it now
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

// One thread runs every menu, one at a time. Its windows own no table's and no
// table owns them, so its input state is its own: making its menu's owner the
// foreground window and the menu's capture only post their news to other
// threads, and a frozen table delays nothing. Between menus it has no window,
// so a message broadcast to every top-level window never waits for it.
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
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        if (pending_ && pending_->chosen)
            queueNewOnGuiThread<DeliverChoice>(std::move(pending_->chosen), 0);
        pending_ = Request{entries, at, std::move(chosen)};
        // A newer menu replaces the open one: the owner's default handling of
        // this ends the menu's loop on the menu's own thread.
        if (openOwner_)
            PostMessageA(openOwner_, WM_CANCELMODE, 0, 0);
        if (!thread_.joinable())
            thread_ = std::thread(&MenuThread::run, this);
        wake_.notify_one();
    }

    void stop()
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        pending_.reset();
        if (openOwner_)
            PostMessageA(openOwner_, WM_CANCELMODE, 0, 0);
        wake_.notify_one();
        if (!thread_.joinable())
            return;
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

    void run()
    {
        translateFaultsOnThisThread();
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
                if (stopping_)
                    break;
                request = std::move(*pending_);
                pending_.reset();
            }
            int chosen = 0;
            try {
                chosen = track(request);
            } catch (const std::exception& error) {
                writeLog(kErrorCategory, std::string("Exception: ") + error.what());
            } catch (...) {
                writeLog(kErrorCategory, "Unknown Exception");
            }
            if (request.chosen)
                queueNewOnGuiThread<DeliverChoice>(std::move(request.chosen), chosen);
        }
        std::lock_guard lock(mutex_);
        finished_ = true;
        ended_.notify_all();
    }

    int track(const Request& request)
    {
        MenuHandle menu(CreatePopupMenu());
        if (!menu || !append(menu.get(), request.entries)) {
            writeLog(kErrorCategory,
                     formatText("Unable to build the menu (GetLastError: %d)", static_cast<int>(GetLastError())));
            return 0;
        }
        // A hidden window of the system's static class: it needs no procedure
        // of ours, and its default handling of WM_CANCELMODE ends the menu.
        HWND owner = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        if (!owner) {
            writeLog(kErrorCategory, formatText("Unable to create the menu's owner window (GetLastError: %d)",
                                                static_cast<int>(GetLastError())));
            return 0;
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || pending_) {
                DestroyWindow(owner);
                return 0;
            }
            openOwner_ = owner;
        }
        // A menu whose owner is not the foreground window does not close when
        // the user clicks elsewhere; the posted null message afterwards lets a
        // next menu open at once (both are the system's documented pattern).
        SetForegroundWindow(owner);
        const int chosen = static_cast<int>(TrackPopupMenu(
            menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, request.at.x,
            request.at.y, 0, owner, nullptr));
        PostMessageA(owner, WM_NULL, 0, 0);
        {
            std::lock_guard lock(mutex_);
            openOwner_ = nullptr;
        }
        DestroyWindow(owner);
        return chosen;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::optional<Request> pending_;
    HWND openOwner_ = nullptr;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_; // started by the first menu; GUI thread only
};

class Win32PopupMenu final : public PopupMenuPlatform {
public:
    void showPopupMenu(const std::vector<PopupMenuEntry>& entries, Point screen, Chosen chosen) override
    {
        if (!popupMenuOwner()) {
            writeLog(kErrorCategory, "No main frame to own the menu");
            return;
        }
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
