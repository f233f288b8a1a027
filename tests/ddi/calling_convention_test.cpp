// The display-driver interface is stdcall in both builds: the callee pops its
// arguments. A mismatch between the driver's definitions, the types the
// engine calls them through and the engine's own services would unbalance
// the stack, so it is checked twice: at compile time on the types, and at
// run time by measuring how many bytes a call leaves off the stack.
#include <gtest/gtest.h>

#include <type_traits>

#include "ddi/winddi.h"
#include "engine/driver_table.h"

extern "C" {
// Pushes count words from args (the last first), calls fn and returns the
// bytes the callee took off the stack; fn's return value goes to *result.
// The call is made on a 16-byte aligned stack, as the i386 ABI expects.
ULONG Z9CalleePoppedBytes(const void* fn, const ULONG* args, ULONG count, ULONG* result);
}

asm(R"(
  .text
  .globl Z9CalleePoppedBytes
  .type Z9CalleePoppedBytes, @function
Z9CalleePoppedBytes:
  push %ebp
  mov %esp, %ebp
  push %ebx
  push %esi
  push %edi
  mov 16(%ebp), %ecx
  lea (,%ecx,4), %ebx
  sub %ebx, %esp
  and $-16, %esp
  add %ebx, %esp
  mov 12(%ebp), %esi
1:
  test %ecx, %ecx
  jz 2f
  dec %ecx
  push (%esi,%ecx,4)
  jmp 1b
2:
  mov %esp, %edi
  call *8(%ebp)
  mov 20(%ebp), %edx
  mov %eax, (%edx)
  mov %esp, %eax
  sub %edi, %eax
  lea -12(%ebp), %esp
  pop %edi
  pop %esi
  pop %ebx
  pop %ebp
  ret
  .size Z9CalleePoppedBytes, .-Z9CalleePoppedBytes
)");

namespace {

// Every DDI index's engine-side type is the type of the driver's entry point.
#define Z9_SAME_TYPE(name) \
  static_assert(std::is_same_v<z9::eng::DrvEntry<INDEX_##name>::Fn, decltype(&name)>, #name)
Z9_SAME_TYPE(DrvEnablePDEV);
Z9_SAME_TYPE(DrvCompletePDEV);
Z9_SAME_TYPE(DrvDisablePDEV);
Z9_SAME_TYPE(DrvEnableSurface);
Z9_SAME_TYPE(DrvDisableSurface);
Z9_SAME_TYPE(DrvAssertMode);
Z9_SAME_TYPE(DrvResetPDEV);
Z9_SAME_TYPE(DrvCreateDeviceBitmap);
Z9_SAME_TYPE(DrvDeleteDeviceBitmap);
Z9_SAME_TYPE(DrvRealizeBrush);
Z9_SAME_TYPE(DrvDitherColor);
Z9_SAME_TYPE(DrvStrokePath);
Z9_SAME_TYPE(DrvFillPath);
Z9_SAME_TYPE(DrvPaint);
Z9_SAME_TYPE(DrvBitBlt);
Z9_SAME_TYPE(DrvCopyBits);
Z9_SAME_TYPE(DrvStretchBlt);
Z9_SAME_TYPE(DrvSetPalette);
Z9_SAME_TYPE(DrvTextOut);
Z9_SAME_TYPE(DrvEscape);
Z9_SAME_TYPE(DrvSetPointerShape);
Z9_SAME_TYPE(DrvMovePointer);
Z9_SAME_TYPE(DrvLineTo);
Z9_SAME_TYPE(DrvSynchronize);
Z9_SAME_TYPE(DrvGetModes);
Z9_SAME_TYPE(DrvDestroyFont);
Z9_SAME_TYPE(DrvGetDirectDrawInfo);
Z9_SAME_TYPE(DrvEnableDirectDraw);
Z9_SAME_TYPE(DrvDisableDirectDraw);
#undef Z9_SAME_TYPE
static_assert(std::is_same_v<PFN_DrvEnableDriver, decltype(&DrvEnableDriver)>);
// The default convention is a different type, so the checks above can fail.
static_assert(!std::is_same_v<PFN_DrvSynchronize, void (*)(DHPDEV, RECTL*)>);

ULONG PlainCall(ULONG a, ULONG b) { return a + b; }
ULONG APIENTRY PlatformCall(ULONG a, ULONG b) { return a - b; }

ULONG Popped(const void* fn, std::initializer_list<ULONG> args, ULONG* result) {
  return Z9CalleePoppedBytes(fn, args.begin(), static_cast<ULONG>(args.size()), result);
}

TEST(CallingConvention, TheMeasureTellsTheConventionsApart) {
  ULONG result = 0;
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&PlainCall), {7, 3}, &result), 0u);
  EXPECT_EQ(result, 10u);
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&PlatformCall), {7, 3}, &result), 8u);
  EXPECT_EQ(result, 4u);
}

TEST(CallingConvention, EngineServicesPopTheirArguments) {
  ULONG result = 0;
  LONGLONG frequency = 0;
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngQueryPerformanceFrequency),
                   {reinterpret_cast<ULONG>(&frequency)}, &result),
            4u);
  EXPECT_GT(frequency, 0);

  ASSERT_EQ(Popped(reinterpret_cast<const void*>(&EngAllocMem), {FL_ZERO_MEMORY, 64, Z9_POOL_TAG},
                   &result),
            12u);
  ASSERT_NE(result, 0u);
  EXPECT_EQ(static_cast<BYTE*>(reinterpret_cast<PVOID>(result))[63], 0);
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngFreeMem), {result}, &result), 4u);

  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngCreateSemaphore), {}, &result), 0u);
  ASSERT_NE(result, 0u);
  const ULONG semaphore = result;
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngAcquireSemaphore), {semaphore}, &result), 4u);
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngReleaseSemaphore), {semaphore}, &result), 4u);
  EXPECT_EQ(Popped(reinterpret_cast<const void*>(&EngDeleteSemaphore), {semaphore}, &result), 4u);
}

TEST(CallingConvention, DriverEntriesFromItsTablePopTheirArguments) {
  DRVENABLEDATA data = {};
  ULONG result = 0;
  ASSERT_EQ(Popped(reinterpret_cast<const void*>(&DrvEnableDriver),
                   {DDI_DRIVER_VERSION_NT5, sizeof(data), reinterpret_cast<ULONG>(&data)}, &result),
            12u);
  ASSERT_EQ(result, ULONG(TRUE));
  std::string error;
  std::optional<z9::eng::DriverTable> table = z9::eng::DriverTable::FromEnableData(data, &error);
  ASSERT_TRUE(table) << error;

  // Entries that accept a null device or object and return without touching
  // anything, called through the table as the engine reaches them.
  struct Case {
    ULONG index;
    std::initializer_list<ULONG> args;
  } cases[] = {
      {INDEX_DrvDisablePDEV, {0}},
      {INDEX_DrvResetPDEV, {0, 0}},
      {INDEX_DrvDestroyFont, {0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(table->Has(c.index)) << c.index;
    EXPECT_EQ(Popped(table->Entry(c.index), c.args, &result), 4 * c.args.size()) << c.index;
  }
}

}  // namespace
