/*
 * Checks that a popup item acts as a shell round its content: size and drawing come from the
 * content, and setPopup refuses content that leads back to the popup itself. A refused call leaves
 * the earlier content in place and logs an error.
 */
#include "items/ItemsTestSupport.h"

#include "items/TableItemServerGroup.h"
#include "items/TableItemServerPopup.h"
#include "platform/native/SoftwareCanvas.h"

class ItemsPopupTest : public ItemsTest {};

TEST_F(ItemsPopupTest, PopupTakesItsContentsSizeAndDrawing)
{
    auto popup = makeShared<TableItemServerPopup>();
    EXPECT_EQ(popup->getId(), -1);
    // A size set from outside does not last: calculate() replaces it with the content's, or with
    // zero when there is none.
    popup->setSize(9, 9);
    popup->calculate();
    EXPECT_EQ(popup->getSize(), (Size{0, 0}));
    SoftwareCanvas canvas(10, 10);
    popup->draw(canvas, 0, 0, 10, 10, 0);

    auto content = makeShared<ProbeItem>(12, 7);
    popup->setPopup(content);
    popup->calculate();
    EXPECT_EQ(popup->getSize(), (Size{12, 7}));
    popup->draw(canvas, 3, 4, 12, 7, 5);
    ASSERT_EQ(content->draws.size(), 1u);
    EXPECT_EQ(content->draws[0].x, 3);
    EXPECT_EQ(content->draws[0].flag, 5);
    // Its own popup list is not touched by setPopup.
    EXPECT_TRUE(popup->getPopup(0, 0) == ItemRef());

    popup->setPopup(ItemRef());
    popup->calculate();
    EXPECT_EQ(popup->getSize(), (Size{0, 0}));
}

TEST_F(ItemsPopupTest, ContentThatContainsThePopupIsRefused)
{
    auto popup = makeShared<TableItemServerPopup>();
    auto other = makeShared<TableItemServerPopup>();
    auto probe = makeShared<ProbeItem>(4, 4);
    Array<ItemRef> children;
    children.add(probe);
    children.add(popup);
    auto group = makeShared<TableItemServerGroup>(1, "g", 0, 1, false, Colour{}, children);

    struct Case {
        const char* name;
        ItemRef content;
    };
    // Accepted, as popup does not lead back to other; it makes the third case a cycle of two
    // popups.
    other->setPopup(popup);
    for (const Case& c : {Case{"itself", popup}, Case{"through a group", group}, Case{"through a popup", other}}) {
        SCOPED_TRACE(c.name);
        // Starts each case from known content, so the check below shows that it survived the
        // refusal.
        popup->setPopup(probe);
        popup->setPopup(c.content);
        EXPECT_TRUE(popup->getContent() == probe);
        popup->calculate(); // would never return with a cycle
    }
    EXPECT_NE(logText().find("[TableItemServerPopup (Error)]"), std::string::npos);
}
