// Leaks on purpose, in code of our own, linked with the game's LeakSanitizer suppressions: the
// sanitizer build's test expects the leak reported, so that no suppression hides our leaks.

#include <cstdio>

namespace {

__attribute__((noinline)) char* makeBuffer() { return new char[48]; }

}  // namespace

int main() {
  char* volatile buffer = makeBuffer();
  buffer[0] = 'x';
  std::printf("leak probe: dropping a buffer of 48 bytes\n");
  buffer = nullptr;
  return 0;
}
