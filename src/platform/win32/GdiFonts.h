#pragma once

#include <windows.h>

#include "platform/Font.h"

// The GDI font for a client font description, created on first use and kept
// until the process ends (every cover and text reuses the same few fonts).
// Never null: when creation fails the stock default GUI font stands in.
HFONT gdiFont(const Font& font);

// The LOGFONT a client font maps to, with the height for the screen's vertical resolution.
LOGFONTA logFontFor(const Font& font);

// The client description of a GDI font (the inverse mapping, for the default GUI font).
Font fontFromLogFont(const LOGFONTA& logFont);
