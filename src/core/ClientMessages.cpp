/*
 * Joins a verb and its fields with tabs after checking the field count, so treatAs with "6" gives
 * "treatAs", a tab and "6".
 */
#include "core/ClientMessages.h"

#include "core/Exception.h"

std::string messagePayload(const ClientMessage& message, std::initializer_list<std::string_view> fields)
{
    if (fields.size() != message.fields)
        throw Exception("Message " + std::string(message.verb) + " takes " + std::to_string(message.fields) +
                        " fields, not " + std::to_string(fields.size()));
    std::string payload(message.verb);
    for (std::string_view field : fields) {
        payload += '\t';
        payload += field;
    }
    return payload;
}
