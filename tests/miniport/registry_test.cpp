// Hardware information, registry values and gamma support.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "rig.h"

namespace z9::miniport::testing {
namespace {

// Processor 1 is the second one, so this key has the value only when the configuration includes a
// second processor.
const WCHAR kProcessorKey[] =
    u"\\Registry\\Machine\\Hardware\\Description\\System\\CentralProcessor\\1";
const WCHAR kMHz[] = u"~MHz";

// Two separate results: status is what the request returned, registryStatus is what it stored
// through the caller's pointer.
struct QueryResult {
  ULONG status;
  uint32_t registryStatus;
  uint32_t value;
};

QueryResult QueryDword(Rig& rig, const WCHAR* key, const WCHAR* name, ULONG type = 4) {
  // The seed values make an untouched field recognisable. A registryStatus still at 0xDEADBEEF was
  // never written, and a value still at 0x12345678 was left alone.
  QueryResult r{0, 0xDEADBEEF, 0x12345678};
  // The record carries pointers into r, so the request fills r directly and not through its output
  // buffer. Type 4 is REG_DWORD.
  Z9_REGISTRY_QUERY q{key,  0x20,     name, &r.value,
                      type, &r.value, 4,    reinterpret_cast<ULONG*>(&r.registryStatus)};
  r.status = rig.Send(Z9_IOCTL_QUERY_REGISTRY_DWORD, &q, sizeof q, sizeof q).status;
  return r;
}

TEST(RegistryQuery, StatusIsAlwaysWrittenAndZeroOnlyWhenTheValueExists) {
  MiniportConfig single = ConfigFor(Chip::C);
  Rig one(single);
  QueryResult absent = QueryDword(one, kProcessorKey, kMHz);
  // A missing value is no request failure: the request succeeds and only the stored status tells.
  EXPECT_EQ(absent.status, 0u);
  EXPECT_NE(absent.registryStatus, 0u);
  EXPECT_NE(absent.registryStatus, 0xDEADBEEFu);
  EXPECT_EQ(absent.value, 0x12345678u);

  MiniportConfig dual = single;
  dual.secondProcessor = true;
  Rig two(dual);
  QueryResult present = QueryDword(two, kProcessorKey, kMHz);
  EXPECT_EQ(present.status, 0u);
  EXPECT_EQ(present.registryStatus, 0u);
  EXPECT_EQ(present.value, 733u);

  // Another key, another name, a non-DWORD type: not found, status set.
  EXPECT_NE(QueryDword(two, u"\\Registry\\Machine\\Other", kMHz).registryStatus, 0u);
  EXPECT_NE(QueryDword(two, kProcessorKey, u"Identifier").registryStatus, 0u);
  // Type 1 is REG_SZ, which does not match the stored DWORD.
  EXPECT_NE(QueryDword(two, kProcessorKey, kMHz, 1).registryStatus, 0u);
  // With no key the test asks only that some status is stored, not which one.
  EXPECT_NE(QueryDword(two, nullptr, kMHz).registryStatus, 0xDEADBEEFu);

  // A short output still gets the status written.
  uint32_t status = 0;
  uint32_t value = 0;
  Z9_REGISTRY_QUERY q{
      kProcessorKey, 0x20, kMHz, &value, 4, &value, 4, reinterpret_cast<ULONG*>(&status)};
  // 16 bytes is half the 32-byte record. The status starts at zero here, so a nonzero one
  // afterwards proves it was stored although the request was refused.
  EXPECT_EQ(one.Send(Z9_IOCTL_QUERY_REGISTRY_DWORD, &q, sizeof q, 16).status,
            ULONG(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_NE(status, 0u);
}

TEST(RegistryValues, DwordsAreWrittenAndReadBackByName) {
  Rig rig(ConfigFor(Chip::B));
  const WCHAR name[] = u"NtscTvPositionX";
  struct {
    const WCHAR* name;
    uint32_t value;
  } write{name, 12};
  // The 8 bytes are a 32-bit pointer to the name followed by the value, so this layout depends on
  // 4-byte pointers.
  ASSERT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, &write, 8, 0).status, 0u);
  // Reading differs from writing: the input is the name's characters themselves, including the
  // closing zero, not a pointer to them.
  Answer read = rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, name, sizeof name, 4);
  ASSERT_EQ(read.status, 0u);
  EXPECT_EQ(read.returned, 4u);
  EXPECT_EQ(read.Dword(0), 12u);

