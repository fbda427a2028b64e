// A HUD that comes back: when the HUD this client started has ended, a new one
// is started, the session's state is rebuilt in it, and only then do the lines
// queued meanwhile follow. The caller learns of it from one line in the
// receive queue, "-1\tHud\trestarted".
#include <cstdio>
#include <string>

#include "ClientSession.h"

namespace {

constexpr const char* kRestartedLine = "-1\tHud\trestarted";

std::string describeEnd(DWORD processId, DWORD exitCode)
{
    char text[160];
    std::snprintf(text, sizeof text, "the HUD (process %lu) ended with exit code %lu",
                  static_cast<unsigned long>(processId), static_cast<unsigned long>(exitCode));
    return text;
}

} // namespace

void ClientSession::reviveIfEnded()
{
    if (reviving_ || leaving_ || awaitingExit_ || revival_->gaveUp())
        return;
    if (!process_ || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
        return;
    reviving_ = true;
    // A HUD that ends again at once is counted again, up to the ends allowed.
    while (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        const std::string why = describeEnd(processId_, code);
        // What it sent before it ended is still the caller's.
        readServerArea();
        if (conversation_) {
            DdeDisconnect(conversation_);
            conversation_ = nullptr;
        }
        CloseHandle(process_);
        process_ = nullptr;
        processId_ = 0;
        if (!revival_->noteEnd(GetTickCount64(), code))
            break;
        // A batch the HUD had not taken goes again, after the rebuild.
        noteTakenBatch();
        if (clientArea_.isOpen() && !clientArea_.isEmpty()) {
            for (auto line = lastBatch_.rbegin(); line != lastBatch_.rend(); ++line) {
                outgoing_.push_front(*line);
                queuedBytes_ += line->size();
            }
            clientArea_.write("", 0);
        }
        lastBatch_.clear();
        if (startServer() != GSHUD_OK) {
            revival_->giveUp(why + "; " + error_);
            break;
        }
        const gshud_status reached = connect();
        if (reached == GSHUD_START_FAILED)
            continue; // it ended before it could be reached: counted at the top
        if (reached != GSHUD_OK) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 2000);
            CloseHandle(process_);
            process_ = nullptr;
            revival_->giveUp(why + "; the new HUD: " + error_);
            break;
        }
        if (!writeRebuild())
            continue; // the new HUD ended while it was being rebuilt
        revival_->noteRestart();
        revival_->log("Restarted: " + why + "; the new HUD (process " + std::to_string(processId_) +
                      ") has the session's state again, " + std::to_string(outgoing_.size()) +
                      " queued lines follow");
        received_.emplace_back(kRestartedLine);
        break;
    }
    reviving_ = false;
}

void ClientSession::noteTakenBatch()
{
    if (lastBatch_.empty() || !clientArea_.isOpen() || !clientArea_.isEmpty())
        return;
    for (const std::string& line : lastBatch_)
        revival_->image().record(line);
    lastBatch_.clear();
}

bool ClientSession::writeRebuild()
{
    // Each batch of the rebuild goes on its own, in pieces of whole lines that fit the area.
    for (const std::vector<std::string>& batch : revival_->image().rebuild()) {
        std::string text;
        auto writeText = [&] {
            return text.empty() || writeRaw(text.data(), text.size(), options_.connect_timeout_ms) == GSHUD_OK;
        };
        for (const std::string& line : batch) {
            if (text.size() + line.size() + 2 > areaSize) {
                if (!writeText())
                    return false;
                text.clear();
            }
            text += line;
            text += "\r\n";
        }
        if (!writeText())
            return false;
    }
    return true;
}
