// pilvane-cli clear: the two clear commands without their buttons.
#include "CliCommon.h"

namespace pilvane::cli {

int RunClear(int, char**)
{
    throw UsageError("clear is not available yet");
}

} // namespace pilvane::cli
