/*
 * Sets the calling thread's execution state: hold keeps system and display awake, release clears
 * both requirements.
 */
#include "host/keep_awake_win32.h"

#include <windows.h>

namespace kuvel::host {

void ExecutionStateKeepAwake::hold() { ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED); }

void ExecutionStateKeepAwake::release() { ::SetThreadExecutionState(ES_CONTINUOUS); }

} // namespace kuvel::host
