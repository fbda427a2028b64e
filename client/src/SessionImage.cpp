/*
 * Keeps a compact image of what the sent command lines left in the HUD, so that a fresh HUD can be
 * brought to the same state. record() splits a line, finds its rule in the command catalog and
 * passes it to the process, item or table handler, which stores the original text beside the few
 * ids it needs. prune() then drops items that nothing shows any more, and rebuild() writes the
 * stored lines out in an order the new HUD can follow. Lines must be recorded in the order they
 * were sent, because the base of item lists and the creation counter carry over from one line to
 * the next.
 */
#include "SessionImage.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace {

using Role = SessionImage::Role;

// As an upper limit on the field count this can never be exceeded, so such a rule checks just its
// minimum.
constexpr size_t kAny = SIZE_MAX;
// Ids at or above this the HUD refuses.
constexpr long kIdLimit = commandCatalog::kIdLimit;
// The table menu keeps the last five hands.
constexpr size_t kHandsKept = 5;

constexpr std::string_view kTables = "GSKH:WindowUpdater";
constexpr std::string_view kItems = "GSKH:TableItem";

// The views point into the caller's text and must not outlive it. There is at least one field,
// even for an empty line, and neighbouring TABs give an empty field between them.
std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line = line.substr(tab + 1);
    }
}

// Accepts decimal digits with an optional leading minus, and nothing else: no plus sign, no
// spaces. On failure value is left untouched.
bool parseInt(std::string_view text, long& value)
{
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative && text.size() == 1)
        return false;
    if (negative)
        i = 1;
    long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
    }
    value = negative ? -result : result;
    return true;
}

bool parseId(std::string_view text, int& id)
{
    long value = 0;
    if (!parseInt(text, value) || value < 0 || value >= kIdLimit)
        return false;
    id = static_cast<int>(value);
    return true;
}

// The item kind a kind-specific target addresses ("GSKH:TableItemText" → "TableItemText"); empty for any.
std::string_view kindOfTarget(std::string_view target)
{
    // Cutting five characters removes "GSKH:". The target must be at least that long, which holds
    // because recordItem() is reached only with a target that matched a rule.
    return target == kItems ? std::string_view{} : target.substr(5);
}

// The target is part of the key, so equal verbs of different targets stay separate values.
std::string key(std::string_view target, std::string_view verb)
{
    std::string text(target);
    text += '\t';
    text += verb;
    return text;
}

// The ids of a map of entries, in the order the entries were made.
template <typename Map>
std::vector<int> creationOrder(const Map& entries)
{
    // The maps are keyed by id, which says nothing about age. Sorting by the creation counter
    // restores the order in which children came before their groups.
    std::vector<std::pair<uint64_t, int>> order;
    for (const auto& [id, entry] : entries)
        order.push_back({entry.created, id});
    std::sort(order.begin(), order.end());
    std::vector<int> ids;
    for (const auto& [created, id] : order)
        ids.push_back(id);
    return ids;
}

} // namespace

const std::vector<SessionImage::CommandRule>& SessionImage::commandRules()
{
    static const std::vector<CommandRule> rules = [] {
        using commandCatalog::Shape;
        // Built once, on first use, from the catalog. Each pair of target and verb yields one
        // rule, which lets record() stop at the first match.
        std::vector<CommandRule> made;
        bool itemNew = false;
        for (const commandCatalog::Entry& entry : commandCatalog::entries()) {
            switch (entry.shape) {
            case Shape::Process:
                // The argument is the rest of the line, taken whole: one field,
                // even where the typed call writes the target alone.
                made.push_back({entry.target, "", 1, 1, entry.lasting});
                break;
            case Shape::Object:
                made.push_back({entry.target, entry.verb, entry.fieldCount,
                                entry.takesMore ? kAny : entry.fieldCount, entry.lasting});
                break;
            case Shape::NewItem:
                // One "new" for every kind: the kind's own count is its ItemKindRule's.
                if (!std::exchange(itemNew, true))
                    made.push_back({entry.target, "new", 1, kAny, entry.lasting});
                break;
            }
        }
        return made;
    }();
    return rules;
}

