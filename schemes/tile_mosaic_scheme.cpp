#include "schemes/tile_mosaic_scheme.h"

#include "elements/imaging/img_copy.h"
#include "elements/logic/for.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/math.h"
#include "elements/logic/memory.h"
#include "elements/logic/random.h"
#include "elements/logic/timer.h"
#include "schemes/scheme_parts.h"

namespace {

// Op1 0, Default 0, integer results (rounded half to even).
TQVMath* AddMath(TSchemeBase* s, uint8_t op, double op2) {
  TQVMath* math = s->Add<TQVMath>();
  math->OpType = op;
  math->Op1 = 0;
  // This is the constant operand where no pin is linked, as in the four subtractions of 1; in the
  // divisions and multiplications a pin supplies it.
  math->Op2 = op2;
  math->ResultType = 0;
  math->SetDefault(0);
  return math;
}

// Draws from 1 to the limit each frame sets through SetMax.
TQVRandom* AddRandom(TSchemeBase* s) {
  TQVRandom* random = s->Add<TQVRandom>();
  random->Min = 1;
  random->Max = 100;
  return random;
}

}  // namespace

TClassMultiElementEx_2069C60::TClassMultiElementEx_2069C60(TQVMultiElementEx* container,
                                                           QWidget* /*parentControl*/,
                                                           TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(tile_mosaic::kPoints);
  TileHeight = AddMath(this, TQVMath::opDivide, 0);
  TileWidth = AddMath(this, TQVMath::opDivide, 0);
  SourceX = AddMath(this, TQVMath::opMultiply, 0);
  SourceY = AddMath(this, TQVMath::opMultiply, 0);

  TileCopy = Add<TQVImg_Copy>();
  TileCopy->X = 0;
  TileCopy->Y = 0;
  TileCopy->Width = 0;
  TileCopy->Height = 0;

  SourceColumnRandom = AddRandom(this);
  TargetX = AddMath(this, TQVMath::opMultiply, 0);
  TargetY = AddMath(this, TQVMath::opMultiply, 0);

  SampleGate = Add<TQVIndexToChanel>();
  SampleGate->SetCount(2);

  OutHub = AddHub(this, 1);

  TileLoop = Add<TQVFor>();
  TileLoop->From = 0;
  TileLoop->To = 0;
  TileLoop->Step = 1;
  TileLoop->IncludeTo = true;
  TileLoop->KeepData = false;
  TileLoop->BreakEvent = false;

  PassHub = AddHub(this, 3);
  MosaicHub = AddHub(this, 2);
  SourceRowRandom = AddRandom(this);
  RangeHub = AddHub(this, 4);
  TargetColumnRandom = AddRandom(this);
  TargetRowRandom = AddRandom(this);
  SourceColumn = AddMath(this, TQVMath::opSubtract, 1);
  TargetColumn = AddMath(this, TQVMath::opSubtract, 1);
  SourceRow = AddMath(this, TQVMath::opSubtract, 1);
  TargetRow = AddMath(this, TQVMath::opSubtract, 1);

  TileCountMemory = Add<TQVMemory>();

  PositionX = AddSelector(this);
  PositionY = AddSelector(this);
  PlaceHub = AddHub(this, 2);

  PlacePoll = Add<TQVTimer>();
  PlacePoll->SetIntervalProperty(500);
  PlacePoll->SetEnable(1);
  PlacePoll->SetAutoStop(0);
  PlacePoll->QueueTicks = false;

  PlaceMemory = Add<TQVMemory>();
  PlaceMemory->SetDefault(IntegerValue(1));

  // --- Links
  // 1. Entry
  Connect<&TQVIndexToChanel::Route>(Edge->Inputs[tile_mosaic::kFrame], SampleGate);
  Connect<&TQVEditMultiEx::Pin>(SampleGate->IndexPin, Edge, tile_mosaic::kSampleRandom);
  // 2. Sampling off: the whole frame, drawn at 0, 0
  Connect<&TQVHub::Send>(SampleGate->OnChannel[0], PassHub);
  Connect<&TQVMath::Clear>(PassHub->OnOut[0], TargetX);
  Connect<&TQVMath::Clear>(PassHub->OnOut[1], TargetY);
  Connect<&TQVHub::Send>(PassHub->OnOut[2], OutHub);
  Connect<&TQVEditMultiEx::Output>(OutHub->OnOut[0], Edge, tile_mosaic::kTile);
  // 3. Sampling on
  Connect<&TQVHub::Send>(SampleGate->OnChannel[1], MosaicHub);
  // 3.1 Ranges
  Connect<&TQVHub::Send>(MosaicHub->OnOut[0], RangeHub);
  Connect<&TQVRandom::SetMax>(RangeHub->OnOut[0], SourceColumnRandom);
  Connect<&TQVRandom::SetMax>(RangeHub->OnOut[1], SourceRowRandom);
  Connect<&TQVRandom::SetMax>(RangeHub->OnOut[2], TargetColumnRandom);
  Connect<&TQVRandom::SetMax>(RangeHub->OnOut[3], TargetRowRandom);
  Connect<&TQVEditMultiEx::Pin>(SourceColumnRandom->MaxPin, Edge, tile_mosaic::kDivision);
  Connect<&TQVEditMultiEx::Pin>(SourceRowRandom->MaxPin, Edge, tile_mosaic::kDivision);
  Connect<&TQVEditMultiEx::Pin>(TargetColumnRandom->MaxPin, Edge, tile_mosaic::kDivision);
  Connect<&TQVEditMultiEx::Pin>(TargetRowRandom->MaxPin, Edge, tile_mosaic::kDivision);
  // 3.2 Tile count
  Connect<&TQVMemory::Write>(MosaicHub->OnOut[1], TileCountMemory);
  Connect<&TQVEditMultiEx::Pin>(TileCountMemory->Data, Edge, tile_mosaic::kIntensity);
  Connect<&TQVFor::Run>(TileCountMemory->OnData, TileLoop);
  Connect<&TQVMemory::Value>(TileLoop->ToPin, TileCountMemory);
  // 3.3 One tile per step
  Connect<&TQVMath::Do>(TileLoop->OnEvent, TileWidth);
  Connect<&TQVEditMultiEx::Pin>(TileWidth->Op1Pin, Edge, tile_mosaic::kWindowWidth);
  Connect<&TQVEditMultiEx::Pin>(TileWidth->Op2Pin, Edge, tile_mosaic::kDivision);
  Connect<&TQVMath::Do>(TileWidth->OnResult, TileHeight);
  Connect<&TQVEditMultiEx::Pin>(TileHeight->Op1Pin, Edge, tile_mosaic::kWindowHeight);
  Connect<&TQVEditMultiEx::Pin>(TileHeight->Op2Pin, Edge, tile_mosaic::kDivision);
  Connect<&TQVRandom::Generate>(TileHeight->OnResult, SourceColumnRandom);
  Connect<&TQVRandom::Generate>(SourceColumnRandom->OnRandom, SourceRowRandom);
  Connect<&TQVRandom::Generate>(SourceRowRandom->OnRandom, TargetColumnRandom);
  Connect<&TQVRandom::Generate>(TargetColumnRandom->OnRandom, TargetRowRandom);
  Connect<&TQVMath::Do>(TargetRowRandom->OnRandom, SourceColumn);
  Connect<&TQVRandom::Random>(SourceColumn->Op1Pin, SourceColumnRandom);
  Connect<&TQVMath::Do>(SourceColumn->OnResult, SourceRow);
  Connect<&TQVRandom::Random>(SourceRow->Op1Pin, SourceRowRandom);
  Connect<&TQVMath::Do>(SourceRow->OnResult, TargetColumn);
  Connect<&TQVRandom::Random>(TargetColumn->Op1Pin, TargetColumnRandom);
  Connect<&TQVMath::Do>(TargetColumn->OnResult, TargetRow);
  Connect<&TQVRandom::Random>(TargetRow->Op1Pin, TargetRowRandom);
  Connect<&TQVMath::Do>(TargetRow->OnResult, SourceX);
  Connect<&TQVMath::Result>(SourceX->Op1Pin, SourceColumn);
  Connect<&TQVMath::Result>(SourceX->Op2Pin, TileWidth);
  Connect<&TQVMath::Do>(SourceX->OnResult, SourceY);
  Connect<&TQVMath::Result>(SourceY->Op1Pin, SourceRow);
  Connect<&TQVMath::Result>(SourceY->Op2Pin, TileHeight);
  Connect<&TQVMath::Do>(SourceY->OnResult, TargetX);
  Connect<&TQVMath::Result>(TargetX->Op1Pin, TargetColumn);
  Connect<&TQVMath::Result>(TargetX->Op2Pin, TileWidth);
  Connect<&TQVMath::Do>(TargetX->OnResult, TargetY);
  Connect<&TQVMath::Result>(TargetY->Op1Pin, TargetRow);
  Connect<&TQVMath::Result>(TargetY->Op2Pin, TileHeight);
  Connect<&TQVImg_Copy::CopyBitmap>(TargetY->OnResult, TileCopy);
  Connect<&TQVEditMultiEx::Pin>(TileCopy->SourcePin, Edge, tile_mosaic::kScaledFrame);
  Connect<&TQVMath::Result>(TileCopy->XPin, SourceX);
  Connect<&TQVMath::Result>(TileCopy->YPin, SourceY);
  Connect<&TQVMath::Result>(TileCopy->WidthPin, TileWidth);
  Connect<&TQVMath::Result>(TileCopy->HeightPin, TileHeight);
  Connect<&TQVHub::Send>(TileCopy->OnResult, OutHub);
  // 4. Placement
  Connect<&TQVMemory::Write>(PlacePoll->OnTimer, PlaceMemory);
  Connect<&TQVEditMultiEx::Pin>(PlaceMemory->Data, Edge, tile_mosaic::kPlaceRandom);
  Connect<&TQVHub::Send>(PlaceMemory->OnData, PlaceHub);
  Connect<&TQVGetIndexData::Select>(PlaceHub->OnOut[0], PositionY);
  Connect<&TQVGetIndexData::Select>(PlaceHub->OnOut[1], PositionX);
  // 5. Positions
  Connect<&TQVMath::Result>(PositionX->Data[0], SourceX);
  Connect<&TQVMath::Result>(PositionX->Data[1], TargetX);
  Connect<&TQVMath::Result>(PositionY->Data[0], SourceY);
  Connect<&TQVMath::Result>(PositionY->Data[1], TargetY);
  Connect<&TQVGetIndexData::Value>(Edge->DataOutputs[tile_mosaic::kTileX], PositionX);
  Connect<&TQVGetIndexData::Value>(Edge->DataOutputs[tile_mosaic::kTileY], PositionY);
  AttachEdge(container);
}
