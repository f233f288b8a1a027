// PATHOBJ_vEnumStartClipLines / PATHOBJ_bEnumClipLines: each segment of the
// path with the runs of its pixels that the clip lets through. Pixel 0 is
// the segment's first pixel in the order it runs; runs are inclusive. A
// segment with more runs than the buffer holds comes again with the rest;
// segments with no visible pixel are left out. The enumeration state hangs
// on the engine's path record until the path is deleted or enumerated anew.
#include <cstring>
#include <optional>
#include <vector>

#include "engine/path.h"

#include "engine/render/bits.h"
#include "engine/render/clip.h"
#include "engine/render/line_pixels.h"
#include "engine/render/plot.h"
#include "engine/render/style.h"

// The enumeration walks the segments as it goes: each call continues the
// current segment's pixels, so memory does not grow with a line's length.
// The next visible run is always found ahead of time, so that the answer
// tells whether anything follows.
struct z9::eng::PathObject::ClipLines {
  std::vector<z9::render::Figure> figures;
  std::vector<RECTL> clip;
  z9::render::LineStyle style;
  size_t figure = 0;
  size_t segment = 0;  // next segment of the figure to start
  bool walking = false;
  POINTFIX a{}, b{};  // the current segment
  bool yMajor = false;
  LONG styleState = 0;
  std::optional<z9::render::LineWalk> walk;
  LONG pixel = 0;  // index of the next pixel of the segment
  bool pending = false;
  RUN run{};  // the next run to hand out

  ClipLines(const LINEATTRS* pla, const z9::render::StyleSteps& steps) : style(pla, steps) {}

  // The next maximal run of visible pixels of the current segment.
  bool NextRunInSegment(RUN* out) {
    POINTL p;
    bool inRun = false;
    while (walk->Next(&p)) {
      const LONG k = pixel++;
      style.Next(yMajor);
      const bool visible = z9::render::Contains(clip, p.x, p.y);
      if (visible && !inRun) {
        *out = RUN{k, k};
        inRun = true;
      } else if (visible) {
        out->iStop = k;
      } else if (inRun) {
        return true;
      }
    }
    return inRun;
  }

  // Finds the next visible run from where the walk stands, starting later
  // segments as needed; false when the path has no more.
  bool Prefetch() {
    for (;;) {
      if (walking && NextRunInSegment(&run)) return pending = true;
      walking = false;
      while (figure < figures.size()) {
        const z9::render::Figure& f = figures[figure];
        const size_t n = f.points.size();
        const size_t segments = n >= 2 ? (f.closed ? n : n - 1) : 0;
        if (segment < segments) break;
        ++figure;
        segment = 0;
      }
      if (figure >= figures.size()) return pending = false;
      const z9::render::Figure& f = figures[figure];
      if (segment == 0) style.Restart();
      a = f.points[segment];
      b = f.points[(segment + 1) % f.points.size()];
      ++segment;
      yMajor = z9::render::IsYMajor(a, b);
      styleState = style.Packed();
      walk.emplace(a, b);
      pixel = 0;
      walking = true;
    }
  }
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
  auto* state = new z9::eng::PathObject::ClipLines(pla, StyleStepsOf(pso));
  RECTL bound = pso ? SurfaceRect(pso) : (pco ? pco->rclBounds : RECTL{0, 0, 0, 0});
  state->clip = ClipRects(pco, bound);
  state->figures = ReadFigures(ppo);
  state->Prefetch();
  path->clipLines = state;
}

extern "C" BOOL PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  z9::eng::PathObject* path = z9::eng::PathFromObject(ppo);
  if (!pcl || cb < ClipLineBytes(0)) return FALSE;
  pcl->c = 0;
  if (!path || !path->clipLines) return FALSE;
  auto& e = *path->clipLines;
  ULONG room = (cb - ClipLineBytes(0)) / sizeof(RUN);
  if (!e.pending || room == 0) return e.pending && room > 0;
  pcl->ptfxA = e.a;
  pcl->ptfxB = e.b;
  pcl->lStyleState = e.styleState;
  ULONG c = 0;
  // The runs follow the record's head; the buffer holds room of them.
  BYTE* runs = reinterpret_cast<BYTE*>(pcl) + ClipLineBytes(0);
  bool more = true;
  while (c < room) {
    std::memcpy(runs + sizeof(RUN) * c++, &e.run, sizeof(RUN));
    if (!e.NextRunInSegment(&e.run)) {
      more = false;
      break;
    }
  }
  pcl->c = c;
  if (more) return TRUE;  // the segment comes again with the rest
  e.walking = false;
  return e.Prefetch();
}
