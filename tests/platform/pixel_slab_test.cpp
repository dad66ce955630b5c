#include "platform/pixel_slab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

TEST(PixelSlab, LendsEveryBlockOnceAndTakesThemBack) {
  TPixelSlabHold slab = TPixelSlab::Make(1000, 5);
  ASSERT_TRUE(slab);
  EXPECT_EQ(slab->BlockBytes(), 1024u);  // whole cache lines
  std::set<uint8_t*> lent;
  for (int i = 0; i < 5; ++i) {
    uint8_t* b = slab->Lend();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    b[0] = 1;
    b[1023] = 2;  // the whole block is there
    lent.insert(b);
  }
  EXPECT_EQ(lent.size(), 5u);
  EXPECT_EQ(slab->Lend(), nullptr) << "all out";
  uint8_t* back = *lent.begin();
  slab->GiveBack(back);
  EXPECT_EQ(slab->Lend(), back);
  for (uint8_t* b : lent) slab->GiveBack(b);

  for (auto [bytes, count] : {std::pair<size_t, size_t>{0, 4}, {64, 0}, {size_t(1) << 40, 2}})
    EXPECT_FALSE(TPixelSlab::Make(bytes, count)) << bytes << " x " << count;
}

// A bitmap in a lent block works as any other and gives the block back
// whenever it lets go of it, also after the slab's maker has.
TEST(PixelSlab, BitmapsInLentBlocks) {
  TPixelSlabHold slab = TPixelSlab::Make(5 * 4 * 3, 2);  // room for 5 x 3 at 24 bits
  ASSERT_TRUE(slab);
  uint8_t* block = slab->Lend();
  std::fill(block, block + slab->BlockBytes(), uint8_t(0xAB));

  TBitmap b;
  ASSERT_TRUE(b.SetSizeInBlock(5, 3, pf24Bit, block, slab->BlockBytes(), *slab));
  EXPECT_EQ(b.Bits(), block);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(b.Row(y)[15], 0) << "row padding zeroed";
  b.SetPixel(4, 2, 0x00123456);
  EXPECT_EQ(b.Pixel(4, 2), 0x00123456u);
  b.SetSize(5, 3, pf24Bit);  // the same size again: the block serves, black
  EXPECT_EQ(b.Bits(), block);
  EXPECT_EQ(b.Pixel(4, 2), 0u);

  b.SetSize(50, 50, pf24Bit);  // does not fit: the block goes back
  EXPECT_NE(b.Bits(), block);
  uint8_t* again = slab->Lend();
  uint8_t* other = slab->Lend();
  EXPECT_TRUE(again == block || other == block);

  // A size the block cannot hold is refused, the block given back at once.
  EXPECT_FALSE(b.SetSizeInBlock(8, 3, pf24Bit, again, slab->BlockBytes(), *slab));
  EXPECT_EQ(b.Width(), 50);

  // Moved and swapped bitmaps take their block along.
  TBitmap moved;
  {
    TBitmap lent;
    ASSERT_TRUE(lent.SetSizeInBlock(2, 2, pf32Bit, other, slab->BlockBytes(), *slab));
    lent.SetPixel(1, 1, 0x00ABCDEF);
    moved = std::move(lent);
  }
  slab.reset();  // the maker lets go; the slab stays while a block is out
  EXPECT_EQ(moved.Pixel(1, 1), 0x00ABCDEFu);
  TBitmap swapped(1, 1);
  swapped.Swap(moved);
  swapped.SetPixel(0, 0, 0x00010203);
  EXPECT_EQ(swapped.Pixel(1, 1), 0x00ABCDEFu);
  swapped.Clear();  // the last block back: the slab goes (ASan checks the rest)
  EXPECT_EQ(moved.Width(), 1);
}

}  // namespace