  const WCHAR other[] = u"NtscTvPositionY";
  Answer missing = rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, other, sizeof other, 4);
  EXPECT_NE(missing.status, 0u);
  EXPECT_EQ(missing.returned, 0u);
  // A name whose zero lies past the stated input size is not read.
  EXPECT_EQ(rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, name, sizeof name - 2, 4).status,
            ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, name, sizeof name, 3).status,
            ULONG(ERROR_INSUFFICIENT_BUFFER));
  // Only the 8-byte and 1028-byte forms exist.
  uint8_t twelve[12] = {};
  // The first 8 bytes are the valid record from above, so the length is the only thing wrong.
  std::memcpy(twelve, &write, 8);
  EXPECT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, twelve, 12, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
  struct {
    const WCHAR* name;
    uint32_t value;
  } unnamed{nullptr, 1};
  EXPECT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, &unnamed, 8, 0).status,
            ULONG(ERROR_INVALID_PARAMETER));
}

TEST(HardwareInfo, DescribesTheConfiguration) {
  MiniportConfig config = ConfigFor(Chip::C);
  config.memoryBytes = 16u << 20;
  config.reservedAreaMode = 1;
  config.panel = {true, 1280, 1024, 2, 7, 8};
  config.tv = {true, TvStandard::Pal, 800};
  Rig rig(config);
  Answer a = rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156);
  ASSERT_EQ(a.status, 0u);
  EXPECT_EQ(a.Dword(0), uint32_t(ChipVariantC));
  EXPECT_EQ(a.Dword(1), 16u << 20);
  // The sum is 6. Bits 2-3 are the ones the plain rig below must have clear.
  EXPECT_EQ(a.Dword(2), 2u | 1u << 2);
  EXPECT_EQ(a.Dword(3), 166u);
  EXPECT_EQ(a.Dword(4), 7u);
  EXPECT_EQ(a.Dword(5), 2u);
  // The 800-pixel PAL width comes with 600 lines.
  EXPECT_EQ(a.Dword(6), 800u);
  EXPECT_EQ(a.Dword(7), 600u);
  EXPECT_EQ(a.Dword(10), 1280u);
  EXPECT_EQ(a.Dword(11), 1024u);
  EXPECT_EQ(a.Dword(12), 2u);
  EXPECT_EQ(a.Dword(13), 7u);
  EXPECT_EQ(a.Dword(14), 8u);
  // Two tables of 256 entries follow one another, at 15 and at 15 + 256 = 271. Unless a ramp was
  // saved, each entry repeats its index in all three channels, so 128 reads 0x808080.
  for (uint32_t i : {0u, 1u, 128u, 255u}) {
    EXPECT_EQ(a.Dword(15 + i), i * 0x010101u);
    EXPECT_EQ(a.Dword(271 + i), i * 0x010101u);
  }
  // 3156 bytes are 789 words, so 788 is the last one.
  EXPECT_EQ(a.Dword(788), 0u);

  Rig plain(ConfigFor(Chip::A));
  Answer p = plain.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156);
  EXPECT_EQ(p.Dword(2) & 0xC, 0u);
  EXPECT_EQ(p.Dword(4), 1u);
  EXPECT_EQ(p.Dword(5), 0u);
  EXPECT_EQ(p.Dword(10), 0u);
}

