/*
 * Turns the DRVENABLEDATA a driver filled in into a table indexed by function number, refusing the
 * whole driver at the first entry that breaks a rule.
 */
#include "engine/driver_table.h"

namespace z9::eng {

std::optional<DriverTable> DriverTable::FromEnableData(const DRVENABLEDATA& ded, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<DriverTable> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (ded.iDriverVersion < DDI_DRIVER_VERSION_NT4)
    return fail("driver version " + std::to_string(ded.iDriverVersion) + " is older than NT 4's");
  // Indexes must be below INDEX_LAST and distinct, so a valid list cannot hold more than
  // INDEX_LAST entries.
  if (ded.c == 0 || ded.c > INDEX_LAST) return fail("table of " + std::to_string(ded.c) + " entries");
  if (!ded.pdrvfn) return fail("no table");
  DriverTable table;
  for (ULONG i = 0; i < ded.c; ++i) {
    const DRVFN& fn = ded.pdrvfn[i];
    if (fn.iFunc >= INDEX_LAST) return fail("entry " + std::to_string(i) + " has index " + std::to_string(fn.iFunc));
    if (!fn.pfn) return fail("index " + std::to_string(fn.iFunc) + " has no function");
    if (table.entries_[fn.iFunc]) return fail("index " + std::to_string(fn.iFunc) + " is given twice");
    table.entries_[fn.iFunc] = fn.pfn;
  }
  // Checked once here, so that the required entries can later be called without a null test.
  for (ULONG index : kRequiredEntries)
    if (!table.entries_[index]) return fail("required index " + std::to_string(index) + " is missing");
  table.driverVersion_ = ded.iDriverVersion;
  table.count_ = ded.c;
  if (error) error->clear();
  return table;
}

}  // namespace z9::eng
