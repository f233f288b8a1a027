/*
 * Keeps a path as a list of non-empty figures and enumerates it one buffer at a time. Adding
 * figures refreshes the line count and the integer flag in the public PATHOBJ through Recount.
 * PATHOBJ_bEnum walks a cursor of figure index and point index, which PATHOBJ_vEnumStart rewinds.
 * Drivers pass back a PATHOBJ pointer, which is checked against the registry before the record is
 * used.
 */
#include "engine/path.h"

#include <algorithm>

#include "engine/ledger.h"
#include "engine/objects/registry.h"

namespace z9::eng {
namespace {

constexpr ULONG kPathMagic = 0x5A395041;

ObjectRegistry<PathObject>& Paths() {
  static auto* registry = new ObjectRegistry<PathObject>;
  return *registry;
}

}  // namespace

PathObject::PathObject()
    : po{}, magic(kPathMagic), maxPoints(kDefaultMaxPoints), figure(0), point(0), emptyDone(false),
      clipLines(nullptr) {
  Paths().Add(this);
  Recount();
}

// The delegated constructor has already registered the object and counted an empty path, so the
// count is taken again once the figures are in.
PathObject::PathObject(std::vector<PathFigure> list, ULONG maxPointsPerBuffer) : PathObject() {
  for (PathFigure& f : list)
    if (!f.points.empty()) figures.push_back(std::move(f));
  SetMaxPoints(maxPointsPerBuffer);
  Recount();
}

void PathObject::AddFigure(std::span<const POINTFIX> points, FigureEnd end, FigureStyle style) {
  if (points.empty()) return;
  figures.push_back(PathFigure{std::vector<POINTFIX>(points.begin(), points.end()), end, style});
  Recount();
}

// A limit of 0 would make PATHOBJ_bEnum return empty buffers without advancing, and a driver's
// loop would not end.
void PathObject::SetMaxPoints(ULONG n) { maxPoints = std::max<ULONG>(n, 1); }

void PathObject::Recount() {
  ULONG lines = 0;
  bool integers = true;
  for (const PathFigure& f : figures) {
    const ULONG n = static_cast<ULONG>(f.points.size());
    switch (f.end) {
      // The subtraction needs at least one point, or the unsigned value wraps; the constructor and
      // AddFigure drop empty figures for that reason. An open figure of 4 points and a closed one
      // of 3 give 3 + 3 = 6 lines.
      case FigureEnd::Open: lines += n - 1; break;
      case FigureEnd::Closed: lines += n >= 2 ? n : 0; break;
    }
    // The low four bits are the fraction in 28.4, so 32 is the whole pixel 2 while 24 is 1.5 and
    // clears the flag.
    for (const POINTFIX& p : f.points)
      if ((p.x & 15) || (p.y & 15)) integers = false;
  }
  po.cCurves = lines;
  po.fl = integers && !figures.empty() ? FLONG{PO_ALL_INTEGERS} : FLONG{0};
}

RECTFX PathObject::Bounds() const {
  bool first = true;
  RECTFX r{0, 0, 0, 0};
  for (const PathFigure& f : figures) {
    for (const POINTFIX& p : f.points) {
      // The first point seeds the rectangle. Starting from zero would pull the origin into the
      // bounds of a path that lies away from it.
      if (first) {
        r = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
      }
      r.xLeft = std::min(r.xLeft, p.x);
      r.yTop = std::min(r.yTop, p.y);
      r.xRight = std::max(r.xRight, p.x);
      r.yBottom = std::max(r.yBottom, p.y);
    }
  }
  return r;
}

PathObject* PathFromObject(PATHOBJ* ppo) {
  if (!ppo || !Paths().Contains(ppo)) return nullptr;
  return reinterpret_cast<PathObject*>(ppo);
}

void ReleaseClipLines(PathObject* path);  // clip_lines.cpp

PathObject::~PathObject() {
  ReleaseClipLines(this);
  Paths().Remove(this);
  magic = 0;
}

}  // namespace z9::eng

using namespace z9::eng;

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  PathObject* path = PathFromObject(ppo);
  if (!path) {
    if (ppo) CountUnknownHandle();
    return;
  }
  path->figure = 0;
  path->point = 0;
  path->emptyDone = false;
}

extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  PathObject* path = PathFromObject(ppo);
  if (!path || !ppd) {
    if (ppo && !path) CountUnknownHandle();
    if (ppd) *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  // Reached for an empty path and for calls after the last figure; both get a buffer of count 0.
  if (path->figure >= path->figures.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  PathFigure& f = path->figures[path->figure];
  // A figure of 300 points with a limit of 128 comes out as buffers of 128, 128 and 44.
  const size_t n = std::min<size_t>(path->maxPoints, f.points.size() - path->point);
  FLONG flags = 0;
  if (path->point == 0) {
    flags |= PD_BEGINSUBPATH;
    if (f.style == FigureStyle::Reset) flags |= PD_RESETSTYLE;
  }
  // Points into the figure's own storage, so the driver's pointer lasts only as long as that
  // figure's points are neither changed nor freed.
  ppd->pptfx = f.points.data() + path->point;
  ppd->count = static_cast<ULONG>(n);
  path->point += n;
  // A figure that fits in one buffer passes both tests in the same call and carries the begin and
  // end flags together.
  if (path->point == f.points.size()) {
    flags |= PD_ENDSUBPATH;
    if (f.end == FigureEnd::Closed) flags |= PD_CLOSEFIGURE;
    ++path->figure;
    path->point = 0;
  }
  ppd->flags = flags;
  // The final buffer still holds points although the result is FALSE, so it has to be drawn before
  // the loop stops.
  return path->figure < path->figures.size() ? TRUE : FALSE;
}

extern "C" void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (!prectfx) return;
  PathObject* path = PathFromObject(ppo);
  if (!path) {
    if (ppo) CountUnknownHandle();
    *prectfx = RECTFX{0, 0, 0, 0};
    return;
  }
  *prectfx = path->Bounds();
}
