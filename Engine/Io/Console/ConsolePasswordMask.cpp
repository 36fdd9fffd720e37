#include <algorithm>
#include <cstdint>

#include "Engine/Io/Console/ConsoleNames.h"
#include "Engine/Io/Console/OldConsole.h"

namespace kesk::orn2::io {

using consolenames::equalsNoCase;
using consolenames::isStreamSpace;

namespace {

struct SecretArgument {
    const char* command;
    int32_t token;
};

// The commands whose arguments carry a password, also reached through the "set" form of a property.
constexpr SecretArgument c_secretArguments[] = {
    {"admin.enableRemoteConsole", 1},     {"admin.enableRemoteAdmin", 0},
    {"game.serverPassword", 0},           {"game.setServerPassword", 0},
    {"game.serverReservedPassword", 0},   {"game.setServerReservedPassword", 0},
};

constexpr std::string_view c_mask = "****";

struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// The first word, as the interpreter finds it.
Span firstWord(std::string_view line) {
    Span word;
    while (word.begin < line.size() && isStreamSpace(line[word.begin])) ++word.begin;
    word.end = word.begin;
    while (word.end < line.size() && !isStreamSpace(line[word.end])) ++word.end;
    return word;
}

// The token that begins at or after `pos`, as the interpreter splits it; the span keeps its quotes. Empty at the
// end of the line.
Span nextToken(std::string_view line, size_t pos) {
    while (pos < line.size() && isStreamSpace(line[pos])) ++pos;
    Span token{pos, pos};
    bool quoting = false;
    while (token.end < line.size()) {
        const char c = line[token.end];
        if (!quoting && (c == ' ' || c == '\t')) break;
        ++token.end;
        if (c == '"') {
            if (quoting) break;
            quoting = true;
        }
    }
    return token;
}

// The span of the password argument when the line's command takes one and the line gives it.
bool findPassword(std::string_view line, Span& secret) {
    const Span word = firstWord(line);
    const std::string_view command = line.substr(word.begin, word.end - word.begin);
    int32_t index = -1;
    for (const SecretArgument& s : c_secretArguments)
        if (equalsNoCase(command, s.command)) index = s.token;
    if (index < 0) return false;
    size_t pos = word.end;
    for (int32_t count = 0;; ++count) {
        const Span token = nextToken(line, pos);
        if (token.begin == token.end) return false;
        if (count == index) {
            secret = token;
            return true;
        }
        pos = token.end;
    }
}

std::string replaced(std::string_view line, Span span) {
    std::string masked(line.substr(0, span.begin));
    masked += c_mask;
    masked += line.substr(span.end);
    return masked;
}

}  // namespace

std::string expandAliasLine(std::string_view aliasText, std::string_view line, size_t restOffset) {
    std::string expanded(aliasText);
    if (line.size() > restOffset) {
        // The character right after the word, normally the separating blank, is dropped.
        expanded += ' ';
        if (restOffset + 1 < line.size()) expanded += line.substr(restOffset + 1, c_aliasRestLength);
    }
    return expanded;
}

std::string maskConsolePasswords(std::string_view line) {
    Span secret;
    return findPassword(line, secret) ? replaced(line, secret) : std::string(line);
}

std::string OldConsole::maskPasswords(std::string_view line) const {
    Span secret;
    if (findPassword(line, secret)) return replaced(line, secret);
    const Span word = firstWord(line);
    if (word.begin == word.end) return std::string(line);
    const std::string_view first = line.substr(word.begin, word.end - word.begin);

    if (equalsNoCase(first, "alias")) {
        // A definition shows the text it stores: the password inside it is hidden within the quotes.
        const Span name = nextToken(line, word.end);
        const Span text = nextToken(line, name.end);
        if (text.begin == text.end) return std::string(line);
        const size_t open = line[text.begin] == '"' ? 1 : 0;
        const size_t close = (open && text.end - text.begin > 1 && line[text.end - 1] == '"') ? 1 : 0;
        const Span inner{text.begin + open, text.end - close};
        if (!findPassword(line.substr(inner.begin, inner.end - inner.begin), secret)) return std::string(line);
        return replaced(line, Span{inner.begin + secret.begin, inner.begin + secret.end});
    }

    // A line that names an alias runs as the alias's text followed by the rest of the line; only the part of
    // the password that this line gives is its to hide.
    const auto alias = m_aliases.find(first);
    if (alias == m_aliases.end()) return std::string(line);
    const std::string expanded = expandAliasLine(alias->second, line, word.end);
    if (!findPassword(expanded, secret)) return std::string(line);
    const size_t restInExpanded = alias->second.size() + 1;
    if (secret.end <= restInExpanded) return std::string(line);
    const size_t begin = word.end + 1 + (std::max(secret.begin, restInExpanded) - restInExpanded);
    // Scanned again on the line itself, so a token that the expansion cut short is hidden whole.
    const Span token = nextToken(line, begin);
    return replaced(line, Span{begin, std::max(begin, token.end)});
}

}  // namespace kesk::orn2::io
