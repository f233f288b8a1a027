// Z9INST32.EXE, the sample driver installer as a Win32 console program. It
// does what launcher/sample/Z9INST32.EXE does over the Linux stand-in:
// runs in the folder it is started in, switches the display to another mode
// as a driver installation does, and on failure leaves z9inst.err there.
//   Z9INST_MODE    the mode it switches to, WxHxBPP@HZ (default 640x480x8@60)
//   Z9INST_RESULT  "fail" leaves z9inst.err and exits with 1
// Exit codes: 0 installed, 1 failed.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool ParseMode(const char* text, DEVMODEA* mode) {
  unsigned width = 0, height = 0, bpp = 0, hz = 0;
  char end = 0;
  if (std::sscanf(text, "%ux%ux%u@%u%c", &width, &height, &bpp, &hz, &end) != 4) return false;
  *mode = DEVMODEA{};
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmPelsWidth = width;
  mode->dmPelsHeight = height;
  mode->dmBitsPerPel = bpp;
  mode->dmDisplayFrequency = hz;
  mode->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  return true;
}

}  // namespace

int main() {
  char folder[MAX_PATH + 1] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  std::printf("Z9INST32: installing the z9tarvex display driver from %s\n", folder);
  DeleteFileA("z9inst.err");

  char text[64] = "640x480x8@60";
  const DWORD length = GetEnvironmentVariableA("Z9INST_MODE", text, sizeof text);
  if (length == 0 || length >= sizeof text) std::strcpy(text, "640x480x8@60");
  DEVMODEA mode;
  if (!ParseMode(text, &mode)) {
    std::printf("Z9INST32: not a mode: %s\n", text);
    return 1;
  }
  const LONG change = ChangeDisplaySettingsA(&mode, CDS_UPDATEREGISTRY);
  if (change != DISP_CHANGE_SUCCESSFUL && change != DISP_CHANGE_RESTART) {
    std::printf("Z9INST32: the display refused %s (%ld)\n", text, static_cast<long>(change));
  } else {
    std::printf("Z9INST32: display switched to %s\n", text);
  }

  char result[16] = "";
  const DWORD resultLength = GetEnvironmentVariableA("Z9INST_RESULT", result, sizeof result);
  if (resultLength > 0 && resultLength < sizeof result && std::strcmp(result, "fail") == 0) {
    if (FILE* error = std::fopen("z9inst.err", "w")) {
      std::fputs("Z9INST32: installation failed\n", error);
      std::fclose(error);
    }
    std::printf("Z9INST32: installation failed; see z9inst.err\n");
    return 1;
  }
  std::printf("Z9INST32: done\n");
  return 0;
}
