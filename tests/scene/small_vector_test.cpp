/*
 * Checks SmallVector<uint32_t, 4> against std::vector by running each named edit on both from
 * several starting sizes, then comparing the results and also a copy, a move and a copy assignment
 * of the result. The other tests check where the storage lives: inline up to four elements and
 * separate storage past that, independent copies, assignment in both directions, a usable
 * moved-from vector, and a std::vector of SmallVector<glm::vec2, 4> that grows and is copied
 * whole.
 */
#include "scene/small_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kivo {
namespace {

using Small = SmallVector<uint32_t, 4>;

// Every case runs the same change on a SmallVector and on a std::vector and compares them, from
// starting sizes on both sides of the inline limit, so growth, shrinking and in-place shifts are
// all exercised (AddressSanitizer reports any read or write outside the live storage).
struct EditCase {
    // Printed with the starting size when a comparison fails.
    std::string name;
    // The edit on the SmallVector; it may pass the vector's own elements or iterators back into
    // it.
    std::function<void(Small&)> small;
    // The same edit on std::vector, rewritten wherever std::vector forbids that self-reference.
    std::function<void(std::vector<uint32_t>&)> reference;
};

// Built fresh on each call, so every case starts from lambdas that hold no state.
std::vector<EditCase> editCases() {
    return {
        {"push_back", [](Small& v) { v.push_back(90); }, [](std::vector<uint32_t>& v) { v.push_back(90); }},
        {"push_back of own element",
         [](Small& v) {
             // front() needs an element; pushing a reference to the vector's own element checks
             // that the value is still read correctly when push_back grows the storage, such as
             // from 4 to 5 elements.
             if (!v.empty()) v.push_back(v.front());
         },
         [](std::vector<uint32_t>& v) {
             if (!v.empty()) v.push_back(v.front());
         }},
        {"insert at front", [](Small& v) { v.insert(v.begin(), 7u); },
         [](std::vector<uint32_t>& v) { v.insert(v.begin(), 7u); }},
        {"insert in the middle", [](Small& v) { v.insert(v.begin() + v.size() / 2, 8u); },
         [](std::vector<uint32_t>& v) { v.insert(v.begin() + long(v.size() / 2), 8u); }},
        {"insert three at end", [](Small& v) { v.insert(v.end(), {1u, 2u, 3u}); },
         [](std::vector<uint32_t>& v) { v.insert(v.end(), {1u, 2u, 3u}); }},
        {"insert own range", [](Small& v) { v.insert(v.begin(), v.begin(), v.end()); },
         [](std::vector<uint32_t>& v) {
             // std::vector does not allow insert to take iterators into the vector itself, so the
             // reference side inserts from a copy while the SmallVector side passes its own begin
             // and end.
             const std::vector<uint32_t> copy = v;
             v.insert(v.begin(), copy.begin(), copy.end());
         }},
        {"insert count", [](Small& v) { v.insert(v.begin(), size_t(5), 4u); },
         [](std::vector<uint32_t>& v) { v.insert(v.begin(), size_t(5), 4u); }},
        {"erase first",
         [](Small& v) {
             // erase(begin()) needs at least one element.
             if (!v.empty()) v.erase(v.begin());
         },
         [](std::vector<uint32_t>& v) {
             if (!v.empty()) v.erase(v.begin());
         }},
        {"erase middle range",
         [](Small& v) {
             // From three elements the range begin()+1 … end()-1 drops the single middle value;
             // from 12 it drops ten.
             if (v.size() >= 3) v.erase(v.begin() + 1, v.end() - 1);
         },
         [](std::vector<uint32_t>& v) {
             if (v.size() >= 3) v.erase(v.begin() + 1, v.end() - 1);
         }},
        {"resize up past the inline room", [](Small& v) { v.resize(9); },
         [](std::vector<uint32_t>& v) { v.resize(9); }},
        {"resize down to two", [](Small& v) { v.resize(2); }, [](std::vector<uint32_t>& v) { v.resize(2); }},
        {"resize with value", [](Small& v) { v.resize(6, 3u); },
         [](std::vector<uint32_t>& v) { v.resize(6, 3u); }},
        {"assign count", [](Small& v) { v.assign(5, 2u); }, [](std::vector<uint32_t>& v) { v.assign(5, 2u); }},
        {"assign own tail", [](Small& v) { v.assign(v.begin() + v.size() / 2, v.end()); },
         [](std::vector<uint32_t>& v) {
             // The reference copies the tail before assigning it; from 5 elements, size()/2 = 2
             // keeps 12, 13, 14.
             const std::vector<uint32_t> tail(v.begin() + long(v.size() / 2), v.end());
             v = tail;
         }},
        {"clear then push", [](Small& v) {
             // From 12 elements this empties heap storage and then pushes into it.
             v.clear();
             v.push_back(1);
         },
         [](std::vector<uint32_t>& v) {
             v.clear();
             v.push_back(1);
         }},
        {"reserve keeps values", [](Small& v) { v.reserve(40); }, [](std::vector<uint32_t>&) {}},
        {"reverse", [](Small& v) { std::reverse(v.begin(), v.end()); },
         [](std::vector<uint32_t>& v) { std::reverse(v.begin(), v.end()); }},
    };
}

// Values start at 10, away from the 1 … 9 and 90 that the edits add, so a misplaced element shows;
// count 3 gives {10, 11, 12}.
std::vector<uint32_t> startValues(size_t count) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i < count; ++i) values.push_back(uint32_t(10 + i));
    return values;
}

