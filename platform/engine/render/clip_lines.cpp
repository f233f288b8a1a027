// PATHOBJ_vEnumStartClipLines / PATHOBJ_bEnumClipLines: each segment of the
// path with the runs of its pixels that the clip lets through. Pixel 0 is
// the segment's first pixel in the order it runs; runs are inclusive. A
// segment with more runs than the buffer holds comes again with the rest;
// segments with no visible pixel are left out. The enumeration state hangs
// on the engine's path record until the path is deleted or enumerated anew.
#include <cstring>
#include <vector>

#include "engine/path.h"

#include "engine/render/bits.h"
#include "engine/render/clip.h"
#include "engine/render/line_pixels.h"
#include "engine/render/plot.h"
#include "engine/render/style.h"

namespace z9::render {
namespace {

struct ClipLine {
  POINTFIX a, b;
  LONG styleState;
  std::vector<RUN> runs;
};

}  // namespace
}  // namespace z9::render

struct z9::eng::PathObject::ClipLines {
  std::vector<z9::render::ClipLine> lines;
  size_t line = 0;
  size_t run = 0;
};

namespace z9::eng {
void ReleaseClipLines(PathObject* path) {
  delete path->clipLines;
  path->clipLines = nullptr;
}
}  // namespace z9::eng

using namespace z9::render;

extern "C" void PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso,
                                            LINEATTRS* pla) {
  z9::eng::PathObject* path = z9::eng::PathFromObject(ppo);
  if (!path) return;
  z9::eng::ReleaseClipLines(path);
  auto* state = new z9::eng::PathObject::ClipLines;
  auto& e = *state;
  RECTL bound = pso ? SurfaceRect(pso) : (pco ? pco->rclBounds : RECTL{0, 0, 0, 0});
  std::vector<RECTL> clip = ClipRects(pco, bound);
  LineStyle style(pla, StyleStepsOf(pso));
  for (const Figure& f : ReadFigures(ppo)) {
    style.Restart();
    size_t n = f.points.size();
    size_t segments = f.closed ? n : n - 1;
    for (size_t i = 0; i < segments && n >= 2; ++i) {
      ClipLine line{f.points[i], f.points[(i + 1) % n], style.Packed(), {}};
      bool yMajor = IsYMajor(line.a, line.b);
      std::vector<POINTL> pixels = LinePixels(line.a, line.b);
      for (LONG k = 0; k < LONG(pixels.size()); ++k) {
        style.Next(yMajor);
        if (!Contains(clip, pixels[k].x, pixels[k].y)) continue;
        if (!line.runs.empty() && line.runs.back().iStop == k - 1)
          line.runs.back().iStop = k;
        else
          line.runs.push_back(RUN{k, k});
      }
      if (!line.runs.empty()) e.lines.push_back(std::move(line));
    }
  }
  path->clipLines = state;
}

extern "C" BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  z9::eng::PathObject* path = z9::eng::PathFromObject(ppo);
  if (!pcl || cb < ClipLineBytes(0)) return FALSE;
  pcl->c = 0;
  if (!path || !path->clipLines) return FALSE;
  auto& e = *path->clipLines;
  ULONG room = (cb - ClipLineBytes(0)) / sizeof(RUN);
  if (e.line < e.lines.size() && room > 0) {
    const ClipLine& line = e.lines[e.line];
    pcl->ptfxA = line.a;
    pcl->ptfxB = line.b;
    pcl->lStyleState = line.styleState;
    ULONG c = 0;
    // The runs follow the record's head; the buffer holds room of them.
    BYTE* runs = reinterpret_cast<BYTE*>(pcl) + ClipLineBytes(0);
    while (c < room && e.run < line.runs.size()) {
      std::memcpy(runs + sizeof(RUN) * c++, &line.runs[e.run++], sizeof(RUN));
    }
    pcl->c = c;
    if (e.run == line.runs.size()) {
      ++e.line;
      e.run = 0;
    }
  }
  return e.line < e.lines.size() && room > 0;
}
