#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SharedArea.h"

// An in-memory stand-in for named shared areas, so the channel logic runs in
// native tests. Areas live by name until reset, like kernel objects that some
// process still holds. A test hands its own to what opens areas, plays the
// client by reaching the bytes directly and can make the mutex fail or report
// an abandoned owner.
class FakeSharedAreas : public SharedAreaProvider {
public:
    struct Region {
        std::vector<uint8_t> bytes;
        std::mutex mutex;
        int failNextLocks = 0;      // so many lock() calls answer Failed...
        int lockSucceedsBeforeFailing = 0; // ...after this many more succeed
        int abandonNextLocks = 0;   // so many lock() calls answer Abandoned (and own the mutex)
        int locks = 0;              // successful lock() calls
        int unlocks = 0;
        bool held = false;
    };

    std::unique_ptr<SharedArea> open(const std::string& baseName, uint32_t size, bool create,
                                     SharedAreaFailure& failure) override;

    // As the client would: make an area, or reach one. Null when it does not exist.
    std::shared_ptr<Region> create(const std::string& baseName, uint32_t size);
    std::shared_ptr<Region> find(const std::string& baseName);

    // The next open of this name fails at this step with this error code.
    void failNextOpen(const std::string& baseName, SharedAreaFailure failure);

    // The region's text up to the first zero byte; sets text (then zero bytes).
    static std::string text(Region& region);
    static void setText(Region& region, const std::string& text);

private:
    std::mutex registryMutex_;
    std::map<std::string, std::shared_ptr<Region>> regions_;
    std::map<std::string, SharedAreaFailure> failures_;
};
