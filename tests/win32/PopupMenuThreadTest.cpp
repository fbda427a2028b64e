#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/GuiWorkQueue.h"
#include "platform/PopupMenu.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32PopupMenu.h"

namespace {

// Keeps what other threads hand to the GUI thread; the test runs it.
class HeldWork : public GuiWorkQueue {
public:
    void queueExecutor(std::unique_ptr<GuiThreadExecutor> executor) override
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(executor));
    }

    // Runs what arrived within timeoutMs (at least count pieces, or what came); returns how many ran.
    size_t runArrived(size_t count, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<std::unique_ptr<GuiThreadExecutor>> taken;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                if (work_.size() >= count)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        {
            std::lock_guard lock(mutex_);
            taken.swap(work_);
        }
        for (auto& executor : taken)
            executor->execute();
        return taken.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<GuiThreadExecutor>> work_;
};

struct ShownMenu {
    HWND window = nullptr;
    DWORD thread = 0;
};

// Stops at the first shown window of the system's menu class.
BOOL CALLBACK findShownMenu(HWND window, LPARAM param)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32768") != 0 || !IsWindowVisible(window))
        return TRUE;
    auto* menu = reinterpret_cast<ShownMenu*>(param);
    menu->window = window;
    menu->thread = GetWindowThreadProcessId(window, nullptr);
    return FALSE;
}

// The system's pop-up menu window on the screen, if one is shown.
ShownMenu shownMenu(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        ShownMenu found;
        EnumWindows(findShownMenu, reinterpret_cast<LPARAM>(&found));
        if (found.window)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

} // namespace

// The table menu must not share the GUI thread's input state, which a cover's
// table shares: it runs on a thread of its own, the call returns while it is
// up, and whatever ends it (a newer menu, the exit) answers on the GUI thread.
TEST(PopupMenuThread, TheMenuRunsOnItsOwnThreadAndEveryEndAnswersOnTheGuiThread)
{
    installWin32Platform();
    HeldWork work;
    std::unique_ptr<PopupMenuPlatform> menus = makeWin32PopupMenu();
    const std::vector<PopupMenuEntry> entries{{"Configure Statistics", 6752, {}}, {"-", 0, {}}, {"Reset", 6755, {}}};
    std::vector<int> answers;

    // Returning at all while the menu is up shows the call does not run its loop.
    menus->showPopupMenu(entries, {100, 100}, work, [&](int id) { answers.push_back(id); });
    const ShownMenu first = shownMenu(5000);
    ASSERT_TRUE(first.window) << "the menu is on the screen";
    EXPECT_NE(first.thread, GetCurrentThreadId());
    EXPECT_EQ(work.runArrived(1, 200), 0u) << "no answer while the menu is up";

    // A newer menu replaces it: the first is told nothing was chosen.
    menus->showPopupMenu(entries, {140, 120}, work, [&](int id) { answers.push_back(1000 + id); });
    EXPECT_EQ(work.runArrived(1, 5000), 1u);
    EXPECT_EQ(answers, std::vector<int>{0});
    const ShownMenu second = shownMenu(5000);
    ASSERT_TRUE(second.window);
    EXPECT_EQ(second.thread, first.thread) << "one thread runs every menu";

    // The exit closes the open menu and ends the thread; its answer still comes.
    menus->closePopupMenus();
    EXPECT_EQ(work.runArrived(1, 5000), 1u);
    EXPECT_EQ(answers, (std::vector<int>{0, 1000}));
    EXPECT_FALSE(shownMenu(300).window);
    menus->showPopupMenu(entries, {100, 100}, work, [&](int id) { answers.push_back(id); });
    EXPECT_FALSE(shownMenu(300).window) << "nothing opens after the exit";
}

// A menu thread that could not make its owner window (the class missing on
// that thread, as a manifest's redirection of a system class once caused) is
// not lost for good: the menu then asked for answers 0 and the next one opens.
TEST(PopupMenuThread, AThreadWhoseOwnerCouldNotBeMadeOpensTheNextMenu)
{
    installWin32Platform();
    HeldWork work;
    int attempts = 0;
    std::unique_ptr<PopupMenuPlatform> menus = makeWin32PopupMenu([&attempts]() -> HWND {
        if (attempts++ == 0) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        return makeMenuOwnerWindow();
    });
    const std::vector<PopupMenuEntry> entries{{"Configure Statistics", 6752, {}}, {"Reset", 6755, {}}};
    std::vector<int> answers;

    menus->showPopupMenu(entries, {100, 100}, work, [&](int id) { answers.push_back(id); });
    EXPECT_EQ(work.runArrived(1, 5000), 1u);
    EXPECT_EQ(answers, std::vector<int>{0}) << "the menu without an owner is answered";
    EXPECT_FALSE(shownMenu(300).window);

    menus->showPopupMenu(entries, {120, 110}, work, [&](int id) { answers.push_back(100 + id); });
    EXPECT_TRUE(shownMenu(5000).window) << "the next menu opens";
    EXPECT_EQ(attempts, 2);

    menus->closePopupMenus();
    EXPECT_EQ(work.runArrived(1, 5000), 1u);
    EXPECT_EQ(answers, (std::vector<int>{0, 100}));
}
