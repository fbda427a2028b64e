/*
 * Tests how window events find the C++ object behind a window. An object is registered under a
 * number, the window is created with that number as its link, and each event delivered to the
 * window is looked up through the link and passed to the object. The tests follow this path when
 * the object handles an event, throws, has been freed, or loses its window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "overlay/OverlayFixture.h"
#include "platform/WindowObject.h"
#include "platform/WindowObjects.h"

namespace {

// A window object that records its events, consumes the ones it is told to,
// and throws from a chosen kind of event.
class RecordingObject : public WindowObject {
public:
    bool onWindowEvent(WindowHandle window, const WindowEvent& event) override
    {
        // Recorded before the throw below, so an event that ends in an exception is still seen by
        // the tests.
        events.push_back(event);
        windows.push_back(window);
        if (event.kind == throwOn) {
            // An int has no what() text and does not derive from std::exception, so only a
            // catch-all handler stops it.
            if (throwWithoutText)
                throw 42;
            throw std::runtime_error("boom");
        }
        return event.kind == consume;
    }
    const char* errorCategory() const override { return "WTC (Error)"; }

    std::vector<WindowEvent> events;
    std::vector<WindowHandle> windows;
    WindowEvent::Kind consume = WindowEvent::Kind::LeftDown;
    WindowEvent::Kind throwOn = WindowEvent::Kind::Paint;
    bool throwWithoutText = false;
};

class WindowObjectsTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        table = fake.addTable({100, 100}, {640, 480});
        object = std::make_shared<RecordingObject>();
        // The key has to exist before the window does, because the window takes it as its link on
        // creation.
        key = WindowObjects::add(object);
        int lastError = 0;
        window = fake.createOverlayWindow(OverlayWindowKind::Tooltip, table, {300, 200, 10, 10}, key, lastError);
        ASSERT_NE(window, 0u);
    }

    void TearDown() override
    {
        // Also runs after tests in which the key has already been removed, so removing it a second
        // time must do no harm.
        WindowObjects::remove(key);
        OverlayTest::TearDown();
    }

    WindowHandle table = 0;
    // The only lasting owner of the object: the registry finds it but does not keep it alive.
    std::shared_ptr<RecordingObject> object;
    uint32_t key = 0;
    WindowHandle window = 0;
};

TEST_F(WindowObjectsTest, EventsReachTheLinkedObjectWhichDecidesWhetherTheyAreConsumed)
{
    using Kind = WindowEvent::Kind;
    EXPECT_EQ(fake.window(window).link, key) << "linked from its creation on";
    EXPECT_FALSE(fake.deliver(window, {Kind::MouseMove, {-3, 5}, 0}));
    EXPECT_TRUE(fake.deliver(window, {Kind::LeftDown, {4, -1}, 0}));
    EXPECT_FALSE(fake.deliver(window, {Kind::Timer, {}, 7}));
    ASSERT_EQ(object->events.size(), 3u);
    EXPECT_EQ(object->events[0].point, (Point{-3, 5}));
    EXPECT_EQ(object->events[1].point, (Point{4, -1}));
    EXPECT_EQ(object->events[2].timerId, 7u);
    EXPECT_EQ(object->windows, (std::vector<WindowHandle>{window, window, window}));
}

TEST_F(WindowObjectsTest, AnExceptionIsReportedUnderTheObjectsCategoryAndTheWindowCarriesOn)
{
    struct Case {
        bool withoutText;
        const char* line;
    };
    // The expected text ends at "(0x", so the digits that follow are left open. The thrown int has
    // no message and is reported as Unknown.
    const Case cases[] = {
        {false, "[WTC (Error)] Exception: boom (0x"},
        {true, "[WTC (Error)] Exception: Unknown (0x"},
    };
    for (const Case& c : cases) {
        object->throwWithoutText = c.withoutText;
        EXPECT_FALSE(fake.deliver(window, {WindowEvent::Kind::Paint, {}, 0})) << c.line;
        EXPECT_EQ(logLines(c.line).size(), 1u) << c.line;
    }
    EXPECT_EQ(logLines("Please restart Glimmerstack. (Fatal Hud Error)").size(), 2u) << "each one is also reported to the user";
    EXPECT_TRUE(fake.deliver(window, {WindowEvent::Kind::LeftDown, {1, 1}, 0})) << "the next event is handled";
}

TEST_F(WindowObjectsTest, AWindowWhoseObjectIsGoneFindsNothing)
{
    // A weak pointer lets the test see the object die without keeping it alive itself.
    const std::weak_ptr<RecordingObject> watch = object;
    object.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(WindowObjects::find(key), nullptr);
    EXPECT_FALSE(fake.deliver(window, {WindowEvent::Kind::LeftDown, {1, 1}, 0}));
    EXPECT_TRUE(logLines("Exception").empty());
    EXPECT_EQ(WindowObjects::find(0), nullptr);
}

TEST_F(WindowObjectsTest, DestroyingTheWindowDeliversItsLastEventAndUnlinksIt)
{
    // The order matters: the Destroyed event still needs the link to reach the object, so the link
    // may be cleared only afterwards.
    fake.destroyWindow(window);
    ASSERT_FALSE(object->events.empty());
    EXPECT_EQ(object->events.back().kind, WindowEvent::Kind::Destroyed);
    EXPECT_EQ(fake.window(window).link, 0u);
    EXPECT_EQ(WindowObjects::find(key), nullptr) << "the registry no longer leads from the key to the object";
    const size_t seen = object->events.size();
    fake.deliver(window, {WindowEvent::Kind::Timer, {}, 1});
    EXPECT_EQ(object->events.size(), seen);
}

TEST_F(WindowObjectsTest, KeysAreNeverReused)
{
    // Frees the key first, so that a registry handing out free numbers again would return it at
    // once. A window still linked to the old key would then reach a stranger's object.
    WindowObjects::remove(key);
    auto other = std::make_shared<RecordingObject>();
    const uint32_t next = WindowObjects::add(other);
    EXPECT_NE(next, key);
    EXPECT_NE(next, 0u);
    EXPECT_EQ(WindowObjects::find(key), nullptr);
    EXPECT_EQ(WindowObjects::find(next), other);
    WindowObjects::remove(next);
}

} // namespace
