#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CommandCatalog.h"

// An image of what the client has told the HUD, kept so that a new HUD can be
// brought to the same state: the process settings, each table's HUD with its
// items, each item with its latest values. It holds only what is live: a
// deleted table or item leaves nothing behind (unless a table or a group
// still shows the item, as the HUD's own objects would), and a setter replaces
// the earlier value of the same setter. Portable: no system call.
class SessionImage {
public:
    // What a command does to the image: what the command catalog says it leaves in the HUD.
    using Role = commandCatalog::Lasting;

    // One command of the protocol: the target, the verb (empty for a process
    // target) and how many fields follow the verb.
    struct CommandRule {
        std::string_view target;
        std::string_view verb;
        size_t leastFields;
        size_t mostFields;
        Role role;
    };
    struct ItemKindRule {
        std::string_view type;
        size_t fields; // with the type name
        int listField; // the field (after "new") holding an item list of children; -1: none
    };

    // Both made from the command catalog, the one table of the protocol's
    // commands that the library keeps.
    static const std::vector<CommandRule>& commandRules();
    static const std::vector<ItemKindRule>& itemKindRules();

    // A line the caller sent. Lines the HUD would refuse (unknown, wrong field
    // counts, bad ids) change nothing, as they change nothing in the HUD.
    void record(std::string_view line);

    // The lines that rebuild the state in a new HUD, as batches: each batch is
    // to be written on its own (a thread switch drops the rest of its batch).
    std::vector<std::vector<std::string>> rebuild() const;

    size_t tableCount() const { return tables_.size(); }
    size_t itemCount() const { return items_.size(); }

private:
    struct Value {
        std::string key;  // target and verb
        std::string line;
        int base = 0;     // the base in force when it was sent
    };
    // Values in the order of their last change, each key once.
    struct Values {
        std::vector<Value> values;
        void set(Value value);
    };
    struct Item {
        std::string newLine;
        int newBase = 0;
        Values setters;
        std::string type;
        std::vector<int> children; // a group's, from its "new"
        std::vector<int> popups;   // from its latest setPopup or setPopupGroup
        bool deleted = false;
        uint64_t created = 0;
    };
    struct Member {
        int item;
        std::string line;
    };
    struct Table {
        std::string newLine;
        Values setters;
        std::vector<Member> members;
        Values visibility; // keyed by item
        std::deque<std::string> hands;
        std::string stopLine;
        uint64_t created = 0;
    };

    void recordProcess(const CommandRule& rule, std::string_view line, std::string_view argument);
    void recordTable(const CommandRule& rule, int id, const std::vector<std::string_view>& fields, std::string_view line);
    void recordItem(const CommandRule& rule, int id, const std::vector<std::string_view>& fields, std::string_view line);
    std::vector<int> listIds(std::string_view list) const;
    // Drops deleted items nothing live shows any more.
    void prune();

    Values process_;
    std::string threadSwitch_;
    int base_ = 0;
    std::map<int, Item> items_;
    std::map<int, Table> tables_;
    uint64_t creations_ = 0;
};
