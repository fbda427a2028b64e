/*
 * Decides whether a HUD that ended may be started again, by counting recent ends in a sliding
 * window, and logs the reason when it may not.
 */
#include "HudRevival.h"

#include <cstdio>
#include <ctime>

bool HudRevival::noteEnd(uint64_t nowMs, unsigned long exitCode)
{
    // Times must not run backwards, since the subtraction is unsigned. Ends at 0, 100000 and
    // 299999 ms give up; with the third at 300000 the first drops out and two remain.
    ends_.push_back({nowMs, exitCode});
    while (!ends_.empty() && nowMs - ends_.front().first >= kWindowMs)
        ends_.pop_front();
    if (static_cast<int>(ends_.size()) < kEndsAllowed)
        return true;
    std::string codes;
    for (const auto& end : ends_)
        codes += (codes.empty() ? "" : ", ") + std::to_string(end.second);
    giveUp("the HUD ended " + std::to_string(kEndsAllowed) + " times within 5 minutes (exit codes " + codes +
           "); it is not started again");
    return false;
}

void HudRevival::giveUp(const std::string& why)
{
    gaveUpText_ = why;
    log("Given up: " + why);
}

void HudRevival::log(const std::string& text) const
{
    if (logPath_.empty())
        return;
    std::FILE* file = std::fopen(logPath_.c_str(), "a");
    if (!file)
        return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", local);
    std::fprintf(file, "%s gshudclient: %s\n", stamp, text.c_str());
    std::fclose(file);
}
