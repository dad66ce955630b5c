#include "platform/pixels/pixel_slab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

TEST(PixelSlab, LendsUntilFullAndStartsAgainOnceAllAreBack) {
  TPixelSlabHold slab = TPixelSlab::Make(1);  // rounded up to one large page
  ASSERT_TRUE(slab);
  uint8_t* a = slab->Lend(1000);
  uint8_t* b = slab->Lend(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % (2 * kMiB), 0u) << "on a large-page boundary";
  EXPECT_EQ(b, a + 1024) << "whole cache lines, one after the other";
  uint8_t* rest = slab->Lend(2 * kMiB - 1088);
  ASSERT_NE(rest, nullptr);
  rest[2 * kMiB - 1089] = 1;  // the whole block is there
  EXPECT_EQ(slab->Lend(1), nullptr) << "full";
  EXPECT_EQ(slab->Lent(), 3u);

  slab->GiveBack(b);
  slab->GiveBack(rest);
  EXPECT_EQ(slab->Lend(64), nullptr) << "a block back alone is not lent again";
  slab->GiveBack(a);
  EXPECT_EQ(slab->Lend(64), a) << "every block back: from the beginning";
  slab->GiveBack(a);

  EXPECT_EQ(slab->Lend(0), nullptr);
  EXPECT_EQ(slab->Lend(SIZE_MAX), nullptr);
  for (size_t bytes : {size_t(0), (size_t(1) << 30) + 1}) EXPECT_FALSE(TPixelSlab::Make(bytes));
}

// A bitmap in a lent block works as any other and gives the block back
// whenever it lets go of it, also after the slab's maker has.
TEST(PixelSlab, BitmapsInLentBlocks) {
  TPixelSlabHold slab = TPixelSlab::Make(kMiB);
  ASSERT_TRUE(slab);
  const size_t bytes = 16 * 3;  // 5 x 3 at 24 bits: rows of 16 bytes
  uint8_t* block = slab->Lend(bytes);
  std::fill(block, block + bytes, uint8_t(0xAB));

  TBitmap b;
  ASSERT_TRUE(b.SetSizeInBlock(5, 3, pf24Bit, block, bytes, *slab));
  EXPECT_EQ(b.Bits(), block);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(b.Row(y)[15], 0) << "row padding zeroed";
  b.SetPixel(4, 2, 0x00123456);
  EXPECT_EQ(b.Pixel(4, 2), 0x00123456u);
  b.SetSize(5, 3, pf24Bit);  // the same size again: the block serves, black
  EXPECT_EQ(b.Bits(), block);
  EXPECT_EQ(b.Pixel(4, 2), 0u);
  b.SetSize(50, 50, pf24Bit);  // does not fit: the block goes back
  EXPECT_NE(b.Bits(), block);
  EXPECT_EQ(slab->Lent(), 0u);

  // A size the block cannot hold is refused, the block given back at once.
  uint8_t* small = slab->Lend(bytes);
  EXPECT_FALSE(b.SetSizeInBlock(8, 3, pf24Bit, small, bytes, *slab));
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(slab->Lent(), 0u);

  // Moved and swapped bitmaps take their block along.
  TBitmap moved;
  {
    TBitmap lent;
    ASSERT_TRUE(lent.SetSizeInBlock(2, 2, pf32Bit, slab->Lend(16), 16, *slab));
    lent.SetPixel(1, 1, 0x00ABCDEF);
    moved = std::move(lent);
  }
  EXPECT_EQ(slab->Lent(), 1u);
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