TEST(HardwareInfo, SavedGammaRampsReplaceTheIdentity) {
  Rig rig(ConfigFor(Chip::B));
  const WCHAR name16[] = u"GammaFor16BppModes";
  const WCHAR name32[] = u"GammaFor32BppModes";
  // A 4-byte name pointer and 256 four-byte entries make 1028 bytes.
  std::vector<uint8_t> record(1028);
  const WCHAR* pointer = name16;
  std::memcpy(record.data(), &pointer, 4);
  for (uint32_t i = 0; i < 256; ++i) {
    // Each channel follows its own curve, so swapped channels would show. Entry 200 holds 55, 200
    // and 100 from the top byte down.
    uint32_t entry = (255 - i) << 16 | i << 8 | (i / 2);
    std::memcpy(record.data() + 4 + 4 * i, &entry, 4);
  }
  ASSERT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, record.data(), 1028, 0).status, 0u);
  Answer a = rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156);
  EXPECT_EQ(a.Dword(15 + 0), 0xFF0000u);
  EXPECT_EQ(a.Dword(15 + 200), (55u << 16) | (200u << 8) | 100u);
  // Saving the 16 bpp ramp must leave the 32 bpp table as the identity.
  EXPECT_EQ(a.Dword(271 + 200), 200u * 0x010101u);
  pointer = name32;
  std::memcpy(record.data(), &pointer, 4);
  ASSERT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, record.data(), 1028, 0).status, 0u);
  EXPECT_EQ(rig.Query(Z9_IOCTL_QUERY_HARDWARE_INFO, 3156).Dword(271 + 200),
            (55u << 16) | (200u << 8) | 100u);
}

TEST(RegistryFile, ValuesSurviveARestartAndBadFilesAreReported) {
  std::string path = ::testing::TempDir() + "/z9_registry_test.txt";
  // A file left by an earlier run would let the read below succeed without the write.
  std::remove(path.c_str());
  MiniportConfig config = ConfigFor(Chip::A);
  config.registryFile = path;
  const WCHAR name[] = u"UseDDCInfo";
  {
    // This rig is gone at the end of the block, so the next one shares only the file path with it
    // and must get the value from there.
    Rig rig(config);
    struct {
      const WCHAR* name;
      uint32_t value;
    } write{name, 1};
    ASSERT_EQ(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, &write, 8, 0).status, 0u);
  }
  {
    Rig rig(config);
    Answer read = rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, name, sizeof name, 4);
    ASSERT_EQ(read.status, 0u);
    EXPECT_EQ(read.Dword(0), 1u);
  }
  {
    // The stream closes at the end of the block, which puts the text on disk before Start reads
    // it.
    std::ofstream bad(path, std::ios::trunc);
    bad << "- UseDDCInfo not-a-number\n";
  }
  FakeBoard board(config.memoryBytes);
  // These registers identify the chip and its revision. They have to agree with the configuration,
  // since Start refuses a mismatch too; this way the bad line is the only reason to fail.
  board.registers.cr[0x2D] = 0x8A, board.registers.cr[0x2E] = 0x22, board.registers.cr[0x2F] = 1;
  Miniport miniport(board, config);
  std::string error;
  EXPECT_FALSE(miniport.Start(&error));
  EXPECT_NE(error.find("malformed"), std::string::npos) << error;
  std::remove(path.c_str());
}

// A value the registry file cannot take is not kept either: the write
// fails and the value stays as it was.
TEST(RegistryFile, AWriteTheFileRefusesLeavesTheValueAsItWas) {
  MiniportConfig config = ConfigFor(Chip::A);
  // The folder does not exist, so the file cannot be created.
  config.registryFile = ::testing::TempDir() + "/no-such-folder/z9_registry.txt";
  Rig rig(config);
  const WCHAR name[] = u"UseDDCInfo";
  struct {
    const WCHAR* name;
    uint32_t value;
  } write{name, 1};
  EXPECT_NE(rig.Send(Z9_IOCTL_WRITE_REGISTRY_VALUE, &write, 8, 0).status, 0u);
  EXPECT_NE(rig.Send(Z9_IOCTL_READ_REGISTRY_DWORD, name, sizeof name, 4).status, 0u);
  // Looks past the request interface into the registry itself, to show that the failed write left
  // no entry there.
  EXPECT_EQ(rig.miniport.RegistryValues().Find(kDeviceKey, u"UseDDCInfo"), nullptr);
}

