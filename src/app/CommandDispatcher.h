#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/CommandTable.h"
#include "core/Array.h"
#include "items/TableItemServer.h"
#include "overlay/WindowUpdaterServer.h"

class TableItemServerCards;
class TableItemServerNoteEditor;
class TableItemServerText;

// The client's command language: one batch of command lines at a time, each
// executed against the process's tables of items and table HUDs, or against
// the process itself. Batches never overlap (the command thread runs them, or
// the GUI thread after the performance switch), so the tables have no lock.
class CommandDispatcher {
public:
    using Sleeper = void (*)(int milliseconds);

    // ports: handed to every table HUD and talking item the commands make.
    explicit CommandDispatcher(const HudPorts& ports);
    ~CommandDispatcher();
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;

    // Executes every line of the batch. executed becomes true when the batch
    // held a non-empty line (it is never cleared here); stop becomes true when
    // the batch switched the commands over to the GUI thread. An error ends the
    // batch: the lines after it are dropped.
    void executeText(const std::string& batchText, bool& executed, bool& stop);

    // Command lines taken since the process began; read by other threads.
    int64_t executedCount() const { return executedCount_.load(std::memory_order_relaxed); }
    int itemBase() const { return itemBase_; }

    // The pauses after a new table and after "setText" (never taken on the GUI
    // thread); benchmarks skip them.
    void setSleeper(Sleeper sleeper) { sleeper_ = sleeper; }
    // Runs before every line of a batch (the program lets outgoing lines leave meanwhile).
    void setBetweenLines(std::function<void()> hook) { betweenLines_ = std::move(hook); }

    int tableItemCount() const { return tableItems_.count(); }
    ItemRef tableItem(int id) const;
    int tableObjectCount() const { return tableObjects_.count(); }
    TableRef tableObject(int id) const { return existingTable(id); }

    // Drops every item and table reference, for an orderly exit.
    void releaseAll();

    // Every command and every kind of item the dispatcher knows, read from the
    // tables it dispatches with (the protocol reference is checked against them).
    static std::vector<CommandSignature> commandSignatures();
    static std::vector<ItemKindSignature> itemKindSignatures();

private:
    // What became of one line.
    enum class Outcome { Executed, NotExecuted, SwitchThread };

    using Args = std::vector<std::string_view>;

    // One verb of an object target, run when the line's fields fit; verbs that
    // need the entry apply only to an id whose entry is set (and of the right kind).
    template <typename Object>
    struct Verb {
        std::string_view verb;
        FieldCount fields;
        bool needsEntry;
        bool (*run)(CommandDispatcher&, const SharedPtr<Object>& entry, const ObjectCommand&);
    };
    struct ObjectTarget {
        std::string_view target;
        bool (CommandDispatcher::*execute)(const ObjectCommand&);
        void (*listVerbs)(std::string_view target, std::vector<CommandSignature>&);
    };
    struct ProcessTarget {
        std::string_view target;
        Outcome (*run)(CommandDispatcher&, std::string_view argument);
    };
    struct ItemKind {
        std::string_view type;
        size_t fields;
        ItemRef (*make)(const CommandDispatcher&, int id, const Args&);
    };

    static std::span<const ObjectTarget> objectTargets();
    static std::span<const ProcessTarget> processTargets();
    static std::span<const Verb<WindowUpdaterServer>> tableVerbs();
    static std::span<const Verb<TableItemServer>> itemVerbs();
    static std::span<const Verb<TableItemServerText>> textItemVerbs();
    static std::span<const Verb<TableItemServerCards>> cardsItemVerbs();
    static std::span<const Verb<TableItemServerNoteEditor>> noteEditorVerbs();
    static std::span<const ItemKind> itemKinds();

    template <typename Object>
    bool runVerb(std::span<const Verb<Object>> verbs, const SharedPtr<Object>& entry, const ObjectCommand& command);
    template <typename Object>
    static void listVerbs(std::string_view target, std::span<const Verb<Object>> verbs,
                          std::vector<CommandSignature>& signatures);

