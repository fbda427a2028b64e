/*
 * Builds the table's menu from a fixed command list, flag-dependent seat choices and a short list
 * of recent hands, and turns a chosen id into a client message. A click copies the hand list, then
 * shows either the system pop-up or the menu window with that copy. Either way the choice returns
 * through a callback to runChosenCommand, which drops it if the table is gone, and then to the
 * static runMenuCommand, which sends it. Callbacks capture the table id, a weak owner link, the
 * copied list and the outbox, not the item itself. The hand list is the state that changes after
 * construction, and the item lock guards it.
 */
#include "items/TableItemServerMenu.h"

#include "core/ClientMessages.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "items/ClientOutbox.h"
#include "platform/Canvas.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"
#include "platform/PointerPlatform.h"
#include "resources/BitmapManager.h"

namespace {

using MenuEntry = TableItemServerMenu::MenuEntry;

constexpr const char* kCategory = "TableItemServerMenu";
// Id 0 marks entries that carry no command: separators here, and the sub-menu headings below.
const MenuEntry kSeparator{"-", 0, {}};

// The message of a menu command that needs no review entry; empty for any other id.
std::string payloadOf(int commandId)
{
    namespace message = clientMessage;
    switch (commandId) {
    case TableItemServerMenu::ConfigureStatistics: return messagePayload(message::configureStatistics);
    case TableItemServerMenu::SaveLayout: return messagePayload(message::saveLayout);
    case TableItemServerMenu::Reset: return messagePayload(message::resetLayout);
    case TableItemServerMenu::ShowLastHand: return messagePayload(message::showLastHand);
    case TableItemServerMenu::TreatAs6Max: return messagePayload(message::treatAs, {"6"});
    case TableItemServerMenu::TreatAs5Max: return messagePayload(message::treatAs, {"5"});
    case TableItemServerMenu::TreatAs2Max: return messagePayload(message::treatAs, {"2"});
    case TableItemServerMenu::TreatAsNormal: return messagePayload(message::treatAs, {"0"});
    // runMenuCommand takes the empty result as its cue to try the id as a review entry.
    default: return {};
    }
}

std::vector<MenuEntry> commandEntries()
{
    return {{"Configure Statistics", TableItemServerMenu::ConfigureStatistics, {}},
            {"Save Layout", TableItemServerMenu::SaveLayout, {}},
            {"Reset", TableItemServerMenu::Reset, {}},
            kSeparator,
            {"Show Last Hand", TableItemServerMenu::ShowLastHand, {}}};
}

// Each flag bit adds one entry, in fixed order: flags 0x18 give 6 Max, 2 Max, a separator and
// Normal. Normal is offered whatever the bits are.
std::vector<MenuEntry> treatAsEntries(int flags)
{
    std::vector<MenuEntry> entries;
    if (flags & TableItemServerMenu::kOffer6Max)
        entries.push_back({"Treat as 6 Max", TableItemServerMenu::TreatAs6Max, {}});
    if (flags & TableItemServerMenu::kOffer5Max)
        entries.push_back({"Treat as 5 Max", TableItemServerMenu::TreatAs5Max, {}});
    if (flags & TableItemServerMenu::kOffer2Max)
        entries.push_back({"Treat as 2 Max", TableItemServerMenu::TreatAs2Max, {}});
    entries.push_back(kSeparator);
    entries.push_back({"Treat as Normal", TableItemServerMenu::TreatAsNormal, {}});
    return entries;
}

// The pop-up menu reads "&" as the mark of a shortcut letter; a player's name
// keeps its "&" when it is doubled.
std::string literalMenuText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

// Newest first, each with the command id of its place in the (oldest-first) list.
std::vector<MenuEntry> reviewEntries(const Array<std::string>& hands, const std::string& labelPrefix, bool popupMenu)
{
    std::vector<MenuEntry> entries;
    // With three hands the ids run 6764, 6763, 6762 from the top, so id minus MarkHandFirst is
    // still the index in the oldest-first list.
    for (int n = hands.count() - 1; n >= 0; --n) {
        const std::string label = labelPrefix + hands.at(n);
        entries.push_back({popupMenu ? literalMenuText(label) : label, TableItemServerMenu::MarkHandFirst + n, {}});
    }
    return entries;
}

std::string unquoted(const std::string& name)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        return name.substr(1, name.size() - 2);
    return name;
}

} // namespace

