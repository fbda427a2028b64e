#pragma once

#include <atomic>

// The slot of a port: an interface a lower layer owns and calls, implemented
// above and installed by the program. Read from any thread without a lock.
// Uninstalling names the implementation that goes, so an object taking itself
// out at its end leaves a successor installed since in place.
template <typename Port>
class InstalledPort {
public:
    void install(Port* port) { port_ = port; }
    void uninstall(Port* port)
    {
        Port* expected = port;
        port_.compare_exchange_strong(expected, nullptr);
    }
    Port* get() const { return port_.load(); }

private:
    std::atomic<Port*> port_{nullptr};
};
