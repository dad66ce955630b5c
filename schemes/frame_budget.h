#pragma once
// TFrameBudget: the intensity as the tile mosaic reads it, bounded by the
// work one frame may do.
//
// A frame runs from its first tile to its last without a break (on the GUI
// thread for timer frames), and every tile is copied, maybe blurred, glowed
// and inverted, drawn, and followed by both moving pictures stretched,
// maybe turned, made transparent and drawn. Each number box alone stops at
// a bound, but together (division 1, a wide blur, large turned pictures,
// intensity 1000) they would still ask for frames of minutes. So one frame
// does at most the work of kMaxIntensity + 1 tiles at the start settings on
// a 1920 x 1080 window: heavier tiles, fewer of them. The work of a tile is
// estimated from the settings alone (weights measured on the program's own
// elements), never from a clock, so the same settings always give the same
// tiles and a headless replay stays the same on every machine. Settings
// whose frames stay within the budget (the start values among them) get
// every tile the intensity asks for, exactly as without the budget.
//
// Pins (read once per frame, when the mosaic reads its intensity): the
// intensity box, the output window's width and height, the division, and
// the boxes of the filters and the moving pictures.
//
// Threads: the frame's thread (the GUI thread or the burst worker); the
// controls behind the pins answer from any thread.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

// What the work of one tile depends on.
struct TFrameLoad {
  int32_t Width = 1920;  // the output window
  int32_t Height = 1080;
  int32_t Division = 6;
  bool Filters = false;
  int32_t BlurRadius = 5;
  bool Glow = false;
  bool Negative = false;
  bool Pictures = true;
  int32_t PictureWidth = 200;
  int32_t PictureHeight = 200;
  bool Rotation = true;
};

// The estimated work of one tile, in tenths of a nanosecond of a release
// build on this project's machines.
int64_t TileWork(const TFrameLoad& load);
// The most tiles one frame under `load` may make (at least 1): the work of
// kMaxIntensity + 1 tiles at the start settings, shared out.
int64_t MostTilesPerFrame(const TFrameLoad& load);

class TFrameBudget : public TElement {
 public:
  TLink IntensityPin;
  TLink WidthPin;
  TLink HeightPin;
  TLink DivisionPin;
  TLink FiltersPin;
  TLink BlurPin;
  TLink GlowPin;
  TLink NegativePin;
  TLink PicturesPin;
  TLink PictureWidthPin;
  TLink PictureHeightPin;
  TLink RotationPin;

  // Data output: the intensity pin's answer, lowered to MostTilesPerFrame
  // - 1 when it asks for more; any other answer (empty, a negative
  // intensity) as it is.
  void Intensity(TData& v);
};
