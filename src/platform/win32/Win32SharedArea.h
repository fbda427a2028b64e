#pragma once

#include "platform/SharedArea.h"

// The named mutex and file mapping behind a SharedMemory, as kernel objects
// that the client process shares by name.
class Win32SharedAreaProvider : public SharedAreaProvider {
public:
    std::unique_ptr<SharedArea> open(const std::string& baseName, uint32_t size, bool create,
                                     SharedAreaFailure& failure) override;
};

// The one process-wide provider, for the platform bundle.
SharedAreaProvider& win32SharedAreaProvider();
