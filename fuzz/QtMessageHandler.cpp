// Every target passes Qt's own messages through the programs' handler, as the programs do: a
// reader's input can make Qt warn once per byte, which would otherwise bury the fuzzer's own
// output, and a check of what the programs print holds here too.

#include "QtMessages.h"

namespace {

const bool installed = (Files::InstallQtMessageHandler(), true);

} // namespace
