/*
 * Turns the tables of a Markdown file and the program's own signature lists into the same kind of
 * plain strings and compares the two. readReference walks the file line by line, lets each table's
 * header choose the destination list, and converts the rows below it. differences then reports the
 * entries that one side lacks, so an empty report means agreement. Spacing inside an entry
 * matters, because entries are compared as whole strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandDispatcher.h"
#include "core/ClientMessages.h"

// docs/protocol.md is what tracker developers implement from. Its tables of
// commands, item kinds and messages must list exactly what the program does:
// each row here is one entry, and an entry found on one side only fails.
namespace {

// Strips spaces, tabs, backticks and double quotes from both ends only, so "`a b`" gives "a b"
// with its inner space intact.
std::string trimmed(std::string cell)
{
    const auto keep = [](char c) { return c != ' ' && c != '`' && c != '"' && c != '\t'; };
    const auto first = std::find_if(cell.begin(), cell.end(), keep);
    const auto last = std::find_if(cell.rbegin(), cell.rend(), keep).base();
    // In a cell with nothing to keep, the forward search ends at end() and the backward one at
    // begin(). The check keeps that inverted range from reaching the string constructor.
    return first < last ? std::string(first, last) : std::string();
}

// The cells of a table row; "\|" inside a cell is a literal bar.
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> result;
    std::string cell;
    // Starts at 1 to skip the opening bar. A cell is stored only when its closing bar is met, so
    // "| a | b |" gives "a" and "b", and text after the last bar is dropped.
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            // Steps over the escaped bar, which would otherwise end the cell on the next round.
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
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The rows of the reference's tables, by the header that names their kind.
struct Reference {
    std::vector<std::string> commands; // "target verb fields"
    std::vector<std::string> itemKinds; // "type fields"
    std::vector<std::string> messages; // "target verb fields"
};

Reference readReference(const std::string& path)
{
    std::ifstream file(path);
    // This failure does not stop the test. An unreadable file yields an empty reference, so the
    // comparison goes on to list the program's entries as missing.
    EXPECT_TRUE(file) << "cannot read " << path;
    Reference reference;
    // Null means that the current line belongs to no recognised table.
    std::vector<std::string>* rows = nullptr;
    enum class Shape { TargetVerbFields, Process, Kind } shape = Shape::TargetVerbFields;
    std::string line;
    bool header = true;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line that does not start with a bar ends the table, so the next row that does is taken
        // as a header.
        if (line.empty() || line[0] != '|') {
            rows = nullptr;
            header = true;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        // Headers match regardless of case. An unrecognised one leaves rows null, and the whole
        // table below it is then skipped.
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
            continue;
        }
        // The "---" check drops the separator row under the header, and would also drop a data row
        // containing three dashes.
        if (!rows || line.find("---") != std::string::npos)
            continue;
        switch (shape) {
        case Shape::TargetVerbFields:
            // at() throws on a row with too few cells, so a malformed row cannot slip through as a
            // shortened entry.
            rows->push_back(row.at(0) + " " + row.at(1) + " " + row.at(2));
            break;
        case Shape::Process:
            // This table has no verb or field column. The two spaces enclose an empty verb and the
            // count is fixed at 1, which matches what the test builds for a command with an empty
            // verb and one field.
            rows->push_back(row.at(0) + "  1");
            break;
        case Shape::Kind:
            rows->push_back(row.at(0) + " " + row.at(1));
            break;
        }
    }
    return reference;
}

// Entries on one side only, each with the side that lacks it.
std::string differences(std::vector<std::string> inCode, std::vector<std::string> inReference)
{
    // std::set_difference needs sorted input, and taking the lists by value leaves the caller's
    // order alone. Repeats count: an entry listed twice on one side and once on the other is
    // reported once.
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
        out << "  in the program, missing from docs/protocol.md: " << entry << "\n";
    for (const std::string& entry : referenceOnly)
        out << "  in docs/protocol.md, unknown to the program: " << entry << "\n";
    return out.str();
}

} // namespace

TEST(ProtocolReference, ListsEveryCommandWithItsFieldCountAndNothingElse)
{
    // The field count is used as the text the signature gives, so the table has to spell it the
    // same way.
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
    // Built in the same "target verb fields" form as commands, but compared with the messages
    // table, so an entry listed in the wrong table fails.
    for (const ClientMessage& message : clientMessage::all)
        inCode.push_back(std::string(message.target) + " " + std::string(message.verb) + " " +
                         std::to_string(message.fields));
    EXPECT_EQ(differences(inCode, readReference(HUD_PROTOCOL_REFERENCE).messages), "");
}
