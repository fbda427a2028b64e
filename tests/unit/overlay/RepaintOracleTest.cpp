// The partial repaint against the picture drawn from nothing: after every step
// of a long random sequence of changes over several covers, each cover's window
// shows exactly what a full redraw of its items gives, and the part presented
// holds every pixel that changed since the window's last picture.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "items/TableItemServerCards.h"
#include "items/TableItemServerGroup.h"
#include "items/TableItemServerGroupNL.h"
#include "items/TableItemServerHorzLine.h"
#include "items/TableItemServerNoteEditor.h"
#include "items/TableItemServerText.h"
#include "overlay/CoverMargin.h"
#include "overlay/CoverPixels.h"
#include "overlay/OverlayFixture.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/DrawingDpi.h"
#include "platform/PixelFormat.h"
#include "platform/native/SoftwareCanvas.h"
#include "resources/BitmapManager.h"
#include "resources/FontManager.h"

namespace {

// The data directory handed to Settings, and the prefix of the paths under which MemoryImages
// keeps its pictures; the two must agree or the lookups miss.
constexpr const char* kData = "/data";

class MemoryImages : public ImageDecoder {
public:
    bool fileExists(const std::string& path) override { return images.count(path) != 0; }
    // Gives back a copy, so replacing an entry of the map later leaves pictures already handed out
    // as they were. A path that was not entered gives nullopt.
    std::optional<Image> loadPng(const std::string& path) override
    {
        auto found = images.find(path);
        return found == images.end() ? std::nullopt : std::optional<Image>(found->second);
    }
    std::map<std::string, Image> images;
};

// A premultiplied image whose alpha runs across it: blends show when drawn twice.
Image gradient(int width, int height, uint32_t seed)
{
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha climbs from seed at the left edge and wraps at 256: with width 8 and seed 90
            // it starts at 90 and ends at (255 + 90) % 256 = 89. The max() avoids dividing by zero
            // for a width of one.
            const uint32_t alpha = (x * 255 / std::max(width - 1, 1) + seed) % 256;
            // Scaling by alpha / 255 keeps the colour channels no larger than alpha, which
            // premultiplied pixels require.
            const uint32_t c = ((x + y + seed) * 37 % 256) * alpha / 255;
            image.pixels.push_back(alpha << 24 | c << 16 | (c / 2) << 8 | (255 - c) * alpha / 255);
        }
    return image;
}

// The two ranges meet at 30 and cover 0 to 100, the span from which change() draws its random
// numbers for texts.
Array<ColourRange> ranges()
{
    Array<ColourRange> list;
    list.add({0, 30, 0x0000FF});
    list.add({30, 100, 0x00FF00});
    return list;
}

// One cover under test: its HUD, the table's size and layout reference, the
// items it may show and the picture its window showed after the last step.
struct Cover {
    WindowHandle table = 0;
    TableRef hud;
    Size reference;
    // The same index is used for pool and added, so the two vectors must keep the same length and
    // order.
    std::vector<ItemRef> pool;     // every top-level item it may hold
    std::vector<bool> added;       // which of them it holds now
    std::vector<SharedPtr<TableItemServerText>> texts; // every text, in groups or not
    std::vector<SharedPtr<TableItemServerCards>> cards;
    std::vector<SharedPtr<TableItemServerNoteEditor>> notes;
    // The baseline for the check of the presented part. It is replaced after every checked update,
    // whether or not that update presented anything.
    Image shown;
};

class RepaintOracleTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        // Runs after the base SetUp so that this set, which includes the image decoder, is the one
        // in force. The caches are emptied below so that no bitmap or font from another test is
        // reused.
        installNativePlatformForTesting({.overlay = &fake, .schedule = &fake, .pointer = &pointer, .images = &images});
        Settings::setDataDirectory(kData);
        BitmapManager::instance().clear();
        FontManager::instance().resetForTesting();
        // Each picture gets its own seed, so drawing the wrong one would show up as different
        // pixels.
        images.images[std::string(kData) + TableItemServerCards::kCardSheet] = gradient(13 * 9, 4 * 12, 3);
        images.images[std::string(kData) + TableItemServerCards::kResultsImage] = gradient(30, 9, 40);
        images.images[std::string(kData) + TableItemServerNoteEditor::kNotesIcon] = gradient(8, 8, 90);
        images.images[std::string(kData) + TableItemServerNoteEditor::kNoNotesIcon] = gradient(8, 8, 200);
        images.images[std::string(kData) + "/Data/Images/chip.png"] = gradient(14, 10, 120);
    }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so the covers are cleared by hand: their HUDs
        // and items go before the caches are emptied and the base fixture is torn down.
        covers.clear();
        BitmapManager::instance().clear();
        FontManager::instance().resetForTesting();
        OverlayTest::TearDown();
    }

    // Registers the text in cover.texts as well as returning it, so change() can reach it even
    // when it sits inside a seat's group.
    SharedPtr<TableItemServerText> newText(Cover& cover, const std::string& value, int x, int y)
    {
        auto text = makeShared<TableItemServerText>(nextId++, "stat", value, Colour{0xFFFFFF}, Colour{0x202020},
                                                    "8,74,Tahoma,90,90,false", x, y, "", "%", 1, 512, ranges());
        text->setText(value);
        cover.texts.push_back(text);
        return text;
    }

    // A seat: a grid of texts with a separator line and a notes icon.
    ItemRef seat(Cover& cover, int x, int y)
    {
        // The grid gets six texts (0, 7, 20, 27, 40, 47), a TableItemServerGroupNL after every
        // pair, a line with its own one after the first pair, and the note last. Only the group is
        // given a position on the table.
        Array<ItemRef> grid;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 2; ++column)
                grid.add(newText(cover, std::to_string(row * 20 + column * 7), 0, 0));
            grid.add(makeShared<TableItemServerGroupNL>(nextId++));
            if (row == 0) {
                grid.add(makeShared<TableItemServerHorzLine>(nextId++, Colour{0x00FFFF}, Colour{0}));
                grid.add(makeShared<TableItemServerGroupNL>(nextId++));
            }
        }
        auto note = makeShared<TableItemServerNoteEditor>(nextId++, ports().items());
        cover.notes.push_back(note);
        grid.add(note);
        ItemRef group = makeShared<TableItemServerGroup>(nextId++, "seat", 2, 1, false, Colour{0x101040}, grid);
        group->setPosition(x, y);
        return group;
    }

    // The returned reference points into the covers vector, so the next call may invalidate it.
    // runSequence() therefore adds all its covers before it keeps a reference to one.
    Cover& addCover(Point origin, Size client)
    {
        covers.emplace_back();
        Cover& cover = covers.back();
        cover.table = fake.addTable(origin, client, "Oracle " + std::to_string(covers.size()));
        // Stays at the first client size for good. After a resize the client size and the
        // reference differ, and positions have to be scaled between them.
        cover.reference = client;
        cover.hud = TableRef(new WindowUpdaterServer(ports(), static_cast<int>(covers.size()), cover.table, "Stars", "layout",
                                                     {client.width, 0, client.width, client.height}, 0));
        tick();
        // The seats land at (40,30), (170,90), (300,30) and (430,90).
        for (int s = 0; s < 4; ++s)
            cover.pool.push_back(seat(cover, 40 + 130 * s, 30 + 60 * (s % 2)));
        auto cards = makeShared<TableItemServerCards>(nextId++, 200, 200, false);
        cover.cards.push_back(cards);
        cover.pool.push_back(cards);
        cover.pool.push_back(newText(cover, "{IMG:chip.png}", 260, 210));
        cover.pool.push_back(newText(cover, "12.5", 300, 220));
        // This block spans 280 to 340 by 190 to 230 and the next 310 to 335 by 180 to 250, so they
        // overlap, and the text at (300,220) starts inside the first. Wrong drawing order or
        // blending between neighbours then changes pixels.
        cover.pool.push_back(solidItem(nextId++, {60, 40}, Colour::fromRgb(200, 30, 90), {280, 190}));
        cover.pool.push_back(solidItem(nextId++, {25, 70}, Colour::fromRgb(10, 220, 40), {310, 180}));
        for (const ItemRef& item : cover.pool) {
            item->setVisible(true);
            cover.hud->addTableItem(item, 0);
        }
        cover.added.assign(cover.pool.size(), true);
        // Brings the window up to date with the whole pool; runSequence() takes that picture as
        // its first baseline.
        cover.hud->update();
        return cover;
    }

    // The cover's picture drawn from nothing: every visible item in drawing
    // order on a clear canvas, each clipped to its rectangle, with its opacity.
    Image fullRedraw(Cover& cover)
    {
        TableHud& hud = cover.hud->hud();
        // Must stay alive through the loop below, since the items are measured and drawn at the
        // cover's DPI rather than whatever was set before.
        const DrawingDpi::Scope dpi(hud.getDpi());
        const Size size = hud.getCoverSize();
        Size client;
        fake.clientSize(cover.table, client);
        const Point margin = coverMargin();
        SoftwareCanvas canvas(size.width, size.height);
        const Array<ItemRef> items = hud.itemsSnapshot();
        // Goes from the last item to the first, so the first item of the snapshot is drawn last
        // and ends up on top.
        for (int i = items.count() - 1; i >= 0; --i) {
            const ItemRef& item = items.at(i);
            if (!item->isVisible())
                continue;
            // Comes before getSize(), so the rectangle used for clipping and drawing belongs to
            // the item's present content.
            item->calculate();
            const Point at = scaleLayoutPoint(item->getPosition(), client, cover.reference, false);
            const Size itemSize = item->getSize();
            // Item positions are relative to the table's client area while the canvas is the whole
            // cover, hence the added margin.
            canvas.setClip({at.x + margin.x, at.y + margin.y, itemSize.width, itemSize.height});
            // Reset for every item so that none inherits the text colour left by the one drawn
            // before it.
            canvas.setTextColour(Colour{0});
            item->draw(canvas, at.x + margin.x, at.y + margin.y, itemSize.width, itemSize.height, 0);
            // Works on the item's rectangle of the shared canvas, where earlier items may already
            // lie. It must therefore follow this item's draw() and precede the next one's.
            applyOpacity(canvas.pixels(), canvas.clip(), item->getTransparency());
        }
        Image image;
        image.width = size.width;
        image.height = size.height;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                image.pixels.push_back(canvas.pixel(x, y));
        return image;
    }

    // One random change to the cover; a few also change its table.
    void change(Cover& cover, std::mt19937& random, std::string& what)
    {
        const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        const int kind = static_cast<int>(random() % 100);
        if (kind < 35) {
            auto& text = cover.texts[pick(cover.texts.size())];
            if (text->getImagePath().empty() && kind < 3)
                text->setText("{IMG:chip.png}");
            else
                text->setText(std::to_string(random() % 1000 / 10.0));
            what = "text " + std::to_string(text->getId());
        } else if (kind < 45) {
            auto& text = cover.texts[pick(cover.texts.size())];
            const Colour colour{static_cast<uint32_t>(random() & 0xFFFFFF)};
            kind % 2 ? text->setFore(colour) : text->setBack(colour);
            what = "colour " + std::to_string(text->getId());
        } else if (kind < 55) {
            const size_t i = pick(cover.pool.size());
            // Only items the HUD holds now are shown or hidden. Moves, texts and transparency may
            // also touch a removed item, which then shows the change when it is added again.
            if (!cover.added[i])
                return;
            const ItemRef& item = cover.pool[i];
            item->isVisible() ? cover.hud->hideTableItem(item) : cover.hud->showTableItem(item);
            what = "visibility " + std::to_string(item->getId());
        } else if (kind < 63) {
            const size_t i = pick(cover.pool.size());
            const ItemRef& item = cover.pool[i];
            if (cover.added[i]) {
                cover.hud->removeTableItem(item);
            } else {
                // The item may have been hidden when it was removed, so it is made visible before
                // it returns.
                item->setVisible(true);
                cover.hud->addTableItem(item, static_cast<int>(random() % 4) * 25);
            }
            cover.added[i] = !cover.added[i];
            what = "add/remove " + std::to_string(item->getId());
        } else if (kind < 78) {
            // Moves often land on other items, and sometimes off the cover.
            const ItemRef& item = cover.pool[pick(cover.pool.size())];
            // x runs from -60 to 639 and y from -40 to 409, in layout coordinates before scaling.
            item->setPosition(static_cast<int>(random() % 700) - 60, static_cast<int>(random() % 450) - 40);
            what = "move " + std::to_string(item->getId());
        } else if (kind < 84) {
            static const char* const hands[] = {"As,Kd", "2c,3h,4s", "Qh", "", "Tc,Jc,Qc,Kc,Ac"};
            cover.cards[0]->setCards(splitByChars(hands[pick(5)], ","), static_cast<double>(random() % 200) - 100);
            what = "cards";
        } else if (kind < 88) {
            auto& note = cover.notes[pick(cover.notes.size())];
            note->setNotes("player", note->hasNotes() ? ".-" : "bm90ZQ==");
            what = "notes";
        } else if (kind < 92) {
            const ItemRef& item = cover.pool[pick(cover.pool.size())];
            item->setTransparency(static_cast<int>(random() % 5) * 20);
            what = "transparency " + std::to_string(item->getId());
        } else if (kind < 95) {
            // The image file changes and the cache is emptied (a new data directory): every cover is told.
            images.images[std::string(kData) + "/Data/Images/chip.png"] = gradient(14, 10, static_cast<uint32_t>(random() % 256));
            // The picture must be replaced before the cache is emptied, and the cache serves all
            // covers. Without everyCover the other covers would not be refreshed, yet fullRedraw()
            // would draw them with the new chip.
            BitmapManager::instance().clear();
            everyCover = true;
            what = "image file";
        } else if (kind < 97) {
            Size client;
            fake.clientSize(cover.table, client);
            // Relative to the present size, up to 20 pixels in width and 15 in height either way,
            // so repeated resizes add up.
            fake.resizeWindow(cover.table, {client.width + static_cast<int>(random() % 41) - 20,
                                            client.height + static_cast<int>(random() % 31) - 15});
            what = "resize";
        } else if (kind < 99) {
            fake.setWindowDpi(cover.table, random() % 2 ? 96 : 144);
            what = "dpi";
        } else {
            fake.setIconic(cover.table, true);
            // Lets the HUD meet the minimised state once; the restored window is handled by the
            // ordinary update in runSequence().
            cover.hud->update();
            fake.setIconic(cover.table, false);
            what = "minimised and back";
        }
    }

    void runSequence(int steps, unsigned seed)
    {
        addCover({100, 100}, {640, 480});
        addCover({900, 120}, {600, 440});
        addCover({200, 700}, {700, 500});
        for (Cover& cover : covers)
            cover.shown = fake.presented(cover.hud->getCoverWindow());
        std::mt19937 random(seed);
        for (int step = 0; step < steps; ++step) {
            // Several changes at once on one cover, then the update step of every cover in a random order,
            // so the shared surface passes from cover to cover.
            Cover& changed = covers[random() % covers.size()];
            std::string what;
            // Cleared once per step, not per change, so an image change followed by another change
            // in the same step still reaches every cover.
            everyCover = false;
            for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
                change(changed, random, what);
            for (Cover& cover : covers) {
                if (&cover != &changed && !everyCover)
                    continue;
                // Called for each touched cover whatever the change was, since a resize or DPI
                // change may be among them. Covers left untouched get only update(), and must
                // still pass both checks.
                cover.hud->hud().noteClientChange();
                cover.hud->refresh();
            }
            std::vector<Cover*> order;
            for (Cover& cover : covers)
                order.push_back(&cover);
            // Draws from the same generator as the changes, so adding or dropping a single draw
            // anywhere alters all the steps after it.
            std::shuffle(order.begin(), order.end(), random);
            for (Cover* cover : order) {
                // Read just before update() so that the comparison afterwards tells whether this
                // very update presented something.
                const int presents = fake.presentCount();
                cover->hud->update();
                const WindowHandle window = cover->hud->getCoverWindow();
                const Image now = fake.presented(window);
                // Comes after update() because it calls calculate() and draw() on the HUD's own
                // items; run earlier, it could alter the state the partial repaint starts from.
                const Image full = fullRedraw(*cover);
                SCOPED_TRACE(formatText("step %d (%s), cover 0x%08x", step, what.c_str(), cover->hud->hud().identity()));
                // Sizes are compared first because the loop below uses one index for both
                // pictures. A failed ASSERT leaves runSequence(), so the first mismatch ends the
                // sequence, with the trace naming its step, change and cover.
                ASSERT_EQ(now.width, full.width);
                ASSERT_EQ(now.height, full.height);
                for (size_t i = 0; i < full.pixels.size(); ++i)
                    ASSERT_EQ(now.pixels[i], full.pixels[i])
                        << "at " << i % full.width << "," << i / full.width << ": the window differs from a full redraw";
                // Every pixel that changed lies in the part presented.
                const bool presented = fake.presentCount() != presents;
                // Without a present the rectangle is empty, so the check below then demands that
                // no pixel changed.
                const Rect dirty = presented ? fake.presentedDirty(window) : Rect{};
                // After a change of size the pixels no longer match up by index, so this check is
                // left out for that step; the comparison with the full redraw still applies.
                if (cover->shown.width == now.width && cover->shown.height == now.height) {
                    for (size_t i = 0; i < now.pixels.size(); ++i) {
                        // Turns the index back into a point: in a picture 700 wide, 1505 is
                        // (105,2).
                        const Point p{static_cast<int>(i % now.width), static_cast<int>(i / now.width)};
                        if (now.pixels[i] != cover->shown.pixels[i]) {
                            ASSERT_TRUE(dirty.contains(p)) << p.x << "," << p.y << " changed outside the part presented";
                        }
                    }
                }
                cover->shown = now;
            }
        }
    }

    MemoryImages images;
    std::vector<Cover> covers;
    bool everyCover = false; // the last change concerns every cover
    // One counter for all covers, so no two items of the test share an id.
    int nextId = 1000;
};

// Runs 400 steps with a fixed seed over three covers, which makes 1200 comparisons with a full
// redraw.
TEST_F(RepaintOracleTest, EveryPresentedPictureEqualsAFullRedrawAndItsChangesLieInThePartPresented)
{
    runSequence(400, 27);
}

} // namespace
