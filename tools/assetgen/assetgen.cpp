// Draws the HUD's sample artwork below <out>/Data/Images: the card sheet, the
// result-line strip, the notes icons and the menu icon. Everything is drawn
// here from simple shapes and a small built-in pixel font.
//   assetgen <out-directory>
//   assetgen --program-icon <file.ico>   the program's own icon (the menu icon at 16, 32 and 48 pixels);
//                                        src/program/GlimmerstackHud.ico is made with it

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "Raster.h"

namespace {

constexpr int cardWidth = 20;
constexpr int cardHeight = 28;

// A 7-row pixel font for the ranks; '#' is ink. Glyphs may differ in width.
struct Glyph {
    char character;
    const char* rows[7];
};

const Glyph glyphs[] = {
    {'0', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'A', {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"}},
};

const Glyph* glyphFor(char character)
{
    for (const Glyph& glyph : glyphs)
        if (glyph.character == character)
            return &glyph;
    return nullptr;
}

// Draws text in the pixel font with its top-left at (x, y); returns the width used.
int drawText(Raster& raster, std::string_view text, int x, int y, const Rgba& colour)
{
    const int start = x;
    for (char character : text) {
        const Glyph* glyph = glyphFor(character);
        if (!glyph)
            continue;
        const int width = static_cast<int>(std::string_view(glyph->rows[0]).size());
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < width; ++column)
                if (glyph->rows[row][column] == '#')
                    raster.pixel(x + column, y + row, colour);
        x += width + 1;
    }
    return x - start - 1;
}

// The four suits as point tests in a box of the given size centred at (cx, cy).
bool insideSuit(int suit, float x, float y, float cx, float cy, float size)
{
    const float u = (x - cx) / size;
    const float v = (y - cy) / size;
    switch (suit) {
    case 0: // clubs: three leaves and a flared stem
        return insideCircle(u, v, 0.0f, -0.22f, 0.22f) || insideCircle(u, v, -0.24f, 0.08f, 0.22f) ||
               insideCircle(u, v, 0.24f, 0.08f, 0.22f) || insideCircle(u, v, 0.0f, 0.0f, 0.12f) ||
               insideTriangle(u, v, 0.0f, -0.02f, -0.2f, 0.5f, 0.2f, 0.5f);
    case 1: // diamonds
        return std::abs(u) / 0.4f + std::abs(v) / 0.5f <= 1.0f;
    case 2: // hearts: two lobes over a point
        return insideCircle(u, v, -0.24f, -0.17f, 0.26f) || insideCircle(u, v, 0.24f, -0.17f, 0.26f) ||
               insideTriangle(u, v, -0.49f, -0.08f, 0.49f, -0.08f, 0.0f, 0.5f);
    default: // spades: an upturned heart on a stem
        return insideCircle(u, v, -0.23f, 0.1f, 0.24f) || insideCircle(u, v, 0.23f, 0.1f, 0.24f) ||
               insideTriangle(u, v, -0.47f, 0.04f, 0.47f, 0.04f, 0.0f, -0.5f) ||
               insideTriangle(u, v, 0.0f, 0.05f, -0.2f, 0.5f, 0.2f, 0.5f);
    }
}

Rgba suitColour(int suit)
{
    return (suit == 1 || suit == 2) ? rgb(206, 28, 44) : rgb(28, 30, 40);
}

Raster drawCard(int rank, int suit)
{
    static const char* const rankTexts[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    Raster card(cardWidth, cardHeight);
    const float w = cardWidth;
    const float h = cardHeight;
    card.fill([&](float x, float y) { return insideRoundedRect(x, y, 0, 0, w, h, 3.0f); }, rgb(120, 126, 140));
    card.fill([&](float x, float y) { return insideRoundedRect(x, y, 1, 1, w - 1, h - 1, 2.2f); },
              [&](float, float y) { return mix(rgb(255, 255, 255), rgb(230, 233, 240), y / h); });
    const Rgba colour = suitColour(suit);
    drawText(card, rankTexts[rank], 2, 2, colour);
    card.fill([&](float x, float y) { return insideSuit(suit, x, y, 4.5f, 13.5f, 6.0f); }, colour);
    card.fill([&](float x, float y) { return insideSuit(suit, x, y, 12.5f, 19.5f, 11.0f); }, colour);
    return card;
}

Raster drawCardSheet()
{
    Raster sheet(cardWidth * 13, cardHeight * 4);
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 0; rank < 13; ++rank)
            sheet.draw(drawCard(rank, suit), rank * cardWidth, suit * cardHeight);
    return sheet;
}

// The strip under a hand's result: as wide as two cards overlapping by one pixel.
Raster drawResults()
{
    const int width = cardWidth * 2 - 1;
    const int height = 14;
    Raster strip(width, height);
    strip.fill([&](float x, float y) { return insideRoundedRect(x, y, 0, 0, width, height, 3.0f); },
               [&](float, float y) { return mix(rgb(58, 66, 84, 0.92f), rgb(22, 26, 36, 0.92f), y / height); });
    strip.fill([&](float x, float y) { return y < 1.0f && insideRoundedRect(x, y, 0, 0, width, height, 3.0f); },
               rgb(140, 150, 175, 0.8f));
    return strip;
}

Raster drawNotesIcon(bool hasNotes)
{
    Raster icon(16, 16);
    const Rgba border = hasNotes ? rgb(176, 128, 20) : rgb(130, 136, 150);
    const Rgba paper = hasNotes ? rgb(255, 226, 110) : rgb(228, 231, 237);
    const Rgba paperShade = hasNotes ? rgb(250, 204, 70) : rgb(205, 209, 218);
    // A page with its top-right corner folded over.
    auto page = [](float x, float y, float inset) {
        const bool folded = x - y > 9 - 1.41f * inset;
        return insideRoundedRect(x, y, 2 + inset, 1 + inset, 14 - inset, 15 - inset, 1.5f) && !folded;
    };
    icon.fill([&](float x, float y) { return page(x, y, 0); }, border);
    icon.fill([&](float x, float y) { return page(x, y, 1); },
              [&](float, float y) { return mix(paper, paperShade, y / 16); });
    icon.fill([&](float x, float y) { return insideTriangle(x, y, 10, 1, 14, 5, 10, 5); }, border);
    icon.fill([&](float x, float y) { return insideTriangle(x, y, 10.8f, 2.6f, 12.4f, 4.2f, 10.8f, 4.2f); },
              paperShade);
    if (hasNotes) {
        const Rgba ink = rgb(120, 84, 20);
        for (int line = 0; line < 3; ++line) {
            const float top = 6.5f + line * 2.6f;
            const float right = line == 2 ? 9.0f : 11.5f;
            icon.fill([&](float x, float y) { return x >= 4.5f && x <= right && y >= top && y <= top + 1.1f; }, ink);
        }
    }
    return icon;
}

// A round blue button with three white bars, drawn on a grid of 16 units
// scaled to side pixels: the menu icon at 16, the program's icon at every size.
Raster drawMenuIcon(int side = 16)
{
    const float u = side / 16.0f;
    Raster icon(side, side);
    icon.fill([u](float x, float y) { return insideCircle(x, y, 8 * u, 8 * u, 7.9f * u); }, rgb(235, 240, 248));
    icon.fill([u](float x, float y) { return insideCircle(x, y, 8 * u, 8 * u, 6.9f * u); },
              [u](float, float y) { return mix(rgb(54, 140, 220), rgb(22, 78, 150), y / (16 * u)); });
    for (int bar = 0; bar < 3; ++bar) {
        const float top = 4.6f + bar * 2.6f;
        icon.fill([&](float x, float y) {
            return insideRoundedRect(x, y, 4.2f * u, top * u, 11.8f * u, (top + 1.6f) * u, 0.8f * u);
        }, rgb(255, 255, 255));
    }
    return icon;
}

bool save(const Raster& raster, const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!raster.writePng(path.string())) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s (%dx%d)\n", path.string().c_str(), raster.width(), raster.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--program-icon") {
        if (!writeIco({drawMenuIcon(16), drawMenuIcon(32), drawMenuIcon(48)}, argv[2])) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("%s (16, 32, 48)\n", argv[2]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <out-directory> | assetgen --program-icon <file.ico>\n");
        return 2;
    }
    const std::filesystem::path images = std::filesystem::path(argv[1]) / "Data" / "Images";
    bool ok = save(drawCardSheet(), images / "Hud" / "cards-4.png");
    ok = save(drawResults(), images / "Hud" / "results.png") && ok;
    ok = save(drawNotesIcon(true), images / "Hud" / "notes-y.png") && ok;
    ok = save(drawNotesIcon(false), images / "Hud" / "notes-n.png") && ok;
    ok = save(drawMenuIcon(), images / "Icons" / "hud_main.png") && ok;
    return ok ? 0 : 1;
}
