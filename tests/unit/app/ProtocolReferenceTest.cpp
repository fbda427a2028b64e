/*
 * Compares lists taken from the running code and from a C header with the tables of two
 * documentation pages. Each test turns both sides into plain strings of one shape, such as "target
 * verb fields", and hands them to differences(), whose empty result means a match. The protocol
 * commands, item kinds and messages come through readReference(); the other tables come through
 * tableRows() and tableEntries(). Statuses and options are read from the header's text, because
 * C++ cannot list enumerators or struct fields at run time. The helpers share no state, and each
 * call reads its file again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ClientDefaults.h"
#include "StatusNames.h"
#include "app/CommandDispatcher.h"
#include "core/ClientMessages.h"
#include "platform/HudWindowNames.h"

// docs/protocol.md and docs/client.md are what tracker developers implement
// from. Their tables of commands, item kinds, messages, window names, statuses
// and options must list exactly what the program and the library do: each row
// here is one entry, and an entry found on one side only fails.
namespace {

// Strips blanks, tabs, backticks and double quotes from both ends only, so `"a b"` in code marks
// becomes a b with its inner blank kept. This lets a page format a cell as code or as a quoted
// string without changing the entry.
std::string trimmed(std::string cell)
{
    const auto keep = [](char c) { return c != ' ' && c != '`' && c != '"' && c != '\t'; };
    const auto first = std::find_if(cell.begin(), cell.end(), keep);
    const auto last = std::find_if(cell.rbegin(), cell.rend(), keep).base();
    // In a cell with nothing to keep, first stands at the end and last at the beginning. The
    // comparison catches that reversed range, which must not reach the string constructor.
    return first < last ? std::string(first, last) : std::string();
}

// The cells of a table row; "\|" inside a cell is a literal bar.
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> result;
    std::string cell;
    // Index 0 is the row's opening bar, so callers must pass a line that starts with one. A cell
    // is stored only when its closing bar is met: "| a | b |" gives "a" and "b", and text after
    // the last bar is dropped. An escaped bar adds one character and skips two, so it never closes
    // a cell.
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            result.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return result;
}

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char from UTF-8 text can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The rows of the reference's tables, by the header that names their kind.
struct Reference {
    std::vector<std::string> commands; // "target verb fields"
    std::vector<std::string> itemKinds; // "type fields"
    std::vector<std::string> messages; // "target verb fields"
};

// Walks the page once as a small state machine: the first bar line after any other line is a
// header, which selects the destination list and the shape of the rows below it. Several tables
// with the same kind of header add to the same list, so the page may split its commands over
// sections.
Reference readReference(const std::string& path)
{
    std::ifstream file(path);
    // This expectation does not stop the function. An unreadable page gives empty lists, and the
    // comparison then reports all entries of the code as missing too.
    EXPECT_TRUE(file) << "cannot read " << path;
    Reference reference;
    std::vector<std::string>* rows = nullptr;
    enum class Shape { TargetVerbFields, Process, Kind } shape = Shape::TargetVerbFields;
    std::string line;
    bool header = true;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line that does not start with a bar ends the table, so the next bar line is read as a
        // header again. An indented table is not seen here, while tableRows() accepts one.
        if (line.empty() || line[0] != '|') {
            rows = nullptr;
            header = true;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (header) {
            header = false;
            const std::string first = row.empty() ? "" : lowered(row[0]);
            const std::string second = row.size() > 1 ? lowered(row[1]) : "";
            const std::string third = row.size() > 2 ? lowered(row[2]) : "";
            if (first == "target" && second == "verb" && third == "fields") {
                rows = &reference.commands;
                shape = Shape::TargetVerbFields;
            } else if (first == "process target") {
                rows = &reference.commands;
                shape = Shape::Process;
            } else if (first == "item kind" && second == "fields") {
                rows = &reference.itemKinds;
                shape = Shape::Kind;
            } else if (first == "message target" && second == "verb" && third == "fields") {
                rows = &reference.messages;
                shape = Shape::TargetVerbFields;
            }
            // The header itself is never an entry. When no branch matched, rows is still null and
            // the whole table is passed over.
            continue;
        }
        // The dashes identify the separator under the header. The test covers the whole line, so a
        // data row containing three dashes in a row would be left out as well.
        if (!rows || line.find("---") != std::string::npos)
            continue;
        // row.at() throws when a row has fewer cells than its header promises, which fails the
        // test instead of comparing a shortened entry.
        switch (shape) {
        case Shape::TargetVerbFields:
            rows->push_back(row.at(0) + " " + row.at(1) + " " + row.at(2));
            break;
        case Shape::Process:
            // The two blanks surround an empty verb. A process row "X" becomes "X  1", the same
            // string the command test builds for a signature with an empty verb and the field text
            // "1".
            rows->push_back(row.at(0) + "  1");
            break;
        case Shape::Kind:
            rows->push_back(row.at(0) + " " + row.at(1));
            break;
        }
    }
    return reference;
}

// The rows (cells, header left out) of every table of the page whose header
// begins with the given cells, lower-cased.
std::vector<std::vector<std::string>> tableRows(const std::string& path, const std::vector<std::string>& header)
{
    std::ifstream file(path);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::vector<std::vector<std::string>> rows;
    bool atHeader = true;
    bool wanted = false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '|') {
            atHeader = true;
            wanted = false;
            continue;
        }
        // Cutting the indentation puts the opening bar at index 0, where cells() expects it.
        const std::vector<std::string> row = cells(line.substr(start));
        if (atHeader) {
            atHeader = false;
            // Only the leading cells are compared, so {"status", "value"} also matches a table
            // with a third column. The size check comes first because the loop indexes row by the
            // wanted header. The caller must pass its header in lower case, since only the page's
            // side is lowered.
            wanted = row.size() >= header.size();
            for (size_t i = 0; wanted && i < header.size(); ++i)
                wanted = lowered(row[i]) == header[i];
            continue;
        }
        if (wanted && line.find("---") == std::string::npos)
            rows.push_back(row);
    }
    return rows;
}

// Those tables' rows as entries: the given columns joined by a blank.
std::vector<std::string> tableEntries(const std::string& path, const std::vector<std::string>& header,
                                      const std::vector<size_t>& columns)
{
    std::vector<std::string> entries;
    for (const std::vector<std::string>& row : tableRows(path, header)) {
        // For columns {1, 2}, a row of A, B and C gives "B C". A column beyond the row's end
        // throws through at().
        std::string entry;
        for (size_t column : columns)
            entry += (entry.empty() ? "" : " ") + row.at(column);
        entries.push_back(entry);
    }
    return entries;
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Entries on one side only, each with the side that lacks it.
std::string differences(std::vector<std::string> inCode, std::vector<std::string> inReference)
{
    // Both lists are sorted because std::set_difference requires it; the parameters are copies, so
    // the caller's order is kept. Repeats count: an entry listed twice on the page but once in the
    // code is reported once as unknown to the code.
    std::sort(inCode.begin(), inCode.end());
    std::sort(inReference.begin(), inReference.end());
    std::vector<std::string> codeOnly;
    std::vector<std::string> referenceOnly;
    std::set_difference(inCode.begin(), inCode.end(), inReference.begin(), inReference.end(),
                        std::back_inserter(codeOnly));
    std::set_difference(inReference.begin(), inReference.end(), inCode.begin(), inCode.end(),
                        std::back_inserter(referenceOnly));
    std::ostringstream out;
    for (const std::string& entry : codeOnly)
        out << "  in the code, missing from the page: " << entry << "\n";
    for (const std::string& entry : referenceOnly)
        out << "  on the page, unknown to the code: " << entry << "\n";
    return out.str();
}

} // namespace

// The field count is compared as the text that fields.text() gives, so the page must write a range
// of counts in exactly that form.
TEST(ProtocolReference, ListsEveryCommandWithItsFieldCountAndNothingElse)
{
    std::vector<std::string> inCode;
    for (const CommandSignature& command : CommandDispatcher::commandSignatures())
        inCode.push_back(std::string(command.target) + " " + std::string(command.verb) + " " + command.fields.text());
    EXPECT_EQ(differences(inCode, readReference(HUD_PROTOCOL_REFERENCE).commands), "");
}

TEST(ProtocolReference, ListsEveryItemKindWithItsFieldCountAndNothingElse)
{
    std::vector<std::string> inCode;
    for (const ItemKindSignature& kind : CommandDispatcher::itemKindSignatures())
        inCode.push_back(std::string(kind.type) + " " + std::to_string(kind.fields));
    EXPECT_EQ(differences(inCode, readReference(HUD_PROTOCOL_REFERENCE).itemKinds), "");
}

TEST(ProtocolReference, ListsEveryMessageToTheClientAndNothingElse)
{
    std::vector<std::string> inCode;
    for (const ClientMessage& message : clientMessage::all)
        inCode.push_back(std::string(message.target) + " " + std::string(message.verb) + " " +
                         std::to_string(message.fields));
    EXPECT_EQ(differences(inCode, readReference(HUD_PROTOCOL_REFERENCE).messages), "");
}

// Only columns 1 and 2 are compared. The first column identifies the table through its header, but
// its cells are free to describe the window in any words.
TEST(ProtocolReference, NamesEveryWindowOfTheHudWithItsClassAndTitle)
{
    std::vector<std::string> inCode;
    for (const hudWindowNames::Name& name : hudWindowNames::all)
        inCode.push_back(std::string(name.className) + " " + name.title);
    EXPECT_EQ(differences(inCode, tableEntries(HUD_PROTOCOL_REFERENCE, {"window", "class name", "title"}, {1, 2})),
              "");
}

// The statuses as the header declares them: "GSHUD_NAME = value".
std::vector<std::string> declaredStatuses()
{
    const std::string header = readText(HUD_CLIENT_HEADER);
    const size_t begin = header.find("typedef enum gshud_status {");
    const size_t end = header.find("} gshud_status;", begin);
    std::vector<std::string> statuses;
    // If the opening marker is not in the header, begin is npos and substr throws, so a renamed
    // enum fails the test instead of giving an empty list.
    std::istringstream body(header.substr(begin, end - begin));
    std::string line;
    while (std::getline(body, line)) {
        char name[64];
        int value = 0;
        // Both conversions must succeed, which filters out the typedef line, comments and blank
        // lines. An enumerator needs an explicit number and a name of capitals and underscores to
        // be found. The width 63 leaves room for the terminating zero in name.
        if (std::sscanf(line.c_str(), " %63[A-Z_] = %d", name, &value) == 2)
            statuses.push_back(std::string(name) + " " + std::to_string(value));
    }
    return statuses;
}

// The two comparisons form a chain: header equals library, library equals page. Together they
// prove that all three agree.
TEST(ClientReference, ListsEveryStatusWithItsValueAndName)
{
    std::vector<std::string> named;
    for (const StatusName& entry : statusNames())
        named.push_back(std::string(entry.name) + " " + std::to_string(int(entry.status)));
    // gshud_status_name knows exactly the statuses the header declares...
    EXPECT_EQ(differences(declaredStatuses(), named), "");
    // ...and the client page lists exactly those.
    EXPECT_EQ(differences(named, tableEntries(HUD_CLIENT_REFERENCE, {"status", "value"}, {0, 1})), "");
}

// The fields of gshud_options as the header declares them.
std::vector<std::string> declaredOptions()
{
    const std::string header = readText(HUD_CLIENT_HEADER);
    const size_t begin = header.find("typedef struct gshud_options {");
    const size_t end = header.find("} gshud_options;", begin);
    std::string body = header.substr(begin, end - begin);
    body = body.substr(body.find('{') + 1);
    // Comments out first: they hold semicolons of their own.
    for (size_t open = body.find("/*"); open != std::string::npos; open = body.find("/*", open))
        body.erase(open, body.find("*/", open) + 2 - open);
    std::vector<std::string> fields;
    std::istringstream declarations(body);
    std::string declaration;
    // With the comments gone, each semicolon ends one declaration. What follows the last one is
    // only white space and is skipped below.
    while (std::getline(declarations, declaration, ';')) {
        const size_t last = declaration.find_last_not_of(" \t\r\n");
        if (last == std::string::npos)
            continue;
        // The field name is the last word: the search runs back from its final character to a
        // blank, star, tab or newline. "const char *name" gives "name". Without any separator npos
        // + 1 wraps to 0, which takes the text from its start.
        const size_t first = declaration.find_last_of(" *\t\n", last) + 1;
        fields.push_back(declaration.substr(first, last + 1 - first));
    }
    return fields;
}