    Outcome executeLine(std::string_view line);
    // Runs executeLine, then marks what the line addressed as changed by the
    // client (also when it failed part-way: what it did before stays).
    Outcome executeAndNote(std::string_view line);
    // The item or table the last line addressed, or every table for a process
    // line, is marked changed: the item's own flag, a table's note for its
    // next "refresh". A bare "refresh" changes nothing.
    void noteChange();
    void noteAddress(std::string_view target, const ObjectCommand& command);
    bool executeTableCommand(const ObjectCommand& command);
    bool createTable(const ObjectCommand& command);
    bool executeItemCommand(const ObjectCommand& command);
    bool executeTextItemCommand(const ObjectCommand& command);
    bool executeCardsItemCommand(const ObjectCommand& command);
    bool executeNoteEditorCommand(const ObjectCommand& command);
    bool createItem(const ObjectCommand& command);
    ItemRef constructItem(const ObjectCommand& command) const;
    bool runProcessCommand(int processId);
    // Sleeps through the sleeper, except on the GUI thread.
    void pause(int milliseconds);

    // The set table at id, or an empty reference when id is out of range or unset.
    TableRef existingTable(int id) const;
    // The set item at id, or an empty reference when id is out of range or unset.
    ItemRef existingItem(int id) const;
    // The entry for an item id given as an argument; out of range throws the array error.
    ItemRef itemArgument(std::string_view field) const;
    // "i,j,k": each id less itemBase; ids out of range and unset entries are left out.
    Array<ItemRef> parseItemList(std::string_view field) const;

    const HudPorts ports_;
    Array<TableRef> tableObjects_;
    Array<ItemRef> tableItems_;
    int itemBase_ = 0;
    // "GSKH:LogCommands" true: every command line is logged as it is taken, so that
    // a player's session can be played again from the log.
    bool logEveryLine_ = false;
    std::atomic<int64_t> executedCount_{0};
    Sleeper sleeper_;
    std::function<void()> betweenLines_;
    ObjectCommand command_;
    // What the line being run addressed, for noteChange.
    struct LineAddress {
        enum class Kind { Nothing, Item, Table, EveryTable };
        Kind kind = Kind::Nothing;
        int id = 0;
    };
    LineAddress addressed_;
};

template <typename Object>
bool CommandDispatcher::runVerb(std::span<const Verb<Object>> verbs, const SharedPtr<Object>& entry,
                                const ObjectCommand& command)
{
    for (const Verb<Object>& verb : verbs) {
        if (verb.verb == command.method && verb.fields.admits(command.args.size()) && (entry || !verb.needsEntry))
            return verb.run(*this, entry, command);
    }
    return false;
}

template <typename Object>
void CommandDispatcher::listVerbs(std::string_view target, std::span<const Verb<Object>> verbs,
                                  std::vector<CommandSignature>& signatures)
{
    for (const Verb<Object>& verb : verbs)
        signatures.push_back({target, verb.verb, verb.fields});
}

// Whether "new" may store at id: ids at the bound or above are refused, and a
// negative id fails with the array error, as any negative index does.
template <typename T>
bool acceptsNewId(const Array<T>& table, int id)
{
    if (id >= kIdLimit)
        return false;
    if (id < 0)
        table.at(id);
    return true;
}

// "delete": drops the entry's reference; false when id lies outside the table.
template <typename T>
bool dropEntry(Array<T>& table, int id)
{
    if (id < 0 || id >= table.count())
        return false;
    table.begin()[id] = T();
    return true;
}

// Grows a table by doubling until index fits; the copy keeps every entry.
template <typename T>
void growToFit(Array<T>& table, int index)
{
    int size = table.count();
    if (index < size)
        return;
    if (size < 1)
        size = 1;
    while (index >= size)
        size *= 2;
    Array<T> grown(size);
    T* target = grown.begin();
    for (const T& entry : table)
        *target++ = entry;
    table = grown;
}
