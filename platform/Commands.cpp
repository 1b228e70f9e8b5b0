/*
 * Both functions share one handler, held empty until installed.
 */
#include "platform/Commands.h"

namespace {

CommandSink& Sink()
{
    // Constructed on first use, so static initialisers elsewhere can already install one.
    static CommandSink sink;
    return sink;
}

} // namespace

CommandSink SetMainWindowCommandSink(CommandSink sink)
{
    CommandSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

bool SendCommandToMainWindow(int id, const void* param)
{
    if (!Sink())
        return false;
    Sink()(id, param);
    return true;
}
