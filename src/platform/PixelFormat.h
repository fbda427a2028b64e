#pragma once

#include <cstdint>

#include "core/Geometry.h"

// Conversions between the client's colours (lowest byte red) and the pixels
// of our buffers (0xAARRGGBB, premultiplied), shared by the canvases and the
// image decoders so that both platforms round alike.

// The pixel a GDI-style drawing call leaves: the colour with alpha 0.
inline uint32_t pixelFromColour(Colour colour)
{
    return uint32_t(colour.red()) << 16 | uint32_t(colour.green()) << 8 | colour.blue();
}

// channel * alpha / 255, rounded to nearest; exact for 0 and 255.
inline uint8_t scaleChannel(uint32_t channel, uint32_t alpha)
{
    const uint32_t product = channel * alpha + 128;
    return uint8_t((product + (product >> 8)) >> 8);
}

// Straight RGBA bytes to one premultiplied 0xAARRGGBB pixel.
inline uint32_t premultipliedPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return uint32_t(alpha) << 24 | uint32_t(scaleChannel(red, alpha)) << 16 |
           uint32_t(scaleChannel(green, alpha)) << 8 | scaleChannel(blue, alpha);
}

// "Source over" for premultiplied pixels, every channel alpha included:
// target = source + target * (1 - source alpha), as a per-pixel alpha blend does.
inline uint32_t blendPremultiplied(uint32_t source, uint32_t target)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 255)
        return source;
    if (alpha == 0 && source == 0)
        return target;
    const uint32_t keep = 255 - alpha;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((source >> shift) & 0xFF) + scaleChannel((target >> shift) & 0xFF, keep);
        result |= (sum > 255 ? 255 : sum) << shift;
    }
    return result;
}
