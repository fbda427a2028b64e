#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "SessionImage.h"

// What the library keeps to bring back a HUD it started: the session's image
// and the record of the HUD's ends, which decides when to stop trying.
// Portable: the caller passes the time in milliseconds of a steady clock.
class HudRevival {
public:
    static constexpr int kEndsAllowed = 3;
    static constexpr uint64_t kWindowMs = 5 * 60 * 1000;

    explicit HudRevival(std::string logPath) : logPath_(std::move(logPath)) {}

    SessionImage& image() { return image_; }

    // The HUD ended at nowMs; false when it has now ended kEndsAllowed times
    // within kWindowMs, and it is given up (with the text of why).
    bool noteEnd(uint64_t nowMs, unsigned long exitCode);
    bool gaveUp() const { return !gaveUpText_.empty(); }
    const std::string& gaveUpText() const { return gaveUpText_; }
    void giveUp(const std::string& why);

    void noteRestart() { ++restarts_; }
    unsigned restarts() const { return restarts_; }

    // One line in the library's log, stamped with the local time.
    void log(const std::string& text) const;

private:
    SessionImage image_;
    std::deque<std::pair<uint64_t, unsigned long>> ends_; // within the window: when, and the exit code
    std::string gaveUpText_;
    unsigned restarts_ = 0;
    std::string logPath_;
};
