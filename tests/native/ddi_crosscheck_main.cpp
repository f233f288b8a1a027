// ddi_crosscheck.exe: compares the interface layer with the cross
// toolchain's own platform headers, as the native compiler lays both out.
//   (no argument)  prints the comparison, record by record, and the
//                  constants; exits with 1 on any difference not accepted
//                  below.
//   --dump         prints the interface layer's own table, one entry a line,
//                  for comparison with the Linux build's layout.
//   --self-test    compares against a copy of the toolchain's table with a
//                  record size, a field offset, a field and a constant
//                  changed, and fails unless exactly those four are found.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddi_layout.h"

namespace z9layout {
namespace {

// Records that grew in the later platform version the toolchain describes:
// only the interface layer's fields (a prefix of the toolchain's record) are
// compared, and the sizes are reported.
bool ComparedAsPrefix(const char* record) {
  static const char* const kPrefix[] = {"GDIINFO", "DEVINFO"};
  for (const char* name : kPrefix)
    if (std::strcmp(record, name) == 0) return true;
  return false;
}

// Constants that grew with the later platform version: the toolchain's
// table of DDI entry points has four more indices (INDEX_LAST 93 against
// 89); every index the driver uses is compared on its own.
bool LaterVersionConstant(const char* name) { return std::strcmp(name, "INDEX_LAST") == 0; }

struct Result {
  int faults;
};

Result Compare(const Table& ours, const Table& theirs) {
  if (ours.count != theirs.count) {
    std::printf("the two tables differ in length (%zu, %zu)\n", ours.count, theirs.count);
    return {1};
  }
  int faults = 0, records = 0, absentRecords = 0, fieldsCompared = 0, constantsSame = 0;
  std::vector<std::string> absentConstants;
  for (size_t i = 0; i < ours.count;) {
    const Entry& o = ours.entries[i];
    const Entry& t = theirs.entries[i];
    if (o.kind == Kind::Constant) {
      if (!t.present) {
        absentConstants.push_back(o.name);
      } else if (o.value != t.value) {
        const bool later = LaterVersionConstant(o.name);
        std::printf("constant %-34s ours 0x%llx, toolchain 0x%llx  %s\n", o.name,
                    static_cast<unsigned long long>(o.value),
                    static_cast<unsigned long long>(t.value), later ? "later version" : "DIFFERENT");
        if (!later) ++faults;
      } else {
        ++constantsSame;
      }
      ++i;
      continue;
    }
    // A record and the fields after it.
    size_t end = i + 1;
    while (end < ours.count && ours.entries[end].kind == Kind::Field) ++end;
    if (!t.present) {
      std::printf("%-28s %4lld bytes  not in the toolchain's headers\n", o.record, o.value);
      ++absentRecords;
      i = end;
      continue;
    }
    ++records;
    const bool prefix = ComparedAsPrefix(o.record);
    int recordFaults = 0, same = 0;
    for (size_t f = i + 1; f < end; ++f) {
      const Entry& of = ours.entries[f];
      const Entry& tf = theirs.entries[f];
      if (!tf.present) {
        std::printf("  %s.%s: no such field in the toolchain's record  DIFFERENT\n", o.record,
                    of.name);
        ++recordFaults;
      } else if (of.value != tf.value || of.size != tf.size) {
        std::printf("  %s.%s: ours offset %lld size %lld, toolchain offset %lld size %lld  DIFFERENT\n",
                    o.record, of.name, of.value, of.size, tf.value, tf.size);
        ++recordFaults;
      } else {
        ++same;
      }
    }
    fieldsCompared += same;
    const bool sizeSame = o.value == t.value;
    const char* verdict = recordFaults ? "DIFFERENT" : sizeSame ? "same" : prefix ? "same prefix" : "DIFFERENT";
    if (!sizeSame && !prefix) ++recordFaults;
    std::printf("%-28s %4lld bytes, toolchain %4lld; %3d fields same  %s\n", o.record, o.value,
                t.value, same, verdict);
    faults += recordFaults;
    i = end;
  }
  std::printf("\n%d records compared (%d fields), %d not in the toolchain's headers\n", records,
              fieldsCompared, absentRecords);
  std::printf("%d constants the same; %zu not defined by the toolchain's headers:\n", constantsSame,
              absentConstants.size());
  for (size_t i = 0; i < absentConstants.size(); ++i)
    std::printf("%s%s", absentConstants[i].c_str(), i + 1 < absentConstants.size() ? " " : "\n");
  std::printf("%d differences\n", faults);
  return {faults};
}

Entry* Find(std::vector<Entry>& table, Kind kind, const char* record, const char* name) {
  for (Entry& e : table)
    if (e.kind == kind && std::strcmp(e.record, record) == 0 && std::strcmp(e.name, name) == 0)
      return &e;
  return nullptr;
}

int SelfTest() {
  const Table toolchain = Toolchain();
  std::vector<Entry> changed(toolchain.entries, toolchain.entries + toolchain.count);
  Entry* size = Find(changed, Kind::Record, "SURFOBJ", "");
  Entry* offset = Find(changed, Kind::Field, "CLIPOBJ", "rclBounds");
  Entry* field = Find(changed, Kind::Field, "BRUSHOBJ", "iSolidColor");
  Entry* constant = Find(changed, Kind::Constant, "", "INDEX_DrvBitBlt");
  if (!size || !offset || !field || !constant) {
    std::printf("self-test: an entry to change is missing from the table\n");
    return 1;
  }
  size->value += 4;
  offset->value += 4;
  field->present = false;
  constant->value += 1;
  const Result result = Compare(InterfaceLayer(), {changed.data(), changed.size()});
  std::printf("self-test: %d differences found, 4 made\n", result.faults);
  return result.faults == 4 ? 0 : 1;
}

}  // namespace
}  // namespace z9layout

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--dump") == 0) {
    z9layout::Dump(z9layout::InterfaceLayer());
    return 0;
  }
  if (argc != 1 && !(argc == 2 && std::strcmp(argv[1], "--self-test") == 0)) {
    std::fprintf(stderr, "usage: ddi_crosscheck [--dump | --self-test]\n");
    return 2;
  }
  if (argc == 2 && std::strcmp(argv[1], "--self-test") == 0) return z9layout::SelfTest();
  return z9layout::Compare(z9layout::InterfaceLayer(), z9layout::Toolchain()).faults ? 1 : 0;
}
