// PATHOBJ as the engine builds it: figures of 28.4 points, each open or
// closed, enumerated in PATHDATA buffers of at most maxPoints points.
//
// A buffer never spans two figures. A figure's first buffer has
// PD_BEGINSUBPATH (and PD_RESETSTYLE unless the figure continues the style of
// the one before); its last buffer has PD_ENDSUBPATH, and PD_CLOSEFIGURE as
// well when the figure is closed. A later buffer of the same figure continues
// from the last point of the buffer before. cCurves counts the lines of the
// path: n - 1 for an open figure of n points, n for a closed one (its closing
// line included; none for a single point). Figures without points are
// dropped. An empty path enumerates one buffer of count 0.
#pragma once

#include <span>
#include <vector>

#include "ddi/winddi.h"

namespace z9::eng {

enum class FigureEnd { Open, Closed };
enum class FigureStyle { Reset, Continue };

struct PathFigure {
  std::vector<POINTFIX> points;
  FigureEnd end = FigureEnd::Open;
  FigureStyle style = FigureStyle::Reset;
};

// Points of whole pixels in 28.4.
inline POINTFIX FixPoint(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

struct PathObject {
  static constexpr ULONG kDefaultMaxPoints = 128;

  PATHOBJ po;  // first member: a PATHOBJ* is a PathObject*
  ULONG magic;
  std::vector<PathFigure> figures;
  ULONG maxPoints;  // points per PATHDATA buffer, at least 1
  // Enumeration state.
  size_t figure;
  size_t point;
  bool emptyDone;
  // Clip-line enumeration state (PATHOBJ_vEnumStartClipLines).
  struct ClipLines;
  ClipLines* clipLines;

  PathObject();
  explicit PathObject(std::vector<PathFigure> figures, ULONG maxPointsPerBuffer = kDefaultMaxPoints);
  ~PathObject();
  PathObject(const PathObject&) = delete;
  PathObject& operator=(const PathObject&) = delete;

  PATHOBJ* get() { return &po; }
  void AddFigure(std::span<const POINTFIX> points, FigureEnd end,
                 FigureStyle style = FigureStyle::Reset);
  void SetMaxPoints(ULONG n);
  RECTFX Bounds() const;  // inclusive min and max of every point; zero when empty

 private:
  void Recount();
};

// The engine record behind a PATHOBJ it made, or null.
PathObject* PathFromObject(PATHOBJ* ppo);

}  // namespace z9::eng
