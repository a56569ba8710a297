/*
 * Checks the large-block helpers. mapLargeBlock must return zeroed memory, aligned to 2 MB and
 * writable to its last byte, and freeLargeBlock takes back the same byte count. LargeArray must
 * keep its values while its storage passes between heap and mapped blocks. ZeroedTable must start
 * at zero for every size and be left empty once moved from.
 */
#include "scene/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "scene/zeroed_table.h"

namespace kivo {
namespace {

TEST(LargeBlocks, MappedBlockIsZeroedAlignedAndWritableToItsLastByte) {
    // The sizes are the threshold itself, one byte past it, and 7 MB. The last one ends halfway
    // through a 2 MB span.
    for (size_t bytes : {kLargeBlockBytes, kLargeBlockBytes + 1, size_t(7) << 20}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(mapLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        // Aligned to 2 MB, so every whole 2 MB of it can be a huge page.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t(2) << 20), 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes / 2], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        block[0] = 1;
        block[bytes - 1] = 2;
        EXPECT_EQ(block[bytes - 1], 2);
        // The block is freed with the same byte count it was mapped with.
        freeLargeBlock(block, bytes);
    }
}

TEST(LargeBlocks, ArrayKeepsItsValuesWhileGrowingAcrossTheThreshold) {
    // From heap blocks to mapped ones and back: growing, copying, shrinking to fit and clearing.
    const size_t count = kLargeBlockBytes / sizeof(uint32_t) * 3;
    LargeArray<uint32_t> values;
    for (size_t i = 0; i < count; ++i) values.push_back(uint32_t(i * 7));
    ASSERT_EQ(values.size(), count);
    LargeArray<uint32_t> copy = values;
    EXPECT_EQ(copy, values);
    uint64_t sum = std::accumulate(values.begin(), values.end(), uint64_t(0));
    // The values are 0, 7, 14, and so on. For count 4 they sum to 0+7+14+21 = 42, which equals
    // 7*4*3/2.
    EXPECT_EQ(sum, uint64_t(7) * count * (count - 1) / 2);
    copy.resize(100);
    copy.shrink_to_fit();
    EXPECT_EQ(copy.back(), 99u * 7);
    values.clear();
    values.shrink_to_fit();
    EXPECT_TRUE(values.empty());
}

TEST(ZeroedTable, StartsZeroOnTheHeapAndWhenMapped) {
    for (size_t count : {size_t(1), size_t(1000), kLargeBlockBytes / sizeof(uint64_t) + 3}) {
        SCOPED_TRACE(count);
        ZeroedTable<uint64_t> table(count);
        ASSERT_EQ(table.size(), count);
        for (const uint64_t value : table) ASSERT_EQ(value, 0u);
        table[count - 1] = 5;
        ZeroedTable<uint64_t> moved = std::move(table);
        EXPECT_EQ(moved[count - 1], 5u);
        EXPECT_EQ(table.size(), 0u);
    }
}

}  // namespace
}  // namespace kivo
