/*
 * Checks that a stored resource is read from its start and an unknown name gives null, and that
 * font sizes become negative pixel heights.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/stream.h"
#include "engine/text_utils.h"

namespace window_utils_test {

TEST(WindowUtilities, LoadResourceStreamCopiesAStoredResource) {
  std::unique_ptr<TStream> stream(LoadResourceStream("STREAM2"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0);
  unsigned char head[3] = {};
  ASSERT_EQ(stream->Read(head, 3), 3);
  EXPECT_EQ(head[0], 0xFF) << "a JPEG starts with FF D8 FF";
  EXPECT_EQ(head[1], 0xD8);

  EXPECT_EQ(LoadResourceStream("STREAM9"), nullptr);
  EXPECT_EQ(LoadResourceStream("../STREAM2"), nullptr);
}

TEST(WindowUtilities, FontHeightsAtTheScreenResolution) {
  // The offscreen screen has 96 pixels per inch: (size * 96 + 36) / -72.
  EXPECT_EQ(FontSizeToHeight(8), -11);
  EXPECT_EQ(FontSizeToHeight(20), -27);
  // (12 * 96 + 36) / -72 is 1188 / -72 = -16.5, and integer division cuts it towards zero to -16.
  EXPECT_EQ(FontSizeToHeight(12), -16);
}

}  // namespace window_utils_test
