/*
 * Keeps named byte regions in a registry and hands out areas that share them, so everyone who
 * opens a name sees the same bytes and contends for the same mutex. Three locks are involved: the
 * registry's for the name tables, one static mutex for the counters and planned failures used in
 * lock and unlock, and each region's own for its content. Regions are held by shared pointers, so
 * an area keeps its bytes alive by itself.
 */
#include "platform/native/FakeSharedArea.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

class FakeArea : public SharedArea {
public:
    explicit FakeArea(std::shared_ptr<FakeSharedAreas::Region> region) : region_(std::move(region)) {}

    Wait lock() override
    {
        {
            std::lock_guard guard(stateMutex());
            // With lockSucceedsBeforeFailing at 2 and failNextLocks at 1, two calls go through,
            // the third fails without touching the region's mutex, and the fourth succeeds.
            if (region_->failNextLocks > 0 && region_->lockSucceedsBeforeFailing > 0) {
                --region_->lockSucceedsBeforeFailing;
            } else if (region_->failNextLocks > 0) {
                --region_->failNextLocks;
                return Wait::Failed;
            }
        }
        // Waited for without holding stateMutex: the present owner needs that one in unlock, and
        // holding it here would block both for good.
        region_->mutex.lock();
        std::lock_guard guard(stateMutex());
        region_->held = true;
        ++region_->locks;
        if (region_->abandonNextLocks > 0) {
            --region_->abandonNextLocks;
            // The mutex is owned in this case too, so the caller must unlock as after Acquired.
            return Wait::Abandoned;
        }
        return Wait::Acquired;
    }

    void unlock() override
    {
        {
            std::lock_guard guard(stateMutex());
            region_->held = false;
            ++region_->unlocks;
        }
        region_->mutex.unlock();
    }

    uint8_t* bytes() override { return region_->bytes.data(); }

    static std::mutex& stateMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

private:
    std::shared_ptr<FakeSharedAreas::Region> region_;
};

} // namespace

std::unique_ptr<SharedArea> FakeSharedAreas::open(const std::string& baseName, uint32_t size, bool create,
                                                  SharedAreaFailure& failure)
{
    std::lock_guard lock(registryMutex_);
    // A planned failure comes before the lookup, so it hits existing areas too, and is used up by
    // this one open.
    if (auto planned = failures_.find(baseName); planned != failures_.end()) {
        failure = planned->second;
        failures_.erase(planned);
        return nullptr;
    }
    auto found = regions_.find(baseName);
    if (found == regions_.end()) {
        if (!create) {
            failure = {SharedAreaFailure::Step::Mapping, 2}; // file not found
            return nullptr;
        }
        auto region = std::make_shared<Region>();
        region->bytes.assign(size, 0);
        found = regions_.emplace(baseName, std::move(region)).first;
    }
    // An existing region keeps its first size: opening 100 bytes of a 200-byte region works,
    // opening 300 fails.
    if (found->second->bytes.size() < size) {
        failure = {SharedAreaFailure::Step::View, 24};
        return nullptr;
    }
    return std::make_unique<FakeArea>(found->second);
}

std::shared_ptr<FakeSharedAreas::Region> FakeSharedAreas::create(const std::string& baseName, uint32_t size)
{
    std::lock_guard lock(registryMutex_);
    // An existing region is returned as it is, with its content and its size; the size asked for
    // counts only for a new one.
    auto& region = regions_[baseName];
    if (!region) {
        region = std::make_shared<Region>();
        region->bytes.assign(size, 0);
    }
    return region;
}

std::shared_ptr<FakeSharedAreas::Region> FakeSharedAreas::find(const std::string& baseName)
{
    std::lock_guard lock(registryMutex_);
    auto found = regions_.find(baseName);
    return found == regions_.end() ? nullptr : found->second;
}

void FakeSharedAreas::failNextOpen(const std::string& baseName, SharedAreaFailure failure)
{
    std::lock_guard lock(registryMutex_);
    failures_[baseName] = failure;
}

std::string FakeSharedAreas::text(Region& region)
{
    // Takes the region's mutex directly, so locks and unlocks do not count it. The calling thread
    // must not already hold the area.
    std::lock_guard lock(region.mutex);
    const auto zero = std::find(region.bytes.begin(), region.bytes.end(), uint8_t{0});
    return std::string(region.bytes.begin(), zero);
}

void FakeSharedAreas::setText(Region& region, const std::string& text)
{
    std::lock_guard lock(region.mutex);
    // The other side peeks at the first word without the lock (to skip an empty
    // area cheaply): that word is stored in one atomic piece, the rest as usual.
    std::vector<uint8_t> content(region.bytes.size(), 0);
    // Longer text is cut to the region's size; shorter text is followed by zeros, which wipe what
    // was there.
    std::memcpy(content.data(), text.data(), std::min(text.size(), content.size()));
    constexpr size_t head = sizeof(uint32_t);
    if (content.size() > head)
        std::memcpy(region.bytes.data() + head, content.data() + head, content.size() - head);
    uint32_t first = 0;
    std::memcpy(&first, content.data(), std::min(head, content.size()));
    // Stored last and with release order, so a reader that acquires the new first word also sees
    // the rest. For "hello", the "o" and the zeros are in place before "hell" appears.
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(region.bytes.data())).store(first, std::memory_order_release);
}