const std::vector<SessionImage::ItemKindRule>& SessionImage::itemKindRules()
{
    static const std::vector<ItemKindRule> kinds = [] {
        std::vector<ItemKindRule> made;
        for (const commandCatalog::Entry& entry : commandCatalog::entries())
            if (entry.shape == commandCatalog::Shape::NewItem)
                made.push_back({entry.verb, entry.fieldCount + 1, entry.childList});
        return made;
    }();
    return kinds;
}

void SessionImage::Values::set(Value value)
{
    // The old value is removed and the new one appended, not overwritten in place, so replay
    // follows the latest order. After setSize, calculate and setSize again, the list holds
    // calculate, then setSize; keeping the first position would let calculate override the newer
    // size.
    auto same = std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.key == value.key; });
    if (same != values.end())
        values.erase(same);
    values.push_back(std::move(value));
}

// Lines that match no rule, or that have a bad id or field count, leave the image unchanged and
// report nothing.
void SessionImage::record(std::string_view line)
{
    const std::vector<std::string_view> fields = split(line);
    const std::string_view target = fields[0];
    // A prefix test, so that targets such as GSKH:TableItemText count as item lines too.
    const bool process = fields.size() >= 1 && !target.starts_with(kTables) && !target.starts_with(kItems);
    if (process) {
        // The HUD takes a process target alone ("GSKH:BestPerformance", as the
        // typed call writes it) with the whole line as its argument.
        const std::string_view argument = fields.size() < 2 ? line : line.substr(target.size() + 1);
        for (const CommandRule& rule : commandRules())
            if (rule.verb.empty() && rule.target == target)
                recordProcess(rule, line, argument);
        return;
    }
    if (fields.size() < 3)
        return;
    int id = 0;
    if (!parseId(fields[1], id))
        return;
    // Leaves out target, id and verb. For "new" the item kind is still counted, which is why that
    // rule asks for at least one.
    const size_t count = fields.size() - 3;
    for (const CommandRule& rule : commandRules()) {
        if (rule.target != target || rule.verb != fields[2])
            continue;
        if (count < rule.leastFields || count > rule.mostFields)
            return;
        if (target == kTables)
            recordTable(rule, id, fields, line);
        else
            recordItem(rule, id, fields, line);
        return;
    }
}

void SessionImage::recordProcess(const CommandRule& rule, std::string_view line, std::string_view argument)
{
    switch (rule.role) {
    case Role::Base: {
        long base = 0;
        // An argument that isn't a number, or doesn't fit an int, sets the base to 0 instead of
        // keeping the previous one.
        base_ = parseInt(argument, base) && base >= INT_MIN && base <= INT_MAX ? static_cast<int>(base) : 0;
        return;
    }
    case Role::ThreadSwitch:
        // Held apart from the other settings because rebuild() has to send it in a batch of its
        // own.
        threadSwitch_ = std::string(line);
        return;
    case Role::ProcessSetting:
        process_.set({std::string(rule.target), std::string(line), 0});
        return;
    default:
        return;
    }
}

// Lists carry ids with the base added: with a base of 100, "105,107" names items 5 and 7. Entries
// that aren't numbers or fall outside the id range are skipped and the rest are kept.
std::vector<int> SessionImage::listIds(std::string_view list) const
{
    std::vector<int> ids;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        long value = 0;
        if (parseInt(list.substr(0, comma), value) && value - base_ >= 0 && value - base_ < kIdLimit)
            ids.push_back(static_cast<int>(value - base_));
        if (comma == std::string_view::npos)
            break;
        list = list.substr(comma + 1);
    }
    return ids;
}

