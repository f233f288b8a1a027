// Folders, enumeration, copies, attributes, temporary names, free space.
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "temp_world.h"
#include "win32/win32.h"

namespace z9test {
namespace {

// Host files are prepared and checked through the world's helpers with names such as "c/f", while
// the calls under test use "C:\\f".
class Win32Files : public TempWorld {};

// Returns the names in the order the search delivers them, so the expected lists below also fix
// that order. A search that cannot start gives an empty list and leaves the error code for the
// caller.
std::vector<std::string> Enumerate(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(entry.cFileName);
  } while (FindNextFileA(search, &entry));
  // Tells a normal end from a search that broke off. It is read before FindClose, which could set
  // another code.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(search));
  return names;
}

TEST_F(Win32Files, CreatesAndRemovesFolders) {
  EXPECT_TRUE(CreateDirectoryA("C:\\New Folder", nullptr));
  EXPECT_TRUE(Exists("c/New Folder"));
  EXPECT_FALSE(CreateDirectoryA("C:\\new folder", nullptr));  // same name, other case
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\missing\\child", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  WriteFile("c/New Folder/f", "x");
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // The folder must be empty from here on, so that the next refusal can only come from its being
  // the current directory.
  ASSERT_TRUE(DeleteFileA("C:\\New Folder\\f"));
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\New Folder"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));  // in use as the current directory
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  // Other case and a trailing backslash must still lead to the same folder.
  EXPECT_TRUE(RemoveDirectoryA("C:\\NEW FOLDER\\"));
  EXPECT_FALSE(Exists("c/New Folder"));
  // New folders leave room for an 8.3 name below them.
  EXPECT_FALSE(CreateDirectoryA(("C:\\" + std::string(246, 'a')).c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  // The limit counts the whole path: "C:\" and 245 letters make 248 characters, the longest
  // accepted, while 246 letters make 249.
  EXPECT_TRUE(CreateDirectoryA(("C:\\" + std::string(245, 'a')).c_str(), nullptr));
}

TEST_F(Win32Files, EnumeratesWithDotsBelowTheRootAndWildcards) {
  MakeFolder("c/dir/sub");
  WriteFile("c/dir/b.TXT", "12345");
  WriteFile("c/dir/a.txt", "");
  WriteFile("c/dir/noext", "");
  WriteFile("c/dir/back\\slash", "");  // no Win32 name: not listed
  // "*.*" also matches names without a dot, such as noext and sub. b.TXT was written before a.txt,
  // so the expected order is not the order of creation.
  EXPECT_EQ(Enumerate("C:\\dir\\*.*"), (std::vector<std::string>{".", "..", "a.txt", "b.TXT", "noext", "sub"}));
  EXPECT_EQ(Enumerate("C:\\dir\\*.txt"), (std::vector<std::string>{"a.txt", "b.TXT"}));
  // "?" stands for one character here, and matching ignores case, so b.TXT fits a lower-case
  // pattern.
  EXPECT_EQ(Enumerate("C:\\dir\\?.t*"), (std::vector<std::string>{"a.txt", "b.TXT"}));
  EXPECT_EQ(Enumerate("C:\\dir\\sub\\*.*"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(Enumerate("C:\\*.*"), (std::vector<std::string>{"dir"}));  // a root has no dot entries

  WIN32_FIND_DATAA entry;
  // A pattern without wildcards looks up one name, again without regard to case; the size is that
  // of "12345".
  HANDLE search = FindFirstFileA("C:\\dir\\b.txt", &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(entry.nFileSizeLow, 5u);
  EXPECT_EQ(entry.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindClose(search));  // a closed handle is refused
  // The error code tells the two failures apart: the folder exists but nothing matches, or the
  // folder itself is missing.
  EXPECT_EQ(FindFirstFileA("C:\\dir\\*.none", &entry), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("C:\\nodir\\*.*", &entry), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Win32Files, CopyKeepsReadOnlyAndReadOnlyFilesResistDeletion) {
  // The explicit length 8 is needed because the content starts with a zero byte, which would
  // otherwise end the string at once. Mode 0444 is what appears as the read-only attribute.
  WriteFile("d/cd.bin", std::string("\0\x01\xff data", 8), 0444);
  ASSERT_TRUE(CopyFileA("D:\\cd.bin", "C:\\copy.bin", FALSE));
  EXPECT_EQ(ReadFile("c/copy.bin"), std::string("\0\x01\xff data", 8));
  EXPECT_EQ(GetFileAttributesA("C:\\copy.bin"), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyFileA("D:\\cd.bin", "C:\\copy.bin", FALSE));  // over a read-only file
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\copy.bin"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA("C:\\copy.bin", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\copy.bin"), FILE_ATTRIBUTE_NORMAL);
  // The copy is writable again by now, so this refusal comes from the TRUE argument, which forbids
  // replacing a file, and not from the attribute.
  EXPECT_FALSE(CopyFileA("D:\\cd.bin", "C:\\copy.bin", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(DeleteFileA("C:\\COPY.BIN"));
  EXPECT_FALSE(Exists("c/copy.bin"));
  EXPECT_FALSE(DeleteFileA("C:\\copy.bin"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA("D:\\absent", "C:\\x", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("D:\\"), FILE_ATTRIBUTE_DIRECTORY);
  // Host-only permission bits stay behind.
  WriteFile("d/tool", "#!/bin/sh\n", 04755);
  ASSERT_TRUE(CopyFileA("D:\\tool", "C:\\tool", FALSE));
  struct stat st;
  ASSERT_EQ(stat(Host("c/tool").c_str(), &st), 0);
  // The source has mode 04755: the set-user-ID bit is dropped, and the ordinary permissions 0755
  // are kept.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(Win32Files, OpenForNoAccessTellsWhetherAFileExists) {
  WriteFile("c/present", "x", 0444);
  MakeFolder("c/folder");
  // Access 0 asks for neither reading nor writing, so a read-only file opens too.
  HANDLE file = CreateFileA("C:\\present", 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  // The handle is gone after the first close, so a second close must report failure.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(CreateFileA("C:\\absent", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Folders need backup semantics; read-only files refuse writers.
  EXPECT_EQ(CreateFileA("C:\\folder", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA("C:\\present", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // CREATE_NEW requires that the name is free, and the file must exist on the host afterwards.
  file = CreateFileA("C:\\made", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(Exists("c/made"));
}

TEST_F(Win32Files, TemporaryNamesAreUniqueFilesFromThreeCharactersOfThePrefix) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[MAX_PATH];
    // Number 0 asks the call to choose one and create the file. The prefix is cut to "JWT", so its
    // trailing backslash never reaches the name.
    const UINT number = GetTempFileNameA("C:\\", "JWTEMP\\", 0, name);
    ASSERT_NE(number, 0u);
    char expected[MAX_PATH];
    // The returned number appears in the name as upper-case hexadecimal without padding.
    std::snprintf(expected, sizeof expected, "C:\\JWT%X.TMP", number);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(GetFileAttributesA(name), FILE_ATTRIBUTE_NORMAL);  // the file exists, empty
    names.insert(name);
  }
  // The files stay in place between calls, so a repeated name would make the set smaller than 20.
  EXPECT_EQ(names.size(), 20u);
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA("C:\\", "AB", 0x1234, name), 0x1234u);  // given number: no file made
  EXPECT_STREQ(name, "C:\\AB1234.TMP");
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
  // A missing folder, like a drive without one, is reported by the result 0.
  EXPECT_EQ(GetTempFileNameA("C:\\absent\\", "JWT", 0, name), 0u);
  EXPECT_EQ(GetTempFileNameA("E:\\", "JWT", 0, name), 0u);
}

// The C runtime's text mode, as on the platform: what the launcher's log
// holds and how it reads the version file.
TEST_F(Win32Files, TextModeWritesCrLfAndReadsUpToCtrlZ) {
  struct Case {
    const char* mode;
    std::string written;  // through the stream
    std::string bytes;    // in the file
  } writes[] = {
      {"w", "a\nb\n", "a\r\nb\r\n"},
      {"wt", "\n\n", "\r\n\r\n"},
      {"wb", "a\nb\n", "a\nb\n"},
  };
  for (const Case& c : writes) {
    FILE* f = CrtOpenFile("C:\\out.txt", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    std::fwrite(c.written.data(), 1, c.written.size(), f);
    std::fclose(f);
    EXPECT_EQ(ReadFile("c/out.txt"), c.bytes) << c.mode;
  }
  FILE* log = CrtOpenFile("C:\\out.txt", "a+");
  ASSERT_NE(log, nullptr);
  std::fputs("c\n", log);
  std::fclose(log);
  EXPECT_EQ(ReadFile("c/out.txt"), "a\nb\nc\r\n");

  Case reads[] = {
      {"r", "x\ny\rz", std::string("x\r\ny\rz") + '\x1a' + "Q\r\n"},
      {"r", "\r", "\r"},
      {"rb", std::string("x\r\n") + '\x1a' + "Q", std::string("x\r\n") + '\x1a' + "Q"},
  };
  for (const Case& c : reads) {
    WriteFile("c/in.txt", c.bytes);
    FILE* f = CrtOpenFile("C:\\in.txt", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    std::string got;
    for (int ch = std::getc(f); ch != EOF; ch = std::getc(f)) got += static_cast<char>(ch);
    std::fclose(f);
    EXPECT_EQ(got, c.written) << c.mode << " " << c.bytes.size();
  }
}

TEST_F(Win32Files, FreeSpaceComesFromTheHostOrTheConfiguration) {
  DWORD sectors = 0, sectorBytes = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &sectorBytes, &freeClusters, &total));
  // Free space on the host varies, so only the cluster size is checked here.
  EXPECT_GT(uint64_t{sectors} * sectorBytes, 0u);
  const struct {
    const char* configured;
    // The product must equal the configured number exactly, even for the odd 1999999. Only the
    // last case is capped: 1099511627776000 bytes in clusters of 4096 would need more clusters
    // than 32 bits can count.
    uint64_t reported;  // what the three values multiply to
  } cases[] = {
      {"2000000", 2000000},
      {"1999999", 1999999},
      {"0", 0},
      {"17179869184", 17179869184ull},  // 16 GB: overflows a 32-bit product
      {"1099511627776000", 4096ull * 0xFFFFFFFFu},  // clusters capped at 32 bits
  };
  for (const auto& c : cases) {
    // The variable is set between calls, so its value has to be read anew each time.
    setenv("Z9_DRIVE_C_FREE", c.configured, 1);
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &sectorBytes, &freeClusters, &total)) << c.configured;
    // Widening the first factor keeps the product in 64 bits; in 32 bits 17179869184, which is 2
    // to the power 34, would wrap to 0.
    EXPECT_EQ(uint64_t{sectors} * sectorBytes * freeClusters, c.reported) << c.configured;
  }
  // Text that is no number makes the call fail; it does not fall back to the space on the host.
  setenv("Z9_DRIVE_C_FREE", "lots", 1);
  EXPECT_FALSE(GetDiskFreeSpaceA("C:\\", &sectors, &sectorBytes, &freeClusters, &total));
  EXPECT_FALSE(GetDiskFreeSpaceA("E:\\", &sectors, &sectorBytes, &freeClusters, &total));
}

TEST_F(Win32Files, SystemDirectoryIsConfigurableAndObeysTheBufferSize) {
  char buffer[MAX_PATH];
  // On success the result is the length without the terminator: 17 characters here.
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "C:\\WINNT\\system32");
  // When the buffer is too small the result is the size needed, terminator included: 17 + 1 = 18.
  // A caller can therefore detect this by a result larger than its buffer.
  EXPECT_EQ(GetSystemDirectoryA(buffer, 17), 18u);  // no room for the terminator
  setenv("Z9_SYSTEM_DIRECTORY", "D:\\WINDOWS\\System32", 1);
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 19u);
  EXPECT_STREQ(buffer, "D:\\WINDOWS\\System32");
}

}  // namespace
}  // namespace z9test
