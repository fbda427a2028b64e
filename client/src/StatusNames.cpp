/*
 * Pairs status codes with their spelled names in one constant table, which gshud_status_name
 * searches for its answer.
 */
#include "StatusNames.h"

std::span<const StatusName> statusNames()
{
    // Static, because the returned span only points at the array and must stay valid after the
    // call returns.
    static constexpr StatusName names[] = {
        {GSHUD_OK, "GSHUD_OK"},
        {GSHUD_TIMEOUT, "GSHUD_TIMEOUT"},
        {GSHUD_BAD_ARGUMENT, "GSHUD_BAD_ARGUMENT"},
        {GSHUD_AREA_FAILED, "GSHUD_AREA_FAILED"},
        {GSHUD_START_FAILED, "GSHUD_START_FAILED"},
        {GSHUD_UNREACHABLE, "GSHUD_UNREACHABLE"},
        {GSHUD_LINE_REFUSED, "GSHUD_LINE_REFUSED"},
        {GSHUD_QUEUE_FULL, "GSHUD_QUEUE_FULL"},
        {GSHUD_DISCONNECTED, "GSHUD_DISCONNECTED"},
        {GSHUD_SERVER_STAYED, "GSHUD_SERVER_STAYED"},
        {GSHUD_GAVE_UP, "GSHUD_GAVE_UP"},
    };
    return names;
}
