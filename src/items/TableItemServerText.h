#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/Array.h"
#include "core/Geometry.h"
#include "items/ColourRange.h"
#include "items/TableItemServer.h"
#include "items/TextMarkup.h"
#include "platform/DrawingDpi.h"
#include "platform/Font.h"
#include "platform/Image.h"

// One line of text: a statistic with its number format and colour ranges, or an
// image when the text has the form "{IMG:path}".
class TableItemServerText : public TableItemServer {
public:
    // Alignment values inside a grid group cell (the client's toolkit codes).
    static constexpr int kAlignRight = 512;
    static constexpr int kAlignCentre = 2304;
    // Decimals beyond this are capped: no statistic needs more, and a client's huge
    // value must not make a huge text.
    static constexpr int kMaxDecimals = 20;

    // Throws Exception when the font description has fewer than six fields.
    TableItemServerText(int id, std::string name, std::string text, Colour fore, Colour back,
                        std::string fontDescription, int x, int y, std::string prefix, std::string suffix,
                        int decimals, int align, Array<ColourRange> ranges);

    // Replaces the text: an image form, or a number re-formatted and coloured by the ranges.
    void setText(const std::string& text);
    // New colours show at the next repaint; the measured extent stays.
    void setFore(Colour colour);
    void setBack(Colour colour);

    void draw(Canvas& canvas, int x, int y, int cellWidth, int cellHeight, int flag) override;
    void calculate() override;
    std::string getTypeName() const override;
    void addDrawKey(DrawKey& key) const override;

    int getAlign() const { return align_; }
    int getDecimals() const { return decimals_; }
    std::string getText() const;
    std::string getImagePath() const;
    Size getTextExtent() const;
    const Font& getFont() const { return font_; }

    // "size,family,faceName,style,weight,underline" -> a cached font. Fewer than six
    // fields throw the Array error (logged under "Array (Error)").
    static Font parseFontDescription(const std::string& description);

private:
    // Fixed after construction, so they are read without the item lock.
    const Font font_;
    const int decimals_;
    const int align_;
    const Array<ColourRange> ranges_;

    // Guarded by the item lock.
    std::string text_;
    std::string prefix_;
    std::string suffix_;
    Colour fore_;
    Colour back_;
    int textWidth_ = 0;
    int textHeight_ = 0;
    // The drawing DPI the extent holds for: kUnmeasured until the text is
    // measured, kEveryDpi for an image's own size. Written under the item lock,
    // read without it first: a group asks each child at every layout, and a
    // child that is up to date answers without taking the lock.
    static constexpr int kUnmeasured = -1;
    static constexpr int kEveryDpi = -2;
    std::atomic<int> measuredDpi_{kUnmeasured};
    // The DPI of the last cover, popup or menu that drew the text; the
    // system's until one did.
    std::atomic<int> shownDpi_{DrawingDpi::kSystem};
    std::string imagePath_;
    // The image the last draw key was made with, held so its pixels stay its own.
    mutable Bitmap keyedImage_;
    // The text's segments and colour, parsed once per text for every
    // measurement and draw of it; shared, so readers copy a pointer.
    std::shared_ptr<const ShownText> shown_;
    // Bumped by each setText, so a measurement of an older text is never stored.
    unsigned textVersion_ = 0;
};
