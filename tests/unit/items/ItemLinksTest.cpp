/*
 * Tests what happens to items that refer to each other through popups and groups once the client
 * deletes them. Items are held by counted references, so a circle of them would keep itself alive
 * after the last outside reference is gone. The tests build such circles from items that count
 * themselves, give up the client's references one by one through releaseClientReference, and then
 * look at how many items are left. Further tests cover shared popups without a circle and tooltips
 * asked through a popup.
 */
#include <gtest/gtest.h>

#include "items/ItemLinks.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerPopup.h"

namespace {

// Shared by all counted items of this file, so a test that checks it sets it to zero before making
// its own.
int liveItems = 0;

// Counts itself, so that a test sees which items were really freed.
class CountedItem : public TableItemServer {
public:
    CountedItem() : TableItemServer(1, "counted") { ++liveItems; }
    ~CountedItem() override { --liveItems; }
};

ItemRef counted() { return ItemRef(new CountedItem); }

// The group holds a reference to the child, which adds one more link through which an item can
// reach itself.
ItemRef groupOf(const ItemRef& child)
{
    Array<ItemRef> children;
    children.add(child);
    return ItemRef(new TableItemServerGroup(2, "g", 0, 1, false, Colour{}, children));
}

} // namespace

TEST(ItemLinksTest, CirclesThroughPopupsAreBrokenWhenTheClientLetsGo)
{
    // The builders' local references are gone when they return, so the returned list holds the
    // only references from outside the circle.
    struct Case {
        const char* name;
        // Builds the circle and returns the client's references, in deletion order.
        std::vector<ItemRef> (*build)();
    } cases[] = {
        {"its own popup",
         [] {
             ItemRef a = counted();
             a->setPopup(a);
             return std::vector<ItemRef>{a};
         }},
        {"each other's popups",
         [] {
             ItemRef a = counted(), b = counted();
             a->setPopup(b);
             b->setPopup(a);
             return std::vector<ItemRef>{a, b};
         }},
        {"a popup group naming itself, deleted in the other order",
         [] {
             ItemRef a = counted(), b = counted();
             Array<ItemRef> list;
             list.add(b);
             list.add(a);
             a->setPopupGroup(list);
             b->setPopup(a);
             return std::vector<ItemRef>{b, a};
         }},
        {"a statistic inside the popup it opens",
         [] {
             // The circle runs from the statistic to the popup, on to the group and back to the
             // statistic. Only the statistic counts itself, so it alone shows whether the circle
             // was freed.
             ItemRef stat = counted();
             ItemRef group = groupOf(stat);
             ItemRef popup(new TableItemServerPopup);
             popup->setPopup(group);
             stat->setPopup(popup);
             return std::vector<ItemRef>{popup, group, stat};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        liveItems = 0;
        std::vector<ItemRef> references = c.build();
        // The last reference in deletion order must still lie on a circle here, otherwise the case
        // would prove nothing about breaking one.
        EXPECT_TRUE(reachesItself(references.back()));
        // The list itself still exists when the items are counted, so zero is reached only if each
        // call lets go of the reference it is given.
        for (ItemRef& reference : references)
            releaseClientReference(reference);
        EXPECT_EQ(liveItems, 0);
    }
}

TEST(ItemLinksTest, ItemsOutsideACircleKeepTheirPopups)
{
    liveItems = 0;
    ItemRef popup = counted();
    ItemRef a = counted(), b = counted();
    a->setPopup(popup);
    b->setPopup(popup);
    EXPECT_FALSE(reachesItself(a));
    // A null reference is a valid question and reaches nothing.
    EXPECT_FALSE(reachesItself(ItemRef()));

    // Deleting one opener leaves the shared popup with the other.
    releaseClientReference(a);
    releaseClientReference(popup);
    EXPECT_TRUE(b->getPopup(0, 0) == b->getPopup(5, 5));
    EXPECT_FALSE(b->getPopup(0, 0).isNull());
    // Of the three items only the first opener is freed. The client has let go of the popup too,
    // but the second opener still holds it.
    EXPECT_EQ(liveItems, 2);
    // Freeing the last opener takes the popup with it.
    releaseClientReference(b);
    EXPECT_EQ(liveItems, 0);
}

TEST(ItemLinksTest, PopupItemForwardsTooltipRequestsToItsContent)
{
    ItemRef stat(new TableItemServer(3, "vpip"));
    stat->setToolTip("VPIP 23");
    stat->setPosition(4, 6);
    stat->setSize(20, 10);
    ItemRef group = groupOf(stat);
    ItemRef popup(new TableItemServerPopup);
    popup->setToolTip("the popup's own");
    EXPECT_EQ(popup->getToolTip(0, 0, nullptr), "the popup's own");

    // With content set, the popup's own text gives way. The point (10, 8) lies within the
    // statistic, which spans 4 to 24 across and 6 to 16 down, so both the text and the area come
    // from there.
    popup->setPopup(group);
    Rect area;
    EXPECT_EQ(popup->getToolTip(10, 8, &area), "VPIP 23");
    EXPECT_EQ(area, (Rect{4, 6, 20, 10}));
}
