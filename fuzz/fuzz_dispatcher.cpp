// Feeds arbitrary bytes to the dispatcher as one batch; state carries over
// between inputs, as it does between the client's batches.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/CommandDispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CommandDispatcher* dispatcher = [] {
        auto* created = new CommandDispatcher;
        created->setSleeper([](int) {});
        return created;
    }();
    std::string batch(reinterpret_cast<const char*>(data), size);
    // Naming a log directory would create files wherever the input points.
    for (size_t at = batch.find("Directory"); at != std::string::npos; at = batch.find("Directory", at))
        batch[at] = 'd';
    bool executed = false;
    bool stop = false;
    dispatcher->executeText(batch, executed, stop);
    return 0;
}
