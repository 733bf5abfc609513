#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text_store.h"

using namespace trivexa;

namespace {

// Fills an array through `blocks` whole blocks and part of one more, then checks that every element
// kept its value and its place (growing never moves an element). Returns the elements found wrong.
template <class T, unsigned kBlockBits>
std::size_t wrongAfterGrowing(std::size_t blocks) {
    BlockArray<T, kBlockBits> array;
    const std::size_t count = (blocks << kBlockBits) + 3;
    const auto valueOf = [](std::size_t k) { return T(k * 2654435761u + 1); };
    std::vector<const T*> places;
    places.reserve(count);
    for (std::size_t k = 0; k < count; ++k) places.push_back(&array.push_back(valueOf(k)));
    if (array.size() != count) return count;
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < count; ++k) wrong += array[k] != valueOf(k) || &array[k] != places[k];
    return wrong;
}

}  // namespace

// The three kinds of block: the first (plain memory), later blocks of at most one huge page (each made
// with the one after it, made present ahead) and later blocks of several huge pages.
TEST(BlockArray, ElementsKeepTheirValuesAndPlacesThroughEveryKindOfBlock) {
    EXPECT_EQ((wrongAfterGrowing<std::uint32_t, 10>(5)), 0u) << "blocks of 4 KB";
    EXPECT_EQ((wrongAfterGrowing<std::uint64_t, 18>(4)), 0u) << "blocks of one huge page";
    EXPECT_EQ((wrongAfterGrowing<std::uint32_t, 20>(3)), 0u) << "blocks of two huge pages";
}
