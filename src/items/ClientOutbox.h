#pragma once

#include <string>

// Where items and HUDs hand the lines they send to the client. The main frame
// implements it (its tick passes the lines to the connection); the program
// installs it once the frame exists, and the frame takes itself out before it
// goes.
class ClientOutbox {
public:
    virtual ~ClientOutbox() = default;
    // Any thread. Queues the line "id\ttarget\tpayload"; a negative id queues nothing.
    virtual void sendMessage(int id, const std::string& target, const std::string& payload) = 0;
};

void installClientOutbox(ClientOutbox* outbox);
// Takes the outbox out only while it is still the installed one.
void uninstallClientOutbox(ClientOutbox* outbox);

// Any thread. Sends through the installed outbox; with none installed the
// line is logged as lost, so a missing outbox never hides a report.
void sendToClient(int id, const std::string& target, const std::string& payload);
