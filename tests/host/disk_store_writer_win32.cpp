// disk_store_writer FOLDER EVENT: rewrites four keys of the disk store in rounds for ever, and
// sets the named event EVENT after the third round. The crash test ends it at some moment.
#include "host/disk_store.h"

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  kuvel::host::DiskStore store(argv[1]);
  HANDLE progress = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  for (int round = 1;; ++round) {
    for (int k = 0; k < 4; ++k)
      store.set("key" + std::to_string(k), std::string(64 * 1024 + k * 7 + round, static_cast<char>('a' + round % 26)));
    if (round == 3) ::SetEvent(progress);
  }
}
