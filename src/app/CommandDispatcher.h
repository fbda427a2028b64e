#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "core/Array.h"
#include "items/TableItemServer.h"

// The client's command language: one batch of command lines at a time, each
// executed against the process's tables of items and table HUDs, or against
// the process itself. Batches never overlap (the command thread runs them, or
// the GUI thread after the performance switch), so the tables have no lock.
class CommandDispatcher {
public:
    // Ids at or above this bound are refused: "new" grows a table by doubling
    // until the id fits, and an unbounded id would exhaust memory.
    static constexpr int kIdLimit = 1000000;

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

    // The pauses after a new table and after "setText"; benchmarks skip them.
    void setSleeper(Sleeper sleeper) { sleeper_ = sleeper; }

    int tableItemCount() const { return tableItems_.count(); }
    ItemRef tableItem(int id) const;

    // Drops every item and table reference, for an orderly exit.
    void releaseAll();

private:
    // What became of one line.
    enum class Outcome { Executed, NotExecuted, SwitchThread };

    Outcome executeLine(std::string_view line);
    Outcome executeProcessTarget(std::string_view target, std::string_view argument);
    bool executeItemCommand(const ObjectCommand& command);
    bool executeTextItemCommand(const ObjectCommand& command);
    bool executeCardsItemCommand(const ObjectCommand& command);
    bool executeNoteEditorCommand(const ObjectCommand& command);
    bool createItem(const ObjectCommand& command);
    bool runProcessCommand(int processId);

    // The set item at id, or an empty reference when id is out of range or unset.
    ItemRef existingItem(int id) const;
    // The entry for an item id given as an argument; out of range throws the array error.
    ItemRef itemArgument(std::string_view field) const;
    // "i,j,k": each id less itemBase; ids out of range and unset entries are left out.
    Array<ItemRef> parseItemList(std::string_view field) const;

    Array<ItemRef> tableItems_;
    int itemBase_ = 0;
    std::atomic<int64_t> executedCount_{0};
    Sleeper sleeper_;
    ObjectCommand command_;
};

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
