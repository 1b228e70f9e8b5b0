#pragma once
// What a cutter received, judged as commands.

#include <unistd.h>

#include <string>

#include "platform/PseudoTerminal.h"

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

// Everything the cutter got once the port is closed: a mark written after the port's bytes
// arrives after them.
inline std::string ReceivedBeforeMark(PseudoTerminal& pty)
{
    if (::write(pty.Slave(), "#", 1) != 1)
        return {};
    std::string received;
    for (;;) {
        std::string more = pty.WaitFor(received.size() + 1);
        if (more.size() == received.size())
            return "(the mark never came)";
        received = std::move(more);
        if (received.back() == '#')
            return received.substr(0, received.size() - 1);
    }
}
