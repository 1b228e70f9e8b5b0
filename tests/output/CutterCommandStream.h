#pragma once
// What a cutter received, judged as commands.

#include <string>

// Whether the stream is nothing but whole commands (capital letters, numbers with commas, a
// semicolon) and separating spaces.
inline bool WholeCommands(const std::string& stream)
{
    size_t i = 0;
    while (i < stream.size()) {
        if (stream[i] == ' ') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < stream.size() && stream[i] >= 'A' && stream[i] <= 'Z')
            ++i;
        if (i == start)
            return false;
        while (i < stream.size()
            && ((stream[i] >= '0' && stream[i] <= '9') || stream[i] == ',' || stream[i] == '-'))
            ++i;
        if (i == stream.size() || stream[i] != ';')
            return false;
        ++i;
    }
    return true;
}
