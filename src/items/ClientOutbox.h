#pragma once

#include <string>

// Where items and HUDs hand the lines they send to the client. The main frame
// implements it (its tick passes the lines to the connection); the program
// hands it to the dispatcher, which hands it to the HUDs and items it makes.
class ClientOutbox {
public:
    virtual ~ClientOutbox() = default;
    // Any thread. Queues the line "id\ttarget\tpayload"; a negative id queues nothing.
    virtual void sendMessage(int id, const std::string& target, const std::string& payload) = 0;
};
