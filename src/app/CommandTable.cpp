/*
 * Turns an allowed range of field counts into short text, testing the open-ended ranges first.
 */
#include "app/CommandTable.h"

std::string FieldCount::text() const
{
    if (least == 0 && most == SIZE_MAX)
        return "any";
    if (most == SIZE_MAX)
        return std::to_string(least) + "+";
    if (least == most)
        return std::to_string(least);
    return std::to_string(least) + "-" + std::to_string(most);
}
