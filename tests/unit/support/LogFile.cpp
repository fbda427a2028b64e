/*
 * Reads a log file byte for byte and checks line prefixes, so tests can judge line ends and time
 * stamps exactly.
 */
#include "support/LogFile.h"

#include <fstream>
#include <regex>
#include <sstream>

std::vector<std::string> readLogLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool startsWithTimeStamp(const std::string& line)
{
    static const std::regex stamp(R"(\d{4}/(0[1-9]|1[0-2])/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}: )");
    // The date takes 10 characters, the space 1, the time 12 and ": " 2, which makes 25.
    return line.size() >= 25 && std::regex_match(line.substr(0, 25), stamp);
}