TableItemServerMenu::TableItemServerMenu(int ownerTableId, int treatAsFlags, bool useMenuWindow,
                                         const TableMenuPorts& ports, std::weak_ptr<TableMenuHost> owner)
    : TableItemServer(-1, "Menu"), ownerTableId_(ownerTableId), outbox_(ports.outbox), answers_(ports.answers),
      pointer_(ports.pointer), menus_(ports.menus),
      owner_(std::move(owner)), treatAsFlags_(treatAsFlags),
      useMenuWindow_(useMenuWindow), icon_(BitmapManager::instance().getBitmap(Settings::dataDirectory() + kIcon))
{
    // The icon is a member, so it is already loaded when its size is taken here.
    calculate();
}

std::string TableItemServerMenu::getTypeName() const { return "TableItemMenu"; }

void TableItemServerMenu::calculate() { setSize(icon_.width(), icon_.height()); }

void TableItemServerMenu::draw(Canvas& canvas, int x, int y, int, int, int)
{
    if (icon_.isValid())
        canvas.drawBitmap(icon_, Point{x, y});
}

Array<std::string> TableItemServerMenu::getReviewHands() const
{
    ItemLock lock(itemLock());
    return reviewHands_.clone();
}

// Builds the label from the parts that are present. Id 77 with no board, no tag and players
// "Ann:12;Bob:5:pair" gives "#77 [no flop] (Ann won 12, Bob [pair] won 5)". The id must stay
// between the "#" and the first blank, because runMenuCommand cuts it out from there.
void TableItemServerMenu::hand(const std::string& handId, const std::string& board, const std::string& tag,
                               const std::string& players)
{
    std::string entry = "#" + handId + " ";
    if (!tag.empty())
        entry += "[" + tag + "] ";
    entry += "[" + (board.empty() ? std::string("no flop") : board) + "] ";

    // Names may hold ";" or ":" inside double quotes.
    BracketTokenizer tokenizer;
    tokenizer.addBracketPair("\"", "\"", 1);
    std::string winners;
    for (const std::string& piece : tokenizer.tokenize(players, ";")) {
        const Array<std::string> fields = tokenizer.tokenize(piece, ":");
        // A piece needs at least a name and an amount; the third field is optional.
        if (fields.count() < 2)
            continue;
        const std::string extra = fields.count() > 2 ? fields.at(2) : std::string();
        winners += unquoted(fields.at(0));
        winners += extra.empty() ? " " : " [" + extra + "] ";
        winners += "won " + fields.at(1) + ", ";
    }
    if (!winners.empty()) {
        // Each winner ends in ", ", so a non-empty text has two characters to drop.
        winners.resize(winners.size() - 2);
        entry += "(" + winners + ")";
    }

    // Copy, append, trim and store happen under one lock, so two hands arriving together cannot
    // overwrite each other's entry.
    ItemLock lock(itemLock());
    // A fresh list rather than an in-place change: menus built earlier hold copies.
    Array<std::string> hands = reviewHands_.clone();
    hands.add(entry);
    // The list grows by one at a time, so removing one entry restores the limit. That also keeps
    // review ids within the range runMenuCommand accepts.
    if (hands.count() > kMaxReviewHands)
        hands.removeAt(0);
    reviewHands_ = hands;
}

bool TableItemServerMenu::onClick(int, int, int)
{
    // The review list is copied once: the menu shows that copy and a choice acts
    // on it, so a hand arriving while the menu is open cannot shift what a
    // review entry marks.
    const Array<std::string> hands = getReviewHands();
    // The pop-up menu is asked for from the GUI thread; a click that arrives
    // on any other thread gets the menu window, which opens there.
    if (useMenuWindow_ || !onGuiThread())
        launchMenuWindow(hands);
    else
        popUpMenu(hands);
    return true;
}

void TableItemServerMenu::popUpMenu(const Array<std::string>& reviewHands)
{
    // The menu runs on a thread of its own and this returns at once; the
    // choice comes back on the GUI thread and, like the menu window's, holds
    // the table's id, a weak link to the table and the list the menu showed.
    const Point at = pointer_.cursorPosition();
    // Copied to locals so that the callback does not capture this: the item may be destroyed
    // before the choice arrives. The outbox outlives any menu, so a plain pointer to it will do.
    const int tableId = ownerTableId_;
    const std::weak_ptr<TableMenuHost> owner = owner_;
    ClientOutbox* outbox = &outbox_;
    menus_.showPopupMenu(popupMenuEntries(reviewHands), at, answers_,
                         [tableId, owner, reviewHands, outbox](int chosen) {
                             // Zero names no command, so it ends here without a log entry.
                             if (chosen != 0)
                                 runChosenCommand(chosen, tableId, owner, reviewHands, *outbox);
                         });
}

