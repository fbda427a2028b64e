#pragma once

#include "platform/Platform.h"

// Installs the native platform bundle: the text backend of the test font and
// the stb PNG decoder, plus whatever the test passes (its fake overlay and
// pointer, its own decoder, ...); a service given in overrides replaces the
// native one, the rest stay unset. Every test and benchmark calls it before
// it touches the platform.
void installNativePlatformForTesting(const Platform& overrides = {});

class TextBackend;
// The text backend of the test font, for a test that hands its parts their ports.
TextBackend& testFontText();
