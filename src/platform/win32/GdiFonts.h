#pragma once

#include <windows.h>

#include "platform/Font.h"

// The GDI font for a client font description at a DPI (0: the system's),
// created on first use and kept until the process ends (every cover and text
// reuses the same few fonts at one or two scales). Never null: when creation
// fails the stock default GUI font stands in.
HFONT gdiFont(const Font& font, int dpi = 0);

// The LOGFONT a client font maps to, with the character height for the DPI (0: the system's).
LOGFONTA logFontFor(const Font& font, int dpi = 0);

// The client description of a GDI font (the inverse mapping, for the default GUI font).
Font fontFromLogFont(const LOGFONTA& logFont);
