// z9mode.exe: prints the primary display's current mode as WxHxBPP@HZ, and
// with --list every mode it lists, one a line. The launcher scenarios read
// the display through it after a run on the native build.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void Print(const DEVMODEA& mode) {
  std::printf("%lux%lux%lu@%lu\n", mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
              mode.dmDisplayFrequency);
}

}  // namespace

int main(int argc, char** argv) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) Print(mode);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: z9mode [--list]\n");
    return 2;
  }
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    std::fprintf(stderr, "z9mode: no current display mode\n");
    return 1;
  }
  Print(mode);
  return 0;
}
