#pragma once
// The tile mosaic: the glitch of every frame. The frame, already scaled to
// the output window's size, is cut into a d x d grid; per frame, intensity + 1
// tiles are cut out of random cells and sent one after the other, each
// drawn by the output window (at the position the data outputs give) before
// the next is cut. With sampling randomising off the whole frame is sent
// once instead.
//
// Container points (the outside is the control window scheme):
//   input 0        the scaled frame
//   output 0       a tile, or the whole frame
//   data pin 0     the output window's width W
//   data pin 1     the output window's height H
//   data pin 2     the division d
//   data pin 3     the scaled frame (what tiles are cut from)
//   data pin 4     the intensity n
//   data pin 5     sampling randomising on (1) or off (0)
//   data pin 6     placement randomising on (1) or off (0)
//   data output 0  where to draw the tile: X
//   data output 1  where to draw the tile: Y
//
// Tiles are round(W / d) x round(H / d) (half to even), cut at a random cell
// and drawn at another random cell (placement on) or at their own (off). A
// division of 0 or no number sends nothing; so does a negative intensity. A
// width not divisible by d leaves the last columns never sampled, or lets the
// last column of tiles reach past the frame, where the copy is black; the
// same for rows.
//
// Placement is polled every 500 ms on the GUI thread; until the first poll
// both data outputs answer the empty value (drawn at 0, 0).
//
// Threads: input 0 on the thread that drives the frame (the GUI thread in
// this program); the poll on the GUI thread.

#include "engine/container.h"

class TQVFor;
class TQVGetIndexData;
class TQVHub;
class TQVImg_Copy;
class TQVIndexToChanel;
class TQVMath;
class TQVMemory;
class TQVRandom;
class TQVTimer;

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace tile_mosaic {
enum Input : uint16_t { kFrame, kInputCount };
enum Output : uint16_t { kTile, kOutputCount };
enum Pin : uint16_t {
  kWindowWidth,
  kWindowHeight,
  kDivision,
  kScaledFrame,
  kIntensity,
  kSampleRandom,
  kPlaceRandom,
  kPinCount
};
enum DataOutput : uint16_t { kTileX, kTileY, kDataOutputCount };
inline constexpr TPointCounts kPoints{"tile mosaic", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace tile_mosaic

class TClassMultiElementEx_2069C60 : public TClassMultiBase {
 public:
  TClassMultiElementEx_2069C60(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme);

  TQVMath* TileHeight;
  TQVMath* TileWidth;
  TQVMath* SourceX;
  TQVMath* SourceY;
  TQVImg_Copy* TileCopy;
  TQVRandom* SourceColumnRandom;
  TQVMath* TargetX;
  TQVMath* TargetY;
  TQVIndexToChanel* SampleGate;
  TQVHub* OutHub;
  TQVFor* TileLoop;
  TQVHub* PassHub;
  TQVHub* MosaicHub;
  TQVRandom* SourceRowRandom;
  TQVHub* RangeHub;
  TQVRandom* TargetColumnRandom;
  TQVRandom* TargetRowRandom;
  TQVMath* SourceColumn;
  TQVMath* TargetColumn;
  TQVMath* SourceRow;
  TQVMath* TargetRow;
  TQVMemory* TileCountMemory;
  TQVGetIndexData* PositionX;
  TQVGetIndexData* PositionY;
  TQVHub* PlaceHub;
  TQVTimer* PlacePoll;
  TQVMemory* PlaceMemory;
  TSchemeBase* ParentScheme;
};

// The role name the program outside the schemes uses.
using TTileMosaicScheme = TClassMultiElementEx_2069C60;
