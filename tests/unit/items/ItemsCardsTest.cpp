#include "items/ItemsTestSupport.h"

#include "items/TableItemServerCards.h"
#include "platform/native/SoftwareCanvas.h"

namespace {

constexpr int kCardWidth = 8;
constexpr int kCardHeight = 12;
const Colour kResultsGrey = Colour::fromRgb(90, 90, 90);

// Each card of the sheet is one colour that encodes its rank and suit.
Colour cardColour(int rank, int suit) { return Colour::fromRgb(uint8_t(rank * 10 + 5), uint8_t(suit * 50 + 5), 7); }

uint32_t cardPixel(int rank, int suit) { return 0xFF000000u | pixelFromColour(cardColour(rank, suit)); }

Image cardSheet()
{
    Image sheet = solidImage(13 * kCardWidth, 4 * kCardHeight, Colour{});
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x)
            sheet.at(x, y) = cardPixel(x / kCardWidth, y / kCardHeight);
    return sheet;
}

Array<std::string> codes(std::initializer_list<const char*> list)
{
    Array<std::string> result;
    for (const char* code : list)
        result.add(code);
    return result;
}

} // namespace

class ItemsCardsTest : public ItemsTest {
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        addImage(TableItemServerCards::kCardSheet, cardSheet());
        addImage(TableItemServerCards::kResultsImage, solidImage(30, 10, kResultsGrey));
    }
};

TEST_F(ItemsCardsTest, CodesPickCardsFromTheSheet)
{
    struct Case {
        std::vector<const char*> codes;
        std::vector<std::pair<int, int>> cards; // rank, suit
    };
    const Case cases[] = {
        {{"Ah", "Kd"}, {{12, 2}, {11, 1}}},
        {{"2c", "Ts", "9h"}, {{0, 0}, {8, 3}, {7, 2}}},
        {{"", "Ah"}, {}},
        {{"As", "", "Kd"}, {{12, 3}}},
        {{"Xx", "Ah", "10h", "A", "ah", "AH"}, {{12, 2}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.codes));
        TableItemServerCards item(3, 5, 6, false);
        EXPECT_EQ(item.getSize(), (Size{0, 0}));
        Array<std::string> list;
        for (const char* code : c.codes)
            list.add(code);
        item.setCards(list, 0);
        const int n = static_cast<int>(c.cards.size());
        EXPECT_EQ(item.cardCount(), n);
        const Size expected{n > 0 ? n * kCardWidth - (n - 1) : 0, (n > 0 ? kCardHeight : 0) + 10};
        EXPECT_EQ(item.getSize(), expected);

        SoftwareCanvas canvas(60, 40);
        item.draw(canvas, 1, 2, expected.width, expected.height, 0);
        for (int i = 0; i < n; ++i) {
            // Each card covers the last column of the one before.
            const int firstColumn = 1 + i * (kCardWidth - 1);
            EXPECT_EQ(canvas.pixel(firstColumn, 2), cardPixel(c.cards[i].first, c.cards[i].second)) << "card " << i;
            EXPECT_EQ(canvas.pixel(firstColumn + kCardWidth - 2, 2 + kCardHeight - 1),
                      cardPixel(c.cards[i].first, c.cards[i].second)) << "card " << i;
        }
        EXPECT_EQ(item.getPosition(), (Point{5, 6}));
    }
}

TEST_F(ItemsCardsTest, CardsOnlyAndMissingImages)
{
    TableItemServerCards cardsOnly(3, 0, 0, true);
    cardsOnly.setCards(codes({"Ah", "Kd"}), 12);
    EXPECT_EQ(cardsOnly.getSize(), (Size{15, kCardHeight}));
    SoftwareCanvas canvas(40, 40);
    cardsOnly.draw(canvas, 0, 0, 15, 12, 0);
    EXPECT_EQ(canvas.pixel(0, 12), 0u); // no result line

    decoder.images.clear();
    BitmapManager::instance().clear();
    TableItemServerCards noSheet(3, 0, 0, false);
    noSheet.setCards(codes({"Ah", "Kd", "2c"}), 5);
    // Cards cut from a missing sheet are empty and take no room; no results image either.
    EXPECT_EQ(noSheet.getSize(), (Size{0, 0}));
    SoftwareCanvas blank(10, 10);
    noSheet.draw(blank, 0, 0, 0, 0, 0);
    EXPECT_EQ(blank.pixel(0, 0), 0u);
}

TEST_F(ItemsCardsTest, ResultTextDropsEmptyCents)
{
    struct Case {
        double amount;
        const char* text;
    };
    for (const Case& c : {Case{12, "$12"}, Case{-3.5, "-$3.50"}, Case{1234567, "$1,234,567"},
                          Case{0, "$0"}, Case{1e-10, "$0"}, Case{0.25, "$0.25"}, Case{-1000, "-$1,000"}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(TableItemServerCards::resultText(c.amount), c.text);
    }
}

TEST_F(ItemsCardsTest, ResultLineIsColouredCentredAndShrunkToFit)
{
    const uint32_t won = pixelFromColour(Colour::fromRgb(0, 155, 0));
    const uint32_t lost = pixelFromColour(Colour::fromRgb(155, 0, 0));
    const uint32_t neutral = pixelFromColour(Colour::fromRgb(1, 2, 3));
    struct Case {
        double amount;
        uint32_t ink;
        // Where the first glyph's ink starts and the row its ink ends on, relative to the item.
        Point firstInk;
        int lastInkRow;
    };
    // Two cards make the item 15 wide; the results image is 10 high below 12 rows of cards.
    const Case cases[] = {
        // "$12": 15 wide at 8 points is not narrower than 15, so 7 points (4 x 9): 12 wide.
        {12, won, {1, 14}, 20},
        // "-$3.50" does not fit even at 6 points (4 x 8): it stops there, 24 wide, centred.
        {-3.5, lost, {-5, 14}, 19},
        // An amount of exactly 0 keeps the canvas's colour: "$0" fits at 8 points (5 x 11).
        {0, neutral, {2, 13}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        TableItemServerCards item(3, 0, 0, false);
        item.setCards(codes({"Ah", "Kd"}), c.amount);
        ASSERT_EQ(item.getSize(), (Size{15, 22}));
        SoftwareCanvas canvas(40, 40);
        canvas.setTextColour(Colour::fromRgb(1, 2, 3));
        const int x = 10;
        item.draw(canvas, x, 0, 15, 22, 0);
        EXPECT_EQ(canvas.pixel(x, 12), 0xFF000000u | pixelFromColour(kResultsGrey)); // results image
        EXPECT_EQ(canvas.pixel(x + c.firstInk.x, c.firstInk.y), c.ink);
        EXPECT_NE(canvas.pixel(x + c.firstInk.x, c.firstInk.y - 1), c.ink);
        EXPECT_EQ(canvas.pixel(x + c.firstInk.x, c.lastInkRow), c.ink);
        EXPECT_NE(canvas.pixel(x + c.firstInk.x, c.lastInkRow + 1), c.ink);
    }
}
