#include "app/DispatcherFixture.h"

class DispatcherItemLinks : public DispatcherFixture {};

// The client's "delete" and a "new" over an id are where a circle of popups
// would be left without any holder but itself.
TEST_F(DispatcherItemLinks, DroppingAnItemInACircleDropsItsPopupLinksOnly)
{
    run("GSKH:TableItem\t1\tnew\tTableItemGroupNL\r\n"
        "GSKH:TableItem\t2\tnew\tTableItemGroupNL\r\n"
        "GSKH:TableItem\t3\tnew\tTableItemGroupNL\r\n"
        "GSKH:TableItem\t1\tsetPopup\t2\r\n"
        "GSKH:TableItem\t2\tsetPopup\t1\r\n"
        "GSKH:TableItem\t3\tsetPopup\t2");
    const ItemRef one = dispatcher_->tableItem(1);
    const ItemRef two = dispatcher_->tableItem(2);
    const ItemRef three = dispatcher_->tableItem(3);

    EXPECT_EQ(outcomeOf("GSKH:TableItem\t1\tdelete"), "ok");
    EXPECT_TRUE(dispatcher_->tableItem(1).isNull());
    EXPECT_TRUE(one->getPopup(0, 0).isNull());           // in the circle: its link went
    EXPECT_EQ(two->getPopup(0, 0).raw(), one.raw());     // the live item still opens it
    EXPECT_EQ(three->getPopup(0, 0).raw(), two.raw());   // not in a circle: untouched

    // A new item over an id whose item closes a circle does the same.
    run("GSKH:TableItem\t2\tsetPopup\t2");
    run("GSKH:TableItem\t2\tnew\tTableItemGroupNL");
    EXPECT_TRUE(two->getPopup(0, 0).isNull());
}
