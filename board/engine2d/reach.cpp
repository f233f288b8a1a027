// What a rectangle or glyph command touches in video memory: the kept part
// of each rectangle on the destination, the matching source rectangle and
// the 8 x 8 colour pattern. The board's checking mode holds CPU accesses
// against it while the command is still running.
#include "engine2d/engine_impl.h"

namespace z9::board::detail {

void NoteJobReach(const Job* jobs, size_t count, const DrawSetup& setup, const DrawState& s,
                  Work& work) {
  if (!work.reach) return;
  for (size_t i = 0; i < count; ++i) {
    const Job& j = jobs[i];
    NoteReach(work, s.dst, j.x0, j.x1, j.y0, j.y1);
    if (setup.source == SourceKind::Memory)
      NoteReach(work, s.src, j.x0 + j.srcDx, j.x1 + j.srcDx, j.y0 + j.srcDy, j.y1 + j.srcDy);
  }
  if (count && setup.pattern == PatSelect::Secondary) NoteReach(work, s.secondary, 0, 8, 0, 8);
}

}  // namespace z9::board::detail
