// The counted owners on the real system: each counts what it holds and gives
// it back, and while its kind is refused it fails as the system does at its
// limits (nothing made, ERROR_NOT_ENOUGH_MEMORY) and counts nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/ResourceCounts.h"
#include "platform/win32/CountedHandles.h"
#include "platform/win32/GdiObjects.h"

namespace {

struct Owner {
    const char* name;
    ResourceKind kind;
    // Makes one, true when it holds a handle; the holder keeps it until reset.
    std::function<bool(std::shared_ptr<void>& holder)> make;
};

template <typename T>
bool hold(std::shared_ptr<void>& holder, T owner)
{
    const bool made = static_cast<bool>(owner);
    holder = std::make_shared<T>(std::move(owner));
    return made;
}

BITMAPINFO smallDib()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

const Owner kOwners[] = {
    {"font", ResourceKind::GdiObject, [](auto& h) { return hold(h, createFont(LOGFONTA{})); }},
    {"brush", ResourceKind::GdiObject, [](auto& h) { return hold(h, createSolidBrush(RGB(1, 2, 3))); }},
    {"DIB section", ResourceKind::GdiObject,
     [](auto& h) {
         void* bits = nullptr;
         return hold(h, createDibSection(nullptr, smallDib(), &bits));
     }},
    {"memory DC", ResourceKind::DeviceContext, [](auto& h) { return hold(h, MemoryDc(nullptr)); }},
    {"screen DC", ResourceKind::DeviceContext,
     [](auto& h) {
         auto dc = std::make_shared<WindowDc>(nullptr);
         const bool made = static_cast<bool>(*dc);
         h = dc;
         return made;
     }},
    {"event", ResourceKind::KernelHandle, [](auto& h) { return hold(h, createEvent(true, false)); }},
    {"mutex", ResourceKind::KernelHandle, [](auto& h) { return hold(h, createMutex(nullptr)); }},
    {"mapping", ResourceKind::KernelHandle, [](auto& h) { return hold(h, createFileMapping(4096, nullptr)); }},
    {"own process", ResourceKind::KernelHandle,
     [](auto& h) { return hold(h, openProcess(PROCESS_QUERY_LIMITED_INFORMATION, GetCurrentProcessId())); }},
    {"window", ResourceKind::Window,
     [](auto& h) {
         auto window = std::make_shared<OwnedWindow>(WS_EX_TOOLWINDOW, "STATIC", WS_POPUP);
         const bool made = static_cast<bool>(*window);
         h = window;
         return made;
     }},
    {"menu", ResourceKind::Menu,
     [](auto& h) {
         auto menu = std::make_shared<MenuOwner>();
         const bool made = static_cast<bool>(*menu);
         h = menu;
         return made;
     }},
};

void CALLBACK ignoreEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

class CountedOwnersTest : public ::testing::Test {
protected:
    void SetUp() override { resourceCounts().resetForTesting(); }
    void TearDown() override { resourceCounts().resetForTesting(); }
};

TEST_F(CountedOwnersTest, EachOwnerCountsWhatItHoldsAndRefusesAsTheSystemAtItsLimits)
{
    for (const Owner& owner : kOwners) {
        SCOPED_TRACE(owner.name);
        const int64_t before = resourceCounts().live(owner.kind);
        std::shared_ptr<void> holder;
        ASSERT_TRUE(owner.make(holder));
        EXPECT_EQ(resourceCounts().live(owner.kind), before + 1);
        holder.reset();
        EXPECT_EQ(resourceCounts().live(owner.kind), before);

        resourceCounts().setRefused(owner.kind, true);
        SetLastError(0);
        EXPECT_FALSE(owner.make(holder));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(resourceCounts().live(owner.kind), before);
        EXPECT_TRUE(resourceCounts().failing(owner.kind));
        holder.reset();
        resourceCounts().setRefused(owner.kind, false);
        ASSERT_TRUE(owner.make(holder));
        EXPECT_FALSE(resourceCounts().failing(owner.kind)) << "the next success ends the episode";
    }
}

TEST_F(CountedOwnersTest, TimersAndHooksAreCountedUntilKilledOrTheirWindowGoes)
{
    OwnedWindow window(WS_EX_TOOLWINDOW, "STATIC", WS_POPUP);
    ASSERT_TRUE(window);
    ASSERT_TRUE(setCountedTimer(window.get(), 1, 1000));
    ASSERT_TRUE(setCountedTimer(window.get(), 1, 500)) << "the same id again replaces the timer";
    ASSERT_TRUE(setCountedTimer(window.get(), 2, 1000));
    EXPECT_EQ(resourceCounts().live(ResourceKind::Timer), 2);
    killCountedTimer(window.get(), 1);
    EXPECT_EQ(resourceCounts().live(ResourceKind::Timer), 1);
    window.reset();
    EXPECT_EQ(resourceCounts().live(ResourceKind::Timer), 0) << "the window took its timer with it";

    HWINEVENTHOOK hook = setCountedWinEventHook(EVENT_OBJECT_DESTROY, EVENT_OBJECT_DESTROY, &ignoreEvent,
                                                GetCurrentProcessId(), WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(resourceCounts().live(ResourceKind::Hook), 1);
    unhookCounted(hook);
    EXPECT_EQ(resourceCounts().live(ResourceKind::Hook), 0);
}

TEST_F(CountedOwnersTest, ACallersOwnFailureIsNoEpisodeOfTheSystemsLimits)
{
    // A process that is not there: the caller's failure, not the system's limit.
    KernelHandle none = openProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0xFFFFFFF0u);
    EXPECT_FALSE(none);
    EXPECT_FALSE(resourceCounts().failing(ResourceKind::KernelHandle));
}

} // namespace