void TableItemServerMenu::launchMenuWindow(const Array<std::string>& reviewHands)
{
    writeLog(kCategory, "Launching menu");
    // The window holds the table's id, a weak link to the table and its own list.
    const int tableId = ownerTableId_;
    const std::weak_ptr<TableMenuHost> owner = owner_;
    ClientOutbox* outbox = &outbox_;
    // Zero is not filtered here; runMenuCommand ignores it as an unknown id.
    auto listener = [tableId, owner, reviewHands, outbox](int commandId) {
        runChosenCommand(commandId, tableId, owner, reviewHands, *outbox);
    };
    const std::shared_ptr<TableMenuHost> host = owner_.lock();
    // An expired owner and a host that returns false end the same way, with a log line and no
    // menu.
    if (!host || !host->openMenuWindow(pointer_.cursorPosition(), menuWindowEntries(reviewHands),
                                       std::move(listener)))
        writeLog(kCategory, formatText("No menu for table %d: its cover is gone", ownerTableId_));
}

void TableItemServerMenu::runChosenCommand(int commandId, int ownerTableId,
                                           const std::weak_ptr<TableMenuHost>& owner,
                                           const Array<std::string>& reviewHands, ClientOutbox& outbox)
{
    // The locked pointer keeps the host alive until the command has been sent.
    const std::shared_ptr<TableMenuHost> host = owner.lock();
    if (!host || !host->isTableOpen()) {
        writeLog(kCategory, formatText("Menu choice %d for table %d dropped: the table is gone", commandId,
                                       ownerTableId));
        return;
    }
    runMenuCommand(commandId, ownerTableId, reviewHands, outbox);
}

// Uses the review list as it is now, where a choice from an open menu uses the list that menu
// showed.
void TableItemServerMenu::runMenuCommand(int commandId)
{
    runMenuCommand(commandId, ownerTableId_, getReviewHands(), outbox_);
}

void TableItemServerMenu::runMenuCommand(int commandId, int ownerTableId, const Array<std::string>& reviewHands,
                                         ClientOutbox& outbox)
{
    std::string payload = payloadOf(commandId);
    if (payload.empty()) {
        // Accepts 6762 to 6766, one id for each possible review entry; any other id is dropped
        // silently. The list may be shorter than that, so the index is checked again below: with
        // two entries, id 6765 gives index 3, which is logged and not sent.
        if (commandId < MarkHandFirst || commandId >= MarkHandFirst + kMaxReviewHands)
            return;
        const int n = commandId - MarkHandFirst;
        if (n >= reviewHands.count()) {
            writeLog("TableItemServerMenu (Error)", formatText("No review entry %d for the chosen hand", n));
            return;
        }
        const std::string& entry = reviewHands.at(n);
        const size_t blank = entry.find(' ');
        // Takes the hand id back out of the label, skipping the "#": in "#77 [no flop]" the blank
        // is at 3, so two characters from position 1 give "77". Without a blank, the rest of the
        // entry is taken.
        payload = messagePayload(clientMessage::markHand,
                                 {entry.substr(1, blank == std::string::npos ? std::string::npos : blank - 1)});
    }
    outbox.sendMessage(ownerTableId, std::string(clientMessage::markHand.target), payload);
}

std::vector<MenuEntry> TableItemServerMenu::popupMenuEntries(const Array<std::string>& hands) const
{
    std::vector<MenuEntry> menu = commandEntries();
    if (treatAsFlags_ != 0) {
        menu.push_back(kSeparator);
        // The "&" here is meant as a shortcut mark, unlike those in review labels, which are
        // doubled.
        menu.push_back({"&Treat as", 0, treatAsEntries(treatAsFlags_)});
    }
    if (hands.count() > 0) {
        menu.push_back(kSeparator);
        menu.push_back({"Mark Hand for Review", 0, reviewEntries(hands, "", true)});
    }
    return menu;
}

// With no sub-menu heading to explain them, review entries carry their purpose in a prefix, and
// their "&" stays single. Ids match the pop-up's, so both menus share one command path.
std::vector<MenuEntry> TableItemServerMenu::menuWindowEntries(const Array<std::string>& hands) const
{
    std::vector<MenuEntry> menu = commandEntries();
    if (treatAsFlags_ != 0) {
        menu.push_back(kSeparator);
        for (MenuEntry& entry : treatAsEntries(treatAsFlags_))
            menu.push_back(std::move(entry));
    }
    if (hands.count() > 0) {
        menu.push_back(kSeparator);
        for (MenuEntry& entry : reviewEntries(hands, "Mark for Review: ", false))
            menu.push_back(std::move(entry));
    }
    return menu;
}
