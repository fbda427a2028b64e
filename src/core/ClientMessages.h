#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Every kind of line this process sends to the client. A line is
// "id TAB target TAB verb", followed by the message's fields, each after a tab.
struct ClientMessage {
    std::string_view target;
    std::string_view verb;
    size_t fields;
};

namespace clientMessage {

// An item the user dragged: "x,y" in layout coordinates.
inline constexpr ClientMessage itemMoved{"TableItem", "setPosition", 1};
// A click on a notes icon: the client opens its notes editor.
inline constexpr ClientMessage notesWanted{"TableItem", "notes", 0};
// The menu icon the user dragged: "x,y" in layout coordinates.
inline constexpr ClientMessage menuIconMoved{"WindowUpdater", "setMenuItemPos", 1};
// The table menu's commands.
inline constexpr ClientMessage configureStatistics{"WindowUpdater", "config", 0};
inline constexpr ClientMessage saveLayout{"WindowUpdater", "save", 0};
inline constexpr ClientMessage resetLayout{"WindowUpdater", "reset", 0};
inline constexpr ClientMessage showLastHand{"WindowUpdater", "review", 0};
// The seat count chosen under "Treat as" (0: as the table is).
inline constexpr ClientMessage treatAs{"WindowUpdater", "treatAs", 1};
// A hand chosen under "Mark Hand for Review": the hand's number.
inline constexpr ClientMessage markHand{"WindowUpdater", "markHand", 1};
// The keep-alive, sent with id -1 while the conversation lasts.
inline constexpr ClientMessage keepAlive{"Ping", "Ping", 0};

inline constexpr ClientMessage all[] = {itemMoved,  notesWanted, menuIconMoved, configureStatistics, saveLayout,
                                        resetLayout, showLastHand, treatAs,      markHand,            keepAlive};

} // namespace clientMessage

// The verb and the fields, tab-separated: the part of the line after the target.
// A field count other than the message's throws, so a sender can't drift from the list above.
std::string messagePayload(const ClientMessage& message, std::initializer_list<std::string_view> fields = {});
