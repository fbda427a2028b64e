#pragma once

#include <string>

#include "core/Array.h"
#include "items/TableItemServer.h"
#include "platform/Image.h"

// A row of card images, consecutive cards overlapping by one pixel, with an
// optional result line underneath (the amount won or lost in the hand).
class TableItemServerCards : public TableItemServer {
public:
    static constexpr const char* kCardSheet = "/Data/Images/Hud/cards-4.png";
    static constexpr const char* kResultsImage = "/Data/Images/Hud/results.png";

    TableItemServerCards(int id, int x, int y, bool cardsOnly);

    // Cuts the cards out of the sheet (13 ranks across, clubs/diamonds/hearts/spades
    // down). An empty code ends the list; codes that do not parse are skipped.
    void setCards(const Array<std::string>& codes, double amount);

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    void calculate() override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;

    int cardCount() const;
    double getResult() const;
    // "$1,234" / "-$3.50": the amount with two decimals, a trailing ".00" removed.
    static std::string resultText(double amount);

private:
    const bool cardsOnly_;
    // Guarded by the item lock.
    Array<Bitmap> cards_;
    Bitmap resultsImage_;
    double result_ = 0;
};
