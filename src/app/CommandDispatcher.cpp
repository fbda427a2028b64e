#include "app/CommandDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "core/ClientDeparture.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "items/ItemLinks.h"
#include "overlay/HudRegistry.h"
#include "overlay/TableHud.h"
#include "overlay/WindowUpdaterServer.h"
#include "platform/GuiThread.h"
#include "platform/OverlayPlatform.h"
#include "platform/Platform.h"
#include "platform/ProcessControl.h"

namespace {

// Starting sizes, not limits: ids past the end of a table are met by growing it.
constexpr int kInitialTableObjects = 50;
constexpr int kInitialTableItems = 5000;
constexpr int kExecutingLogLimit = 10;
constexpr int kSuccessLogLimit = 50;

// The pacing pauses come once per line of a burst: the plain nap, since the
// thread library's sleep is a wait on an event (under Wine a round trip to its
// server for every line).
void sleepFor(int milliseconds) { napMs(milliseconds); }

std::string lineText(const char* prefix, std::string_view line) { return prefix + logExcerpt(line); }

} // namespace

CommandDispatcher::CommandDispatcher(const HudPorts& ports)
    : ports_(ports), tableObjects_(kInitialTableObjects), tableItems_(kInitialTableItems), sleeper_(sleepFor)
{
}

CommandDispatcher::~CommandDispatcher() = default;

void CommandDispatcher::releaseAll()
{
    // Tables first: a table shutting its cover down may still touch the items it shows.
    tableObjects_ = Array<TableRef>();
    // Each entry is visited while the array still holds it, unset entries included; replacing the
    // array afterwards drops the references that remain.
    for (ItemRef& item : tableItems_)
        releaseClientReference(item);
    tableItems_ = Array<ItemRef>();
}

ItemRef CommandDispatcher::tableItem(int id) const { return existingItem(id); }