void SessionImage::recordItem(const CommandRule& rule, int id, const std::vector<std::string_view>& fields,
                              std::string_view line)
{
    if (rule.role == Role::Create) {
        const std::string_view type = fields[3];
        const auto kind = std::find_if(itemKindRules().begin(), itemKindRules().end(),
                                       [&](const ItemKindRule& k) { return k.type == type; });
        // Checked before anything is stored, so a malformed "new" leaves an existing item with
        // that id in place.
        if (kind == itemKindRules().end() || fields.size() - 3 != kind->fields)
            return;
        Item item;
        item.newLine = std::string(line);
        // The children in the stored line are written relative to this base, so the line can be
        // replayed correctly only with the same base in force.
        item.newBase = base_;
        item.type = std::string(type);
        item.created = ++creations_;
        if (kind->listField >= 0)
            item.children = listIds(fields[3 + static_cast<size_t>(kind->listField)]);
        // Replaces the whole entry, with its setters, popups and deleted mark. Pruning follows
        // because the old item may have been the last to show some deleted child.
        items_[id] = std::move(item);
        prune();
        return;
    }
    auto found = items_.find(id);
    // The HUD refuses a line for an empty entry, and one of a kind's own
    // target for an item of another kind.
    if (found == items_.end() || found->second.deleted)
        return;
    Item& item = found->second;
    const std::string_view kind = kindOfTarget(fields[0]);
    if (!kind.empty() && item.type != kind)
        return;
    if (rule.role == Role::Delete) {
        // Marked instead of erased, since a table or a live item may still show it. prune()
        // removes it at once if nothing does.
        item.deleted = true;
        prune();
        return;
    }
    if (rule.role != Role::Setter)
        return;
    // The base is stored with the line because a popup list depends on it; rebuild() restores it
    // before sending the line.
    item.setters.set({key(fields[0], fields[2]), std::string(line), base_});
    // What the item shows through its popups, so a deleted popup it names stays.
    int single = 0;
    // Both verbs write the same list, so the later one replaces what the earlier one named.
    // setPopup takes a plain id, without the base; one that can't be read empties the list.
    if (fields[2] == "setPopup")
        item.popups = parseId(fields[3], single) ? std::vector<int>{single} : std::vector<int>{};
    else if (fields[2] == "setPopupGroup")
        item.popups = listIds(fields[3]);
}

void SessionImage::recordTable(const CommandRule& rule, int id, const std::vector<std::string_view>& fields,
                               std::string_view line)
{
    if (rule.role == Role::Create) {
        Table table;
        table.newLine = std::string(line);
        table.created = ++creations_;
        // A table made again under the same id starts empty and takes a new place in the creation
        // order. The old members are gone, so items they kept alive may now be pruned.
        tables_[id] = std::move(table);
        prune();
        return;
    }
    auto found = tables_.find(id);
    if (found == tables_.end())
        return;
    Table& table = found->second;
    auto memberId = [&](int& item) { return fields.size() > 3 && parseId(fields[3], item); };
    int item = 0;
    switch (rule.role) {
    case Role::Delete:
        tables_.erase(found);
        prune();
        return;
    case Role::Setter:
        table.setters.set({key(fields[0], fields[2]), std::string(line), 0});
        return;
    case Role::AddMember:
        // The count() test has to come first, because operator[] would insert an empty item for an
        // unknown id.
        if (memberId(item) && items_.count(item) && !items_[item].deleted)
            table.members.push_back({item, std::string(line)});
        return;
    case Role::RemoveMember:
        if (memberId(item)) {
            // Removes every entry for the item, in case it was added more than once, together with
            // its show or hide line, so that a later add starts without it.
            std::erase_if(table.members, [&](const Member& m) { return m.item == item; });
            std::erase_if(table.visibility.values, [&](const Value& v) { return v.key == std::to_string(item); });
            prune();
        }
        return;
    case Role::ClearMembers:
        table.members.clear();
        table.visibility.values.clear();
        prune();
        return;
    case Role::Visibility:
        // Keyed by the item, so of several show and hide lines for one item just the last is
        // replayed.
        if (memberId(item))
            table.visibility.set({std::to_string(item), std::string(line), 0});
        return;
    case Role::Hand:
        table.hands.emplace_back(line);
        // A sixth hand pushes out the oldest, and the remaining five stay in the order they came.
        if (table.hands.size() > kHandsKept)
            table.hands.pop_front();
        return;
    case Role::Stop:
        table.stopLine = std::string(line);
        return;
    default:
        return;
    }
}

