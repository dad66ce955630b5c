// Looking up stored media by name: every name the program uses answers,
// anything else answers nothing and reaches no other resource or file.
#include <gtest/gtest.h>

#include <string>

#include "platform/process/resource_store.h"

namespace {

TEST(ResourceStore, EveryNameTheProgramUsesIsHeld) {
  for (const char* name : {"STREAM0", "STREAM1", "STREAM2", "BITMAP0", "BITMAP1", "ICON0"}) {
    SCOPED_TRACE(name);
    const auto bytes = ReadStoredResource(name);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(bytes->size(), 1000u);
  }
}

TEST(ResourceStore, NamesIgnoreCaseLikeProgramResources) {
  const auto upper = ReadStoredResource("STREAM2");
  const auto mixed = ReadStoredResource("Stream2");
  ASSERT_TRUE(upper && mixed);
  EXPECT_EQ(*upper, *mixed);
}

TEST(ResourceStore, UnknownOrPathLikeNamesGiveNothing) {
  const std::string withNul("STREAM0\0", 8);
  for (const std::string& name :
       {std::string(), std::string("STREAM3"), std::string("BITMAP"), std::string("icons"),
        std::string("icons/ICON0-16.png"), std::string("../media/STREAM0"), std::string(".."),
        std::string("STREAM0/.."), std::string(":/media/STREAM0"), std::string("/STREAM0"),
        std::string("STREAM0 "), std::string("STREAM0.mp3"), withNul}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadStoredResource(name).has_value());
  }
}

}  // namespace
