// The bracket tokenizer with up to four bracket pairs, separators and a text
// from the input. Checks: tokens are never empty, they appear in the text in
// order without overlapping, and with no pairs the tokenizer splits exactly
// as a plain split at the separators does.
#include <cstdint>
#include <string>

#include "FuzzBytes.h"
#include "core/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes input(data, size);
    BracketTokenizer tokenizer;
    const int pairs = input.byte() % 5;
    for (int i = 0; i < pairs; ++i) {
        const std::string open = input.piece(4);
        const std::string close = input.piece(4);
        tokenizer.addBracketPair(open, close, input.byte() & 1);
    }
    const std::string separators = input.piece(4);
    const std::string text = input.rest();

    const Array<std::string> tokens = tokenizer.tokenize(text, separators);
    size_t cursor = 0;
    for (const std::string& token : tokens) {
        if (token.empty())
            fuzzFailure("empty token");
        const size_t at = text.find(token, cursor);
        if (at == std::string::npos)
            fuzzFailure("token not found in order in the text");
        cursor = at + token.size();
    }

    if (pairs == 0 && !separators.empty()) {
        const Array<std::string> plain = splitByChars(text, separators);
        if (plain.count() != tokens.count())
            fuzzFailure("without brackets the token count differs from a plain split");
        for (int i = 0; i < plain.count(); ++i)
            if (plain.at(i) != tokens.at(i))
                fuzzFailure("without brackets a token differs from a plain split");
    }
    return 0;
}
