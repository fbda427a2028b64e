/*
 * Holds the client's command catalog and the dispatcher's signature tables against each other in
 * both directions. One test starts from the dispatcher's commands and item kinds and looks for a
 * catalog entry for each. The next starts from the catalog, builds a line for each entry with
 * placeholder fields, and reads it back through splitTarget and parseCommand, so a difference in
 * names, field counts or line layout shows up on one side or the other. The last test feeds the
 * catalog ids and fields it has to refuse and checks what the error says.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandCatalog.h"
#include "app/CommandDispatcher.h"
#include "app/CommandLine.h"

// The client library's typed calls are made from its command catalog; the HUD
// runs lines through the dispatcher's tables. The two must name the same
// commands with the same fields, and the lines the catalog makes must read back
// as the command they stand for.
namespace {

using commandCatalog::Command;
using commandCatalog::Entry;
using commandCatalog::Field;
using commandCatalog::Refusal;
using commandCatalog::Shape;

// An object command is matched by target and verb, a process command by target alone and only when
// the verb asked for is empty. NewItem entries are never returned, because their verb holds an
// item kind and not a method; the tests search for those themselves.
const Entry* findEntry(std::string_view target, std::string_view verb)
{
    for (const Entry& entry : commandCatalog::entries()) {
        const bool object = entry.shape == Shape::Object && verb == entry.verb;
        const bool process = entry.shape == Shape::Process && verb.empty();
        if (entry.target == target && (object || process))
            return &entry;
    }
    return nullptr;
}

// The entry must be a reference into the catalog's own array, since its position there is taken as
// its Command value. A copy of an entry would make the pointer subtraction meaningless.
std::string build(const Entry& entry, int id, Refusal& refusal, std::string& error)
{
    const auto command = Command(&entry - commandCatalog::entries().data());
    std::vector<Field> fields;
    // Each field gets its own text, f0, f1 and so on, so the reading side can tell that a value
    // arrived.
    for (size_t i = 0; i < entry.fieldCount; ++i)
        fields.push_back("f" + std::to_string(i));
    // The catalog takes an initializer list; the widest entry has eleven fields.
    Field f[commandCatalog::kMostFields];
    for (size_t i = 0; i < fields.size(); ++i)
        f[i] = fields[i];
    // The length of an initializer list is fixed when compiling, so each field count needs a call
    // of its own. Only the counts listed here can be built.
    switch (entry.fieldCount) {
    case 0: return commandCatalog::line(command, id, {}, refusal, error);
    case 1: return commandCatalog::line(command, id, {f[0]}, refusal, error);
    case 2: return commandCatalog::line(command, id, {f[0], f[1]}, refusal, error);
    case 4: return commandCatalog::line(command, id, {f[0], f[1], f[2], f[3]}, refusal, error);
    case 5: return commandCatalog::line(command, id, {f[0], f[1], f[2], f[3], f[4]}, refusal, error);
    case 6: return commandCatalog::line(command, id, {f[0], f[1], f[2], f[3], f[4], f[5]}, refusal, error);
    case 11:
        return commandCatalog::line(command, id, {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]},
                                    refusal, error);
    }
    // An entry with, say, three fields ends up here: the test fails with the call's name until a
    // case for that count is added above.
    ADD_FAILURE() << entry.call << ": no builder for " << entry.fieldCount << " fields";
    return {};
}

} // namespace

TEST(CommandCatalog, HasATypedCallForEveryCommandAndItemKindOfTheDispatcher)
{
    for (const CommandSignature& command : CommandDispatcher::commandSignatures()) {
        if (command.verb == "new" && command.target == "GSKH:TableItem")
            continue; // one call per item kind, below
        SCOPED_TRACE(std::string(command.target) + " " + std::string(command.verb));
        // An entry that is not found ends the test at the assertion below, because the checks
        // after it read through the pointer.
        const Entry* entry = findEntry(command.target, command.verb);
        ASSERT_NE(entry, nullptr) << "the library has no typed call for this command";
        // A process command's argument may be left out when it is ignored.
        const bool ignoredArgument = entry->shape == Shape::Process && entry->fieldCount == 0;
        // A signature may accept more than one number of fields, so the count is put to admits()
        // and not compared with a single number.
        EXPECT_TRUE(ignoredArgument || command.fields.admits(entry->fieldCount))
            << entry->call << " sends " << entry->fieldCount << " fields, the HUD takes " << command.fields.text();
    }
    for (const ItemKindSignature& kind : CommandDispatcher::itemKindSignatures()) {
        SCOPED_TRACE(std::string(kind.type));
        const Entry* found = nullptr;
        // Item kinds are found by their type, which a NewItem entry carries in its verb.
        for (const Entry& entry : commandCatalog::entries())
            if (entry.shape == Shape::NewItem && kind.type == entry.verb)
                found = &entry;
        ASSERT_NE(found, nullptr) << "the library cannot make this kind of item";
        // The dispatcher counts the kind itself as a field, while the catalog entry leaves it out.
        // An entry with eleven fields therefore belongs to a kind that lists twelve.
        EXPECT_EQ(found->fieldCount + 1, kind.fields) << found->call;
    }
}

TEST(CommandCatalog, EveryTypedCallMakesALineTheDispatcherReadsAsItsCommand)
{
    const std::vector<CommandSignature> known = CommandDispatcher::commandSignatures();
    for (const Entry& entry : commandCatalog::entries()) {
        SCOPED_TRACE(entry.call);
        Refusal refusal;
        std::string error;
        // Any id within the accepted range would do; 7 is looked for again after parsing.
        const std::string text = build(entry, 7, refusal, error);
        ASSERT_EQ(refusal, Refusal::None) << error;
        const LineParts parts = splitTarget(text);
        EXPECT_EQ(parts.target, entry.target);
        if (entry.shape == Shape::Process) {
            // A process line carries either its one field or nothing after the target. Without a
            // field there is nothing to split off, and splitTarget gives the target as the rest
            // too.
            EXPECT_EQ(parts.rest, entry.fieldCount ? "f0" : entry.target);
            // Process lines have neither id nor method, so the object checks below do not apply to
            // them.
            continue;
        }
        ObjectCommand command;
        ASSERT_TRUE(parseCommand(parts.rest, command)) << text;
        EXPECT_EQ(command.id, 7);
        // In a line that makes an item the kind travels as the first argument after "new", ahead
        // of the entry's own fields, which makes one argument more.
        const size_t fields = entry.fieldCount + (entry.shape == Shape::NewItem ? 1 : 0);
        ASSERT_EQ(command.args.size(), fields) << text;
        if (entry.shape == Shape::NewItem) {
            EXPECT_EQ(command.method, "new");
            EXPECT_EQ(command.args[0], entry.verb);
        } else {
            EXPECT_EQ(command.method, entry.verb);
        }
        bool matched = false;
        // The parsed line must fit at least one signature in target, method and argument count
        // together; a match in the target alone is not enough. For new items the count includes
        // the kind.
        for (const CommandSignature& signature : known)
            matched |= signature.target == parts.target && signature.verb == command.method &&
                       signature.fields.admits(command.args.size());
        EXPECT_TRUE(matched) << "no command of the HUD takes " << text;
    }
}

TEST(CommandCatalog, RefusesAFieldThatWouldBreakTheLineAndNamesIt)
{
    // Each row sends exactly one field, so a row can only use a command that takes one. The two id
    // rows and the last one stand around the upper bound: 1000000 is refused with 999999 in the
    // message, and 999999 itself is accepted.
    struct Case {
        const char* name;
        Command command;
        int id;
        Field field;
        Refusal refusal;
        const char* inError;
    } cases[] = {
        {"a tab in a text", Command::TextSetText, 3, Field("12\t4"), Refusal::FieldRefused, "\"text\""},
        {"a carriage return", Command::ItemSetToolTip, 3, Field("VPIP\r"), Refusal::FieldRefused, "\"tooltip\""},
        {"a line feed", Command::TableSetLayout, 1, Field("six\nmax"), Refusal::FieldRefused, "\"layout\""},
        {"no text at all", Command::Directory, 0, Field(), Refusal::BadArgument, "\"path\""},
        {"a negative id", Command::TextSetText, -1, Field("1"), Refusal::BadArgument, "-1"},
        {"an id past the HUD's bound", Command::TextSetText, 1000000, Field("1"), Refusal::BadArgument, "999999"},
        {"a plain text", Command::TextSetText, 999999, Field("12 {CLR:ff0000}4"), Refusal::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Refusal refusal;
        std::string error;
        const std::string text = commandCatalog::line(c.command, c.id, {c.field}, refusal, error);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_NE(error.find(c.inError), std::string::npos) << error;
        if (c.refusal == Refusal::None) {
            // The expected line is written out for the single accepted row; another accepted row
            // would need its own expected text.
            EXPECT_EQ(text, "GSKH:TableItemText\t999999\tsetText\t12 {CLR:ff0000}4");
        } else {
            EXPECT_EQ(text, "");
            // Besides the offending field or id, a refusal names the typed call that was made.
            EXPECT_NE(error.find(commandCatalog::entry(c.command).call), std::string::npos) << error;
        }
    }
    // A field in the middle of a long call is named as well.
    Refusal refusal;
    std::string error;
    // The tab sits in the seventh of eleven fields, so the error must pick the name by position
    // and not simply report the first field.
    commandCatalog::line(Command::NewText, 4,
                         {"vpip", "23", "0", "0", "8,74,Tahoma,90,92,false", "1,1", "VPIP:\t", "", "0", "0", ""},
                         refusal, error);
    EXPECT_EQ(refusal, Refusal::FieldRefused);
    EXPECT_NE(error.find("\"prefix\""), std::string::npos) << error;
}