TEST(SmallVector, EditsMatchStdVectorAcrossTheInlineLimit) {
    for (const EditCase& c : editCases()) {
        // 0, 1 and 3 are below the inline room of four, 4 is at it, and 5 and 12 are past it, so
        // edits cross the limit in both directions.
        for (const size_t start : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(12)}) {
            const std::vector<uint32_t> initial = startValues(start);
            Small small(initial);
            std::vector<uint32_t> reference = initial;
            c.small(small);
            c.reference(reference);
            EXPECT_EQ(small, reference) << c.name << " from " << start;
            // Checked on its own so that a size mismatch is reported even when the element
            // comparison also fails.
            EXPECT_EQ(small.size(), reference.size()) << c.name << " from " << start;
            // A copy and a moved-to vector carry the same values, wherever they live.
            Small copy(small);
            EXPECT_EQ(copy, reference) << c.name << " copy from " << start;
            Small moved(std::move(copy));
            EXPECT_EQ(moved, reference) << c.name << " move from " << start;
            // The move must leave the source empty, whether the source was inline or on the heap.
            EXPECT_TRUE(copy.empty()) << c.name;
            // Copy assignment into the emptied moved-from object.
            copy = moved;
            EXPECT_EQ(copy, reference) << c.name << " copy assign from " << start;
        }
    }
}

TEST(SmallVector, StaysInlineUpToItsRoomAndCopiesIndependently) {
    Small quad{1, 2, 3, 4};
    // At four elements the storage is inline, and data() and begin() agree.
    EXPECT_TRUE(quad.isInline());
    EXPECT_EQ(quad.data(), quad.begin());
    Small pentagon{1, 2, 3, 4, 5};
    // A fifth element exceeds the inline room.
    EXPECT_FALSE(pentagon.isInline());

    Small copy = pentagon;
    // A copy of a vector past the inline room gets its own buffer, so writing to it leaves the
    // source unchanged.
    EXPECT_NE(copy.data(), pentagon.data());
    copy[0] = 99;
    EXPECT_EQ(pentagon[0], 1u);

    // Assignments between heap and inline vectors in both directions keep their own storage.
    copy = quad;
    EXPECT_EQ(copy, (std::vector<uint32_t>{1, 2, 3, 4}));
    // Inline target, heap source.
    quad = pentagon;
    EXPECT_EQ(quad, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    // Heap target takes a one-element inline value.
    pentagon = Small{7};
    EXPECT_EQ(pentagon, (std::vector<uint32_t>{7}));
    // Move assignment from quad, which holds five values after the assignment above.
    pentagon = std::move(quad);
    EXPECT_EQ(pentagon, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(quad.empty());
    quad.push_back(6);  // a moved-from vector is usable
    EXPECT_EQ(quad, (std::vector<uint32_t>{6}));
}

TEST(SmallVector, VectorsOfVectorsLikeAFaceListCopyAndGrow) {
    // Sizes n % 9 run from 0 to 8, so the list mixes inline and heap vectors, and the outer
    // std::vector copies or moves each of them as it reallocates.
    std::vector<SmallVector<glm::vec2, 4>> lists;
    for (uint32_t n = 0; n < 40; ++n) {
        SmallVector<glm::vec2, 4> uvs;
        // emplace_back builds each glm::vec2 in place from two floats.
        for (uint32_t i = 0; i < n % 9; ++i) uvs.emplace_back(float(n), float(i));
        lists.push_back(uvs);
    }
    // Copying the whole list copies every inner vector; the loop below checks each size and value.
    const std::vector<SmallVector<glm::vec2, 4>> copy = lists;
    for (uint32_t n = 0; n < 40; ++n) {
        ASSERT_EQ(copy[n].size(), n % 9);
        for (uint32_t i = 0; i < n % 9; ++i) EXPECT_EQ(copy[n][i], glm::vec2(float(n), float(i)));
    }
}

}  // namespace
}  // namespace kivo