// The two flags are only ever raised here, so the caller has to clear them before the call. A
// failing line is reported in the log alone, since no exception from a command leaves this method.
void CommandDispatcher::executeText(const std::string& batchText, bool& executed, bool& stop)
{
    const std::string_view text(batchText);
    size_t start = 0;
    while (start < text.size()) {
        // The hook also runs ahead of blank lines, and before the departure check, so what it does
        // can still affect that check for this line.
        if (betweenLines_)
            betweenLines_();
        // Only the pair "\r\n" separates lines, and the last line needs none. "A\r\n\r\nB" gives
        // "A" with next 3, a blank line with next 5, then "B", whose end and next are both the
        // text size, 6.
        size_t end = text.find("\r\n", start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 2;
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Moving on before the blank-line test keeps its continue from meeting the same line
        // forever.
        start = next;
        if (line.empty())
            continue;
        // Tested before executed is set and the count raised, so a line dropped here counts as
        // neither.
        if (ClientDeparture::announced()) {
            writeLog("IPCServer", "The client left: the rest of the batch is dropped.");
            return;
        }

        executed = true;
        // fetch_add answers the old value, hence the + 1. Relaxed order is enough because readers
        // on other threads take the number alone and draw no conclusion about other data from it.
        const int64_t count = executedCount_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (count < kExecutingLogLimit || logEveryLine_)
            writeLog("IPCServer", lineText("Executing command: ", line));

        Outcome outcome;
        try {
            outcome = executeAndNote(line);
        } catch (const std::exception& error) {
            writeLog("IPCServer (Error)", error.what());
            writeLog("IPCServer (Error)", lineText("Active command: ", line));
            return;
        } catch (...) {
            writeLog("IPCServer (Error)", "Unknown exception");
            writeLog("IPCServer (Error)", lineText("Active command: ", line));
            return;
        }

        switch (outcome) {
        case Outcome::Executed:
            if (count < kSuccessLogLimit)
                writeLog("IPCServer", lineText("Successfully executed: ", line));
            break;
        case Outcome::NotExecuted:
            // Deleting what is already gone is routine for the client, not worth a line.
            if (line.find("delete") == std::string_view::npos)
                writeLog("IPCServer", lineText("NOT executed: ", line));
            break;
        case Outcome::SwitchThread:
            // The rest of this batch is dropped: the GUI thread's timer takes over from the next batch.
            writeLog("IPCServer", "Exiting thread due to performance option.");
            stop = true;
            return;
        }
    }
}

CommandDispatcher::Outcome CommandDispatcher::executeAndNote(std::string_view line)
{
    try {
        const Outcome outcome = executeLine(line);
        noteChange();
        return outcome;
    } catch (...) {
        // What the line did before it failed stays.
        noteChange();
        throw;
    }
}

// Targets are compared whole in executeLine, so "GSKH:TableItem" does not catch
// "GSKH:TableItemText" and the order of entries is free. The array is static because the returned
// span only points at it.
std::span<const CommandDispatcher::ObjectTarget> CommandDispatcher::objectTargets()
{
    using D = CommandDispatcher;
    static constexpr ObjectTarget targets[] = {
        {"GSKH:WindowUpdater", &D::executeTableCommand,
         [](std::string_view target, std::vector<CommandSignature>& out) { listVerbs(target, tableVerbs(), out); }},
        {"GSKH:TableItem", &D::executeItemCommand,
         [](std::string_view target, std::vector<CommandSignature>& out) { listVerbs(target, itemVerbs(), out); }},
        {"GSKH:TableItemText", &D::executeTextItemCommand,
         [](std::string_view target, std::vector<CommandSignature>& out) { listVerbs(target, textItemVerbs(), out); }},
        {"GSKH:TableItemCards", &D::executeCardsItemCommand,
         [](std::string_view target, std::vector<CommandSignature>& out) { listVerbs(target, cardsItemVerbs(), out); }},
        {"GSKH:TableItemNoteEditor", &D::executeNoteEditorCommand,
         [](std::string_view target, std::vector<CommandSignature>& out) { listVerbs(target, noteEditorVerbs(), out); }},
    };
    return targets;
}

std::span<const CommandDispatcher::ProcessTarget> CommandDispatcher::processTargets()
{
    using D = CommandDispatcher;
    // The lambdas capture nothing, which lets them convert to plain function pointers; state of
    // the dispatcher is reached through the first parameter. For a line without a tab, the
    // argument is the whole line, target included.
    static constexpr ProcessTarget targets[] = {
        {"GSKH:Directory",
         [](D&, std::string_view argument) {
             const std::string directory(argument);
             // The log file is named before the first message is written, so that message opens
             // the log in the new directory.
             Settings::setDataDirectory(directory);
             setLogFile(directory + "/GlimmerstackHud.log");
             writeLog("HudExe", "Hud process began.");
             return Outcome::Executed;
         }},
        {"GSKH:Process",
         [](D& d, std::string_view argument) {
             return d.runProcessCommand(parseInt(argument)) ? Outcome::Executed : Outcome::NotExecuted;
         }},
        {"GSKH:BestPerformance",
         [](D&, std::string_view) {
             Settings::setBestPerformance(true);
             return Outcome::Executed;
         }},
        {"GSKH:PerformanceOption",
         [](D&, std::string_view argument) {
             const int option = parseInt(argument);
             Settings::setPerformanceOption(option);
             // Options 1 and 3 move command handling to the GUI thread: SwitchThread makes
             // executeText set stop and leave the batch.
             return option == 1 || option == 3 ? Outcome::SwitchThread : Outcome::Executed;
         }},
        {"GSKH:Base",
         [](D& d, std::string_view argument) {
             // Applies to item lists parsed from here on; parseItemList subtracts it from each
             // listed id.
             d.itemBase_ = parseInt(argument);
             return Outcome::Executed;
         }},
        {"GSKH:Close",
         [](D&, std::string_view) {
             writeLog("IPCServer", "Closing");
             return Outcome::Executed;
         }},
        {"GSKH:CoverOverlap",
         [](D&, std::string_view argument) {
             Settings::setCoverOverlap(parseInt(argument));
             return Outcome::Executed;
         }},
        {"GSKH:AdjustWindowPos",
         [](D&, std::string_view argument) {
             Settings::setAdjustWindowPos(parseBool(argument));
             return Outcome::Executed;
         }},
        {"GSKH:LogCommands",
         [](D& d, std::string_view argument) {
             const bool every = parseBool(argument);
             // Compared with the old setting first, so repeating the same value writes no message.
             if (every != d.logEveryLine_)
                 writeLog("IPCServer", every ? "Every command line is logged from here on."
                                             : "Command lines are logged as usual from here on.");
             d.logEveryLine_ = every;
             return Outcome::Executed;
         }},
    };
    return targets;
}

std::vector<CommandSignature> CommandDispatcher::commandSignatures()
{
    std::vector<CommandSignature> signatures;
    for (const ObjectTarget& object : objectTargets())
        object.listVerbs(object.target, signatures);
    // A process target's argument is the rest of the line, taken whole.
    for (const ProcessTarget& process : processTargets())
        signatures.push_back({process.target, {}, exactly(1)});
    return signatures;
}

std::vector<ItemKindSignature> CommandDispatcher::itemKindSignatures()
{
    std::vector<ItemKindSignature> signatures;
    for (const ItemKind& kind : itemKinds())
        signatures.push_back({kind.type, kind.fields});
    return signatures;
}

void CommandDispatcher::noteAddress(std::string_view target, const ObjectCommand& command)
{
    // Whatever the method, so a setter added later counts without a word here.
    if (target.starts_with("GSKH:TableItem"))
        addressed_ = {LineAddress::Kind::Item, command.id};
    else if (target == "GSKH:WindowUpdater" && command.method != "refresh")
        addressed_ = {LineAddress::Kind::Table, command.id};
}

void CommandDispatcher::noteChange()
{
    // Looked up after the line ran: a "new" line addresses the item it made.
    switch (addressed_.kind) {
    case LineAddress::Kind::Item:
        if (const ItemRef item = existingItem(addressed_.id))
            item->markChangedByClient();
        break;
    case LineAddress::Kind::Table:
        if (const TableRef table = existingTable(addressed_.id))
            table->hud().noteClientChange();
        break;
    case LineAddress::Kind::EveryTable:
        // A process setting (the data directory, ...) may change any cover.
        HudRegistry::forEach([](TableHud& hud) { hud.noteClientChange(); });
        break;
    case LineAddress::Kind::Nothing:
        break;
    }
}

CommandDispatcher::Outcome CommandDispatcher::executeLine(std::string_view line)
{
    // The line is parsed once: what it addressed is noted on the way, before
    // it runs, so a line that throws part-way is noted too.
    addressed_ = {};
    const LineParts parts = splitTarget(line);
    for (const ObjectTarget& object : objectTargets()) {
        if (parts.target != object.target)
            continue;
        if (!parseCommand(parts.rest, command_))
            return Outcome::NotExecuted;
        noteAddress(parts.target, command_);
        return (this->*object.execute)(command_) ? Outcome::Executed : Outcome::NotExecuted;
    }
    for (const ProcessTarget& process : processTargets()) {
        if (parts.target == process.target) {
            addressed_.kind = LineAddress::Kind::EveryTable;
            return process.run(*this, parts.rest);
        }
    }
    // A target of an item kind this program does not know still names an item.
    if (parts.target.starts_with("GSKH:TableItem") && parseCommand(parts.rest, command_))
        noteAddress(parts.target, command_);
    return Outcome::NotExecuted;
}

void CommandDispatcher::pause(int milliseconds)
{
    // The pauses give the GUI thread room to work; on the GUI thread itself
    // (performance options 1 and 3) they would only block it.
    if (!onGuiThread())
        sleeper_(milliseconds);
}

bool CommandDispatcher::runProcessCommand(int processId)
{
    // Only the client's own process is touched: an id from anywhere else could
    // move an unrelated program onto one processor.
    const uint32_t partner = conversationPartnerProcessId();
    if (processId <= 0 || partner == 0 || static_cast<uint32_t>(processId) != partner) {
        writeLog("IPCServer (Error)",
                 formatText("Process %d is not the client's process (%u); its settings are left alone.", processId,
                            static_cast<unsigned>(partner)));
        return false;
    }
    ProcessControl* control = ports_.processes;
    if (!control) {
        writeLog("IPCServer (Error)", "No process control available.");
        return false;
    }
    // Failures of these calls are logged where they happen and do not fail the command.
    control->allowSetForegroundWindow(partner);
    if (control->processorCount() > 1) {
        // A client pinned to the first processor moves to the second, since this process takes the first.
        control->changeProcessAffinity(partner, [](uint64_t mask) -> uint64_t { return mask == 1 ? 2 : mask; });
        control->setOwnAffinity(1);
    }
    return true;
}

ItemRef CommandDispatcher::existingItem(int id) const
{
    // The range is tested here because at() would throw, while callers of this method expect an
    // empty reference for an id outside the table.
    if (id < 0 || id >= tableItems_.count())
        return ItemRef();
    return tableItems_.begin()[id];
}

// An unreadable field parses as 0 and so names entry 0.
ItemRef CommandDispatcher::itemArgument(std::string_view field) const { return tableItems_.at(parseInt(field)); }

Array<ItemRef> CommandDispatcher::parseItemList(std::string_view field) const
{
    Array<ItemRef> items;
    for (const std::string& part : parseTextList(field)) {
        // Subtracted in 64 bits, since a very low id less the base could overflow an int. With a
        // base of 100, "103,99" gives 3 and -1: the first is looked up, the second left out. Order
        // and duplicates are kept.
        const int64_t index = int64_t(parseInt(part)) - itemBase_;
        if (index >= 0 && index < tableItems_.count()) {
            const ItemRef& item = tableItems_.begin()[index];
            if (item)
                items.add(item);
        }
    }
    return items;
}
