// One side of the interface-layer cross-check: the size of every record,
// the offset and size of every field and the value of every constant, as
// one compiler sees them through one set of headers. The list comes from
// ddi_layout_list.py; the same list compiled against the interface layer
// and against the toolchain's own headers gives two tables, entry for entry.
#pragma once

#include <cstddef>
#include <cstdio>

namespace z9layout {

enum class Kind { Record, Field, Constant };

struct Entry {
  const char* record;  // empty for constants
  const char* name;    // the field or constant; empty for a record
  Kind kind;
  bool present;
  long long value;  // size, offset or constant value
  long long size;   // a field's size
};

struct Table {
  const Entry* entries;
  size_t count;
};

Table InterfaceLayer();  // platform/ddi
Table Toolchain();       // the cross toolchain's headers

// One entry a line: kind, record, name, value, size.
inline void Dump(const Table& t) {
  static const char* const kKinds[] = {"record", "field", "constant"};
  for (size_t i = 0; i < t.count; ++i) {
    const Entry& e = t.entries[i];
    std::printf("%s %s %s %lld %lld\n", kKinds[static_cast<int>(e.kind)],
                e.record[0] ? e.record : "-", e.name[0] ? e.name : "-", e.value, e.size);
  }
}

}  // namespace z9layout

#define Z9_RECORD(T) {#T, "", z9layout::Kind::Record, true, sizeof(T), 0},
#define Z9_ABSENT_RECORD(T) {#T, "", z9layout::Kind::Record, false, 0, 0},
#define Z9_FIELD(T, f)                                                                     \
  []<typename U = T>() {                                                                   \
    if constexpr (requires(U& u) { u.f; })                                                 \
      return z9layout::Entry{#T, #f, z9layout::Kind::Field, true,                          \
                             static_cast<long long>(offsetof(U, f)), sizeof(U::f)};        \
    else                                                                                   \
      return z9layout::Entry{#T, #f, z9layout::Kind::Field, false, 0, 0};                  \
  }(),
// A member of a named union or struct: by its path, or by its own name where
// the record leaves the union unnamed.
#define Z9_NESTED(T, path, f)                                                              \
  []<typename U = T>() {                                                                   \
    if constexpr (requires(U& u) { u.path; })                                              \
      return z9layout::Entry{#T, #path, z9layout::Kind::Field, true,                       \
                             static_cast<long long>(offsetof(U, path)),                    \
                             sizeof(static_cast<U*>(nullptr)->path)};                      \
    else if constexpr (requires(U& u) { u.f; })                                            \
      return z9layout::Entry{#T, #path, z9layout::Kind::Field, true,                       \
                             static_cast<long long>(offsetof(U, f)), sizeof(U::f)};        \
    else                                                                                   \
      return z9layout::Entry{#T, #path, z9layout::Kind::Field, false, 0, 0};               \
  }(),
#define Z9_ABSENT_FIELD(T, f) {#T, #f, z9layout::Kind::Field, false, 0, 0},
#define Z9_CONSTANT(N) {"", #N, z9layout::Kind::Constant, true, static_cast<long long>(N), 0},
#define Z9_ABSENT_CONSTANT(N) {"", #N, z9layout::Kind::Constant, false, 0, 0},
