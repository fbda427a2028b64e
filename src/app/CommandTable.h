#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How many fields may follow a command's verb.
struct FieldCount {
    size_t least = 0;
    size_t most = 0;

    constexpr bool admits(size_t count) const { return count >= least && count <= most; }
    // "2", "1+" or "any": how the protocol reference writes a count.
    std::string text() const;
};

constexpr FieldCount exactly(size_t count) { return {count, count}; }
constexpr FieldCount atLeast(size_t count) { return {count, SIZE_MAX}; }
constexpr FieldCount anyFields() { return atLeast(0); }

// One command as the client writes it: the target, the verb and how many
// fields follow the verb. A process target has no verb; its one argument is
// the rest of the line.
struct CommandSignature {
    std::string_view target;
    std::string_view verb;
    FieldCount fields;
};

// One kind of item "new" can make; the count includes the type name.
struct ItemKindSignature {
    std::string_view type;
    size_t fields;
};
