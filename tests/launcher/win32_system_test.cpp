// Version, local time, environment and Sleep.
#include <cstring>
#include <string>

#include "temp_world.h"
#include "win32/win32.h"

namespace z9test {
namespace {

// Checks the Win32 version, environment and local time calls against values steered through
// process environment variables. Each test sets a variable and then calls the function, and later
// steps change it again and expect the next call to follow. The order of steps inside a test
// therefore matters: a variable or record size set early still holds for the calls below it.
class Win32System : public TempWorld {};

TEST_F(Win32System, ReportsWindows2000ProfessionalByDefaultInBothRecordSizes) {
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
  EXPECT_EQ(extended.dwMajorVersion, 5u);
  EXPECT_EQ(extended.dwMinorVersion, 0u);
  EXPECT_EQ(extended.dwBuildNumber, 2195u);
  EXPECT_EQ(extended.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(extended.wSuiteMask, 0);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOA basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  ASSERT_TRUE(GetVersionExA(&basic));
  EXPECT_EQ(basic.dwBuildNumber, 2195u);
  // The size field tells the call which record it was given. Only 148 (basic) and 156 (extended)
  // are real ANSI sizes, so 100 fits neither.
  basic.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&basic));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Win32System, VersionIsConfigurable) {
  setenv("Z9_OS_VERSION", "5.0.2195", 1);
  // Hexadecimal text is accepted here: 0x80 is the datacenter suite bit, and product 3 is the
  // server type.
  setenv("Z9_OS_SUITE", "0x80", 1);
  setenv("Z9_OS_PRODUCT", "3", 1);
  setenv("Z9_OS_CSD", "Service Pack 4", 1);
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
  EXPECT_EQ(info.wSuiteMask, VER_SUITE_DATACENTER);
  EXPECT_EQ(info.wProductType, VER_NT_SERVER);
  EXPECT_STREQ(info.szCSDVersion, "Service Pack 4");
  setenv("Z9_OS_EXTENDED", "no", 1);
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
  // The same buffer passes once it claims the basic size, and that size stays in force for the
  // calls below.
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  EXPECT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
  setenv("Z9_OS_PLATFORM", "windows", 1);
  setenv("Z9_OS_VERSION", "4.10", 1);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwMinorVersion, 10u);
  // This word makes the call itself fail, even with the basic size that succeeded just before.
  setenv("Z9_OS_VERSION", "unavailable", 1);
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
}

TEST_F(Win32System, EnvironmentNamesMatchWithoutRegardToCase) {
  setenv("Z9_Test_Variable", "value one", 1);
  char buffer[32];
  EXPECT_EQ(GetEnvironmentVariableA("z9_TEST_variable", buffer, sizeof buffer), 9u);
  EXPECT_STREQ(buffer, "value one");
  // Nine bytes hold the text but not its terminator, so the result is 9 + 1. On success the
  // terminator is not counted.
  EXPECT_EQ(GetEnvironmentVariableA("Z9_TEST_VARIABLE", buffer, 9), 10u);  // size needed
  EXPECT_EQ(GetEnvironmentVariableA("Z9_ABSENT", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  // SystemDrive is always there.
  EXPECT_EQ(GetEnvironmentVariableA("systemdrive", buffer, sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "C:");
  setenv("SYSTEMDRIVE", "D:", 1);
  EXPECT_EQ(GetEnvironmentVariableA("systemdrive", buffer, sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "D:");
  // Setting a variable replaces the one of another case.
  ASSERT_TRUE(SetEnvironmentVariableA("z9_test_VARIABLE", "two"));
  EXPECT_STREQ(getenv("Z9_Test_Variable"), "two");
  // A null value deletes the variable, whatever case it was stored under.
  ASSERT_TRUE(SetEnvironmentVariableA("Z9_TEST_VARIABLE", nullptr));
  EXPECT_EQ(getenv("Z9_Test_Variable"), nullptr);
}

TEST_F(Win32System, LocalTimeCanBeFixed) {
  setenv("Z9_LOCAL_TIME", "2003-03-07 09:05:03", 1);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2003);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 7);
  // Days count from Sunday as 0. The text holds no weekday, so it has to be derived from the date.
  EXPECT_EQ(now.wDayOfWeek, 5);  // a Friday
  EXPECT_EQ(now.wHour, 9);
  EXPECT_EQ(now.wMinute, 5);
  EXPECT_EQ(now.wSecond, 3);
  // Without the variable the year comes from a running clock, so only a lower bound can be tested.
  unsetenv("Z9_LOCAL_TIME");
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

}  // namespace
}  // namespace z9test