// Marks everything reachable, then erases the rest. If item 5 is deleted but item 2 still names it
// as its popup, 5 is reached through 2 and stays; once 2 is deleted as well and no table holds
// either, both go.
void SessionImage::prune()
{
    // What is live: every item not deleted, every item on a table, and what a live item shows.
    std::set<int> live;
    std::vector<int> pending;
    for (const auto& [id, item] : items_)
        if (!item.deleted)
            pending.push_back(id);
    for (const auto& [id, table] : tables_)
        for (const Member& member : table.members)
            pending.push_back(member.item);
    while (!pending.empty()) {
        const int id = pending.back();
        pending.pop_back();
        auto found = items_.find(id);
        // Each id is followed once, which also ends the walk when items name each other in a
        // circle. Ids with no entry are passed over.
        if (found == items_.end() || !live.insert(id).second)
            continue;
        for (const std::vector<int>* shown : {&found->second.children, &found->second.popups})
            for (int other : *shown)
                pending.push_back(other);
    }
    std::erase_if(items_, [&](const auto& entry) { return !live.count(entry.first); });
}

std::vector<std::vector<std::string>> SessionImage::rebuild() const
{
    // At most two batches: the thread switch, if there was one, then all other lines. An image
    // with nothing recorded gives none.
    std::vector<std::vector<std::string>> batches;
    // The switch of threads goes alone: the HUD drops the rest of its batch.
    if (!threadSwitch_.empty())
        batches.push_back({threadSwitch_});
    std::vector<std::string> lines;
    int base = 0;
    // Writes a base line only where the base changes, counting from 0. Items made under bases 0,
    // 100 and 100 need a single GSKH:Base line, before the second item.
    auto inBase = [&](int wanted) {
        if (wanted != base) {
            lines.push_back("GSKH:Base\t" + std::to_string(wanted));
            base = wanted;
        }
    };
    // The log's directory first, so the new HUD logs everything after it.
    for (const Value& value : process_.values)
        if (value.key == "GSKH:Directory")
            lines.push_back(value.line);
    for (const Value& value : process_.values)
        if (value.key != "GSKH:Directory")
            lines.push_back(value.line);

    // Items in the order they were made (a group names children made before
    // it), then their values (a popup may name an item made after it).
    const std::vector<int> order = creationOrder(items_);
    // All items come before any setter, and all setters before the tables, so that each id a line
    // names already exists when the line arrives.
    for (int id : order) {
        const Item& item = items_.at(id);
        inBase(item.newBase);
        lines.push_back(item.newLine);
    }
    for (int id : order)
        for (const Value& value : items_.at(id).setters.values) {
            inBase(value.base);
            lines.push_back(value.line);
        }

    const std::vector<int> tableOrder = creationOrder(tables_);
    for (int id : tableOrder) {
        const Table& table = tables_.at(id);
        // Members come after the table they belong to, show and hide lines after the members they
        // act on, and the stop line last.
        lines.push_back(table.newLine);
        for (const Value& value : table.setters.values)
            lines.push_back(value.line);
        for (const Member& member : table.members)
            lines.push_back(member.line);
        for (const Value& value : table.visibility.values)
            lines.push_back(value.line);
        for (const std::string& hand : table.hands)
            lines.push_back(hand);
        if (!table.stopLine.empty())
            lines.push_back(table.stopLine);
    }
    // Items the client deleted that a table or group still shows: made, shown, then let go again.
    for (int id : order)
        if (items_.at(id).deleted)
            lines.push_back(std::string(kItems) + "\t" + std::to_string(id) + "\tdelete");
    // Returns to the base the client last set, since its next lists will be written against that
    // one and not against the base of the last replayed setter.
    inBase(base_);
    // A refresh is sent for each table that wasn't stopped, after its contents and the deletions
    // are in place.
    for (int id : tableOrder)
        if (tables_.at(id).stopLine.empty())
            lines.push_back(std::string(kTables) + "\t" + std::to_string(id) + "\trefresh");
    if (!lines.empty())
        batches.push_back(std::move(lines));
    return batches;
}