// Registry-file values are 32-bit words: one that does not fit, or a
// negative number, is a malformed line rather than a silent 0xFFFFFFFF.
TEST(RegistryFile, ValuesBeyondThirtyTwoBitsAreMalformed) {
  std::string path = ::testing::TempDir() + "/z9_registry_range_test.txt";
  MiniportConfig config = ConfigFor(Chip::A);
  config.registryFile = path;
  // The text is hexadecimal. FFFFFFFF is the largest 32-bit word and 100000000 is one more. The C
  // library's unsigned parsers accept a minus sign, so "-0" could pass as zero; the sign alone has
  // to make the line malformed.
  struct Case {
    const char* value;
    bool accepted;
  } cases[] = {
      {"FFFFFFFF", true}, {"0", true}, {"100000000", false}, {"FFFFFFFFFFFFFFFF", false},
      {"-1", false},      {"-0", false},
  };
  for (const Case& c : cases) {
    {
      // Truncating gives each case a file with a single line.
      std::ofstream file(path, std::ios::trunc);
      file << "- UseDDCInfo " << c.value << "\n";
    }
    FakeBoard board(config.memoryBytes);
    board.registers.cr[0x2D] = 0x8A, board.registers.cr[0x2E] = 0x22, board.registers.cr[0x2F] = 1;
    Miniport miniport(board, config);
    std::string error;
    EXPECT_EQ(miniport.Start(&error), c.accepted) << c.value << ": " << error;
    if (c.accepted) {
      const Registry::Data* data = miniport.RegistryValues().Find(kDeviceKey, u"UseDDCInfo");
      ASSERT_NE(data, nullptr) << c.value;
      // A DWORD is kept as one element.
      ASSERT_EQ(data->size(), 1u);
      EXPECT_EQ((*data)[0], uint32_t(std::stoull(c.value, nullptr, 16))) << c.value;
    } else {
      EXPECT_NE(error.find("malformed"), std::string::npos) << c.value << ": " << error;
    }
  }
  std::remove(path.c_str());
}

TEST(Gamma, EveryModeRecordReportsBitTenAfterEnableGammaSupport) {
  Rig rig(ConfigFor(Chip::B));
  int index = rig.FindMode(1024, 768, 32, 60);
  ASSERT_EQ(rig.SetMode(index), 0u);
  for (const auto& m : rig.miniport.Modes())
    EXPECT_EQ(m.DriverSpecificAttributeFlags & ModeGamma, 0u);
  // A mode record is 80 bytes or 20 words, and the attribute flags are the last, word 19.
  EXPECT_EQ(rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80).Dword(19) & ModeGamma, 0u);
  ASSERT_EQ(rig.Query(Z9_IOCTL_ENABLE_GAMMA_SUPPORT, 0).status, 0u);
  uint32_t count = rig.Query(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES, 8).Dword(0);
  Answer all = rig.Query(IOCTL_VIDEO_QUERY_AVAIL_MODES, count * 80);
  // Record i starts at word 20 * i, so its flags are at 20 * i + 19.
  for (uint32_t i = 0; i < count; ++i) EXPECT_NE(all.Dword(20 * i + 19) & ModeGamma, 0u) << i;
  // The mode set before gamma was enabled must report the bit as well, without another mode set.
  EXPECT_NE(rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80).Dword(19) & ModeGamma, 0u);
  ASSERT_EQ(rig.SetMode(rig.FindMode(800, 600, 16, 60)), 0u);
  EXPECT_NE(rig.Query(IOCTL_VIDEO_QUERY_CURRENT_MODE, 80).Dword(19) & ModeGamma, 0u);
}

}  // namespace
}  // namespace z9::miniport::testing
