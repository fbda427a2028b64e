#include <gtest/gtest.h>

#include "core/ClientMessages.h"
#include "core/Exception.h"

// Every line to the client is built from its entry in the list of messages, so a
// sender that passes another number of fields than the list says fails loudly
// instead of sending a line the protocol reference does not describe.
TEST(ClientMessages, APayloadIsTheVerbWithExactlyItsFields)
{
    EXPECT_EQ(messagePayload(clientMessage::itemMoved, {"120,40"}), "setPosition\t120,40");
    EXPECT_EQ(messagePayload(clientMessage::notesWanted), "notes");
    EXPECT_EQ(messagePayload(clientMessage::treatAs, {"6"}), "treatAs\t6");
    EXPECT_THROW(messagePayload(clientMessage::itemMoved), Exception);
    EXPECT_THROW(messagePayload(clientMessage::notesWanted, {"x"}), Exception);
}
