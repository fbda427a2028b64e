/*
 * Draws a row of playing cards cut from one sheet and, unless the item is cards only, a results
 * picture below with the amount centred on it. setCards gathers the images without the item lock,
 * stores them under it and then calls calculate, which derives the item's size from them. draw
 * copies that state under the lock and paints from the copies, relying on the stored size to place
 * the results picture, so calculate must have run after the last change of cards.
 */
#include "items/TableItemServerCards.h"

#include "core/Settings.h"
#include "core/StringUtils.h"
#include "items/DrawKey.h"
#include "items/TextMarkup.h"
#include "platform/Canvas.h"
#include "platform/GuiLock.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"

namespace {

constexpr Colour kWonColour = Colour{0x009B00};  // red 0, green 155, blue 0
constexpr Colour kLostColour = Colour{0x00009B}; // red 155, green 0, blue 0
// The result line's font never shrinks below this many points.
constexpr int kSmallestResultPoints = 6;

} // namespace

TableItemServerCards::TableItemServerCards(int id, int x, int y, bool cardsOnly)
    : TableItemServer(id, "Cards"), cardsOnly_(cardsOnly)
{
    setPosition(x, y);
}

std::string TableItemServerCards::getTypeName() const { return "TableItemCards"; }

int TableItemServerCards::cardCount() const
{
    ItemLock lock(itemLock());
    return cards_.count();
}

double TableItemServerCards::getResult() const
{
    ItemLock lock(itemLock());
    return result_;
}

std::string TableItemServerCards::resultText(double amount)
{
    // 5 gives "$5.00" and is shortened to "$5", while 5.5 keeps its cents as "$5.50".
    std::string text = formatCurrency(amount, 2, true);
    if (text.ends_with(".00"))
        text.resize(text.size() - 3);
    return text;
}

void TableItemServerCards::setCards(const Array<std::string>& codes, double amount)
{
    // Images come from the bitmap manager outside the item lock (it takes its own).
    BitmapManager& bitmaps = BitmapManager::instance();
    const Bitmap sheet = bitmaps.getBitmap(Settings::dataDirectory() + kCardSheet);
    // The sheet is a grid of 13 ranks across and 4 suits down, in the order of cardRankIndex and
    // cardSuitIndex.
    const int cardWidth = sheet.width() / 13;
    const int cardHeight = sheet.height() / 4;

    Array<Bitmap> cut;
    {
        // Off the GUI thread, image work is done under the GUI lock, as the image cache does.
        GuiLock guiLock;
        for (const std::string& code : codes) {
            // An empty code ends the hand, whatever follows it; a code with an unknown rank or
            // suit is only skipped.
            if (code.empty())
                break;
            const int rank = cardRankIndex(code);
            const int suit = cardSuitIndex(code);
            if (rank < 0 || suit < 0)
                continue;
            // With cells of 70 by 90, "Th" has rank 8 and suit 2, so its picture starts at (560,
            // 180).
            cut.add(sheet.subBitmap(Rect{cardWidth * rank, cardHeight * suit, cardWidth, cardHeight}));
        }
    }

    bool needResults = false;
    {
        ItemLock lock(itemLock());
        needResults = !resultsImage_.isValid();
    }
    const Bitmap results = needResults ? bitmaps.getBitmap(Settings::dataDirectory() + kResultsImage) : Bitmap();

    {
        ItemLock lock(itemLock());
        cards_ = cut;
        result_ = amount;
        // Checked again, as another thread may have stored the picture while the lock was released
        // for the fetch.
        if (!resultsImage_.isValid())
            resultsImage_ = results;
    }
    calculate();
}

void TableItemServerCards::calculate()
{
    ItemLock lock(itemLock());
    // Three cards 70 wide take 210 - 2 = 208. The height is that of the last card, plus the
    // results picture when it is shown; with no cards the width stays 0.
    int width = 0;
    for (const Bitmap& card : cards_)
        width += card.width();
    // Consecutive cards overlap by one pixel. Cards cut from a missing sheet are empty;
    // they must not make the width negative.
    if (cards_.count() > 0)
        width = std::max(0, width - (cards_.count() - 1));
    int height = cards_.count() > 0 ? cards_.at(cards_.count() - 1).height() : 0;
    if (!cardsOnly_ && resultsImage_.isValid())
        height += resultsImage_.height();
    setSize(width, height);
}

void TableItemServerCards::addDrawKey(DrawKey& key) const
{
    key.add(cardsOnly_);
    ItemLock lock(itemLock());
    // The size is part of the key because draw places the results picture and fits the amount by
    // it. getSize takes the item lock again, which works because it is recursive.
    key.add(getSize());
    for (const Bitmap& card : cards_)
        key.add(card);
    key.add(resultsImage_);
    key.add(result_);
}

void TableItemServerCards::draw(Canvas& canvas, int x, int y, int, int, int)
{
    Array<Bitmap> cards;
    Bitmap results;
    double amount = 0;
    Size size;
    {
        // Copied together, so that cards, amount and size belong to the same moment and the
        // painting and measuring below run without the item lock.
        ItemLock lock(itemLock());
        cards = cards_;
        results = resultsImage_;
        amount = result_;
        size = getSize();
    }

    int cardX = x;
    for (const Bitmap& card : cards) {
        if (card.isValid())
            canvas.drawBitmap(card, Point{cardX, y});
        // The same one-pixel overlap that calculate allows for; the two must agree or the row no
        // longer matches the item's width.
        cardX += card.width() - 1;
    }
    if (cardsOnly_ || !results.isValid())
        return;

    // Placed from the bottom edge of the computed size, which puts it directly under the cards.
    const int resultsTop = y + size.height - results.height();
    canvas.drawBitmap(results, Point{x, resultsTop});

    const std::string text = resultText(amount);
    // An amount of exactly zero keeps the text colour the canvas already has.
    if (amount > 0)
        canvas.setTextColour(kWonColour);
    else if (amount < 0)
        canvas.setTextColour(kLostColour);

    // Start from the system's GUI font and shrink it a point at a time until the text fits.
    Font font = FontManager::instance().defaultGuiFont();
    canvas.setFont(font);
    Size extent;
    // From 8 points, sizes 8 and 7 are measured; if neither is narrower than the item, 6 is
    // measured after the loop and used even when too wide. A font that starts below 6 is never
    // measured, so its extent stays zero and the text begins at the centre point.
    if (font.pointSize >= kSmallestResultPoints) {
        while (font.pointSize > kSmallestResultPoints) {
            extent = measureSegmentOnDc(canvas, text);
            if (extent.width < size.width)
                break;
            --font.pointSize;
            canvas.setFont(font);
        }
        if (font.pointSize == kSmallestResultPoints)
            extent = measureSegmentOnDc(canvas, text);
    }
    // In a width of 208, text 60 wide starts at 104 - 30 = 74 from the left edge.
    drawSegment(canvas, text, x + (size.width / 2 - extent.width / 2),
                resultsTop + (results.height() / 2 - extent.height / 2));
}
