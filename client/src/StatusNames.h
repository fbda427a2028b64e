#pragma once

#include <span>

#include "gshud_client.h"

// Each status with the fixed name gshud_status_name gives it. Portable, so that
// the native tests hold the client's page against it.
struct StatusName {
    gshud_status status;
    const char* name;
};

std::span<const StatusName> statusNames();
