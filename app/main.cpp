// trellion: the one executable. Dispatches to the command line or, later, the wizard.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("trellion " TRELLION_VERSION_TEXT);
    return 0;
  }
  std::fputs("trellion: the command line is not built yet\n", stderr);
  return 2;
}