// "30000", "4 MiB", "0", "NULL" as a number; -1 when it reads as none of them.
long long documentedDefault(const std::string& text)
{
    if (text == "NULL")
        return 0;
    char unit[8] = "";
    long long value = 0;
    // The number of conversions tells the forms apart: "30000" reads one, "4 MiB" reads two and
    // becomes 4 << 20 = 4194304. Another unit, or text without a leading number, falls through to
    // -1, which matches no default of zero or more.
    const int read = std::sscanf(text.c_str(), "%lld %7s", &value, unit);
    if (read == 1)
        return value;
    if (read == 2 && std::string(unit) == "MiB")
        return value << 20;
    return -1;
}

TEST(ClientReference, ListsEveryOptionWithTheDefaultTheLibraryUses)
{
    EXPECT_EQ(differences(declaredOptions(), tableEntries(HUD_CLIENT_REFERENCE, {"field", "default"}, {0})), "");
    const std::vector<std::vector<std::string>> rows = tableRows(HUD_CLIENT_REFERENCE, {"field", "default"});

    // gshud_options_init zero-fills; a zero the library reads as its default is named here.
    const std::vector<std::pair<std::string, long long>> meaningOfZero = {
        {"connect_timeout_ms", clientDefaults::connectTimeoutMs},
        {"queue_limit_bytes", static_cast<long long>(clientDefaults::queueLimitBytes)},
    };
    for (const std::vector<std::string>& row : rows) {
        // A field that meaningOfZero does not name must be documented as 0 or NULL, since both
        // read as zero. A new option whose zero stands for something else therefore needs an entry
        // in that list.
        long long expected = 0;
        for (const auto& [field, value] : meaningOfZero)
            if (row.at(0) == field)
                expected = value;
        EXPECT_EQ(documentedDefault(row.at(1)), expected) << row.at(0) << ": the page says " << row.at(1);
    }
}
