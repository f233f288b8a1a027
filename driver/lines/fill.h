// Path filling: the convex converter (y-monotone polygons as trapezoids),
// the general converter (edge table, active edges, alternate and winding
// rules) and the fill routines that turn rectangle lists into commands.
#pragma once

#include "core/pdev.h"

// Fill routine: (pdev, brush, rectangles, count, rop3, solid colour).
// brush is the realised brush for a pattern, else the solid colour again.
typedef BOOL (*PFN_FillRects)(PDEV* pdev, void* brush, const RECTL* rects, ULONG count,
                              ULONG rop, ULONG colour);

BOOL FillRectsNoColor(PDEV* pdev, void* brush, const RECTL* rects, ULONG count, ULONG rop,
                      ULONG colour);
BOOL FillRectsForPath(PDEV* pdev, void* brush, const RECTL* rects, ULONG count, ULONG rop,
                      ULONG colour);

// The fill routine for a ROP3: no colour word for the four that read
// neither pattern nor colour.
PFN_FillRects FillRoutineFor(ULONG rop);

// FALSE when the points do not form a y-monotone polygon (nothing drawn).
BOOL FillConvexPolygon(PDEV* pdev, ULONG n, const POINTFIX* points, ULONG rop, ULONG colour,
                       void* brush, const POINTL* brushOrg, const RECTL* clip);

// Vertical limits of a fill: the clip rectangle, or none (trivial clip).
struct FillClip {
  const RECTL* rect;  // null without horizontal limits
  LONG top, bottom;
};

constexpr ULONG kRectListSize = 50;
constexpr ULONG kScratchEdgeOffset = 800;
constexpr ULONG kScratchEdges = 184;

// The general converter over the path from its current enumeration data.
// FALSE when the edge storage cannot be had or an edge is too large for
// 32-bit arithmetic.
BOOL FillPathGeneral(PDEV* pdev, PATHOBJ* ppo, PATHDATA pd, BOOL more, const FillClip& clip,
                     bool winding, PFN_FillRects fill, void* brush, ULONG rop, ULONG colour);
