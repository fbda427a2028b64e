#pragma once

#include <string>

#include "gshud_client.h"

// Keeps text as the calling thread's error (gshud_error_text) when status is not
// GSHUD_OK, and answers status.
gshud_status failedCall(gshud_status status, const std::string& text);
