#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "core/Array.h"
#include "items/TableItemServer.h"
#include "overlay/WindowUpdaterServer.h"

// The client's command language: one batch of command lines at a time, each
// executed against the process's tables of items and table HUDs, or against
// the process itself. Batches never overlap (the command thread runs them, or
// the GUI thread after the performance switch), so the tables have no lock.
class CommandDispatcher {
public:
    using Sleeper = void (*)(int milliseconds);

    CommandDispatcher();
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

private:
    // What became of one line.
    enum class Outcome { Executed, NotExecuted, SwitchThread };

    Outcome executeLine(std::string_view line);
    // Runs executeLine, then marks what the line addressed as changed by the
    // client (also when it failed part-way: what it did before stays).
    Outcome executeAndNote(std::string_view line);
    // The item or table a line addressed, or every table for a process line,
    // is marked changed: the item's own flag, a table's note for its next
    // "refresh". A bare "refresh" changes nothing.
    void noteChange(std::string_view line);
    Outcome executeProcessTarget(std::string_view target, std::string_view argument);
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

    Array<TableRef> tableObjects_;
    Array<ItemRef> tableItems_;
    int itemBase_ = 0;
    std::atomic<int64_t> executedCount_{0};
    Sleeper sleeper_;
    std::function<void()> betweenLines_;
    ObjectCommand command_;
};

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
