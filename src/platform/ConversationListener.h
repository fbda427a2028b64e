#pragma once

#include <cstdint>

// What the DDE service tells about the client's conversation, on the GUI
// thread (the service's callbacks run there). The service lives in this layer;
// the command channel it starts and ends lives above, so the program hands the
// service a listener that reaches it.
class ConversationListener {
public:
    virtual ~ConversationListener() = default;
    // The client opened its conversation; partnerProcessId is the client's
    // process, 0 when the system could not tell.
    virtual void onConversationOpened(uint32_t partnerProcessId) = 0;
    virtual void onConversationClosed() = 0;
};
