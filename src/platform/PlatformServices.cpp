#include <atomic>

#include "core/Exception.h"
#include "platform/ImageDecoder.h"
#include "platform/TextBackend.h"

// The platform services are installed once at start-up (the Win32 layer, or a
// test fixture) before any thread uses them.
namespace {
std::atomic<TextBackend*> installedTextBackend{nullptr};
std::atomic<ImageDecoder*> installedImageDecoder{nullptr};
} // namespace

TextBackend& textBackend()
{
    TextBackend* backend = installedTextBackend.load();
    if (!backend)
        throw Exception("No text backend installed");
    return *backend;
}

void installTextBackend(TextBackend* backend) { installedTextBackend = backend; }

ImageDecoder& imageDecoder()
{
    ImageDecoder* decoder = installedImageDecoder.load();
    if (!decoder)
        throw Exception("No image decoder installed");
    return *decoder;
}

void installImageDecoder(ImageDecoder* decoder) { installedImageDecoder = decoder; }
